// The label glob matcher of the grants: any pattern and label, no crash and no runaway backtracking (the run's
// timeout catches that); for patterns without sets, the same answer as the C library's fnmatch.
#include <fnmatch.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/glob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // "<pattern>\n<label>"
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t newline = text.find('\n');
    std::string pattern(text.substr(0, newline));
    std::string label(newline == std::string_view::npos ? "" : text.substr(newline + 1));
    bool matched = base::globMatches(pattern, label);

    // Byte-wise comparison is only fair on ASCII without NULs; sets have dialects, so leave them out.
    auto plain = [](const std::string& s) {
        for (unsigned char c : s) {
            if (c == 0 || c >= 0x80 || c == '[')
                return false;
        }
        return true;
    };
    if (plain(pattern) && plain(label) && (pattern.empty() || pattern.back() != '\\')) {
        if (matched != (fnmatch(pattern.c_str(), label.c_str(), 0) == 0))
            std::abort();
    }
    return 0;
}

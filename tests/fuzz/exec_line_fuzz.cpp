// The launcher's desktop-entry reader: any file content gives an Exec= command or an error, the command splits
// into words, and the words expand with the launcher's arguments without losing any of them.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "packaging/launcher/desktop_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is the desktop file; the launcher was started with two arguments, one holding a space.
    const std::vector<std::string> arguments { "/home/caixa/nota fiscal.pdf", "--segundo" };
    std::istringstream entry(std::string(reinterpret_cast<const char*>(data), size));

    auto line = launcher::readExecLine(entry);
    auto* command = std::get_if<std::string>(&line);
    if (!command)
        return 0;
    if (command->size() > launcher::kMaxExecLength || command->find_first_of("\r\n") != std::string::npos)
        std::abort();
    auto words = launcher::splitExecLine(*command);
    auto expansion = launcher::expandExec(words, arguments);

    bool hasFieldCode = false;
    for (const auto& word : words)
        hasFieldCode |= word.isFieldCode;
    // Without field codes every word is kept and the launcher's arguments follow, in order.
    if (!hasFieldCode) {
        if (expansion.argv.size() != words.size() + arguments.size())
            std::abort();
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (expansion.argv[words.size() + i] != arguments[i])
                std::abort();
        }
    }
    return 0;
}

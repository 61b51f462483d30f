/*
 * Picks a monitor index by trying rules in order: the wanted connector, then the current monitor,
 * then the first one that qualifies. A wanted connector settles the matter alone, with no fallback
 * to the later rules. It keeps no state, so the caller passes in the current monitor each time.
 */
#include "shell/core/monitor_choice.h"

#include <algorithm>
#include <cctype>

namespace shell {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

bool overlaps(const Rect& a, const Rect& b)
{
    // Strict comparisons, so monitors that only touch do not overlap: one 1920 wide at x 0 and
    // another starting at x 1920 are apart.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

std::optional<std::size_t> chooseCustomerMonitor(const std::vector<MonitorSummary>& monitors, std::optional<std::size_t> mainMonitor,
    const std::optional<std::string>& wanted, const std::optional<MonitorSummary>& current)
{
    if (wanted) {
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (sameName(monitors[i].connector, *wanted))
                return i;
        }
        return std::nullopt;
    }
    if (monitors.size() < 2)
        return std::nullopt;
    const std::size_t main = mainMonitor && *mainMonitor < monitors.size() ? *mainMonitor : 0;
    auto qualifies = [&](std::size_t i) {
        return i != main && monitors[i].geometry.width > 0 && monitors[i].geometry.height > 0
            && !overlaps(monitors[i].geometry, monitors[main].geometry);
    };
    if (current && !current->connector.empty()) {
        std::optional<std::size_t> named;
        std::size_t sharingTheName = 0;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i].connector != current->connector)
                continue;
            ++sharingTheName;
            // An entry in the same place wins over one that merely shares the name. A unique name
            // is enough even if the monitor has moved; a shared name also needs the same geometry.
            if (monitors[i].geometry == current->geometry || !named)
                named = i;
        }
        const bool isItself = named && (sharingTheName == 1 || monitors[*named].geometry == current->geometry);
        if (isItself && qualifies(*named))
            return named;
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (qualifies(i))
            return i;
    }
    return std::nullopt;
}

} // namespace shell

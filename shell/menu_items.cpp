/*
 * Decides for each context-menu entry whether it stays, goes or is replaced, from one rule table
 * with a column per mode. planMenu walks a menu level once, asks menuChoice about each item and
 * settles a separator only when a later item proves to stay. No menu is touched here: the result
 * is a list of choices parallel to the entries.
 */
#include "shell/menu_items.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace shell {

namespace {

struct MenuRule {
    MenuAction action;
    MenuChoice window;
    MenuChoice till;
};

constexpr MenuChoice Keep = MenuChoice::Keep;
constexpr MenuChoice Drop = MenuChoice::Drop;
constexpr MenuChoice Save = MenuChoice::SaveIntoDownloads;

// The program opens no new window, so the items that would open one do nothing; the engine's saving items would
// save without a word of where. In full screen only the editing items stay.
constexpr std::array kRules {
    MenuRule { MenuAction::OpenLinkInNewWindow, Drop, Drop },
    MenuRule { MenuAction::OpenImageInNewWindow, Drop, Drop },
    MenuRule { MenuAction::OpenFrameInNewWindow, Drop, Drop },
    MenuRule { MenuAction::OpenVideoInNewWindow, Drop, Drop },
    MenuRule { MenuAction::OpenAudioInNewWindow, Drop, Drop },
    MenuRule { MenuAction::InspectElement, Drop, Drop },
    MenuRule { MenuAction::DownloadLink, Save, Drop },
    MenuRule { MenuAction::DownloadImage, Save, Drop },
    MenuRule { MenuAction::DownloadVideo, Save, Drop },
    MenuRule { MenuAction::DownloadAudio, Save, Drop },
    MenuRule { MenuAction::Cut, Keep, Keep },
    MenuRule { MenuAction::Copy, Keep, Keep },
    MenuRule { MenuAction::Paste, Keep, Keep },
    MenuRule { MenuAction::PasteAsPlainText, Keep, Keep },
    MenuRule { MenuAction::Delete, Keep, Keep },
    MenuRule { MenuAction::SelectAll, Keep, Keep },
    MenuRule { MenuAction::SpellingGuess, Keep, Keep },
    MenuRule { MenuAction::NoGuessesFound, Keep, Keep },
    MenuRule { MenuAction::IgnoreSpelling, Keep, Keep },
    MenuRule { MenuAction::LearnSpelling, Keep, Keep },
    MenuRule { MenuAction::IgnoreGrammar, Keep, Keep },
};

} // namespace

MenuChoice menuChoice(MenuAction action, MenuMode mode)
{
    auto rule = std::find_if(kRules.begin(), kRules.end(), [&](const MenuRule& rule) { return rule.action == action; });
    // CopyLink, for one, has no rule: it stays in the window and goes in full screen.
    if (rule == kRules.end())
        return mode == MenuMode::Window ? Keep : Drop;
    return mode == MenuMode::Window ? rule->window : rule->till;
}

std::vector<MenuChoice> planMenu(std::span<const MenuEntry> entries, MenuMode mode)
{
    // Starting from Drop, a separator that nothing confirms, such as a trailing one, needs no
    // further step.
    std::vector<MenuChoice> plan(entries.size(), Drop);
    // A separator waits until a kept item follows it.
    std::optional<std::size_t> pendingSeparator;
    bool hasKeptItem = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].isSeparator) {
            // Of several separators in a row the first is remembered. For Copy, separator,
            // InspectElement, separator, Paste, entry 1 is kept and entry 3 dropped.
            if (hasKeptItem && !pendingSeparator)
                pendingSeparator = i;
            continue;
        }
        plan[i] = menuChoice(entries[i].action, mode);
        if (plan[i] == Drop)
            continue;
        // The exchange clears the pending index as it is used, so the next separator can wait in
        // turn. SaveIntoDownloads counts as a kept item here.
        if (pendingSeparator)
            plan[*std::exchange(pendingSeparator, std::nullopt)] = Keep;
        hasKeptItem = true;
    }
    return plan;
}

} // namespace shell

/*
 * Decides what becomes of each entry of a context menu without touching a menu itself. planMenu
 * walks the entries in order and asks menuChoice about each action, which reads the table column
 * for the mode. Separators have no row: planMenu settles them from the kept items around them. The
 * plan has one choice per entry at the same index, and no state outlives a call.
 */
#include "shell/core/context_menu.h"

#include <utility>

namespace shell {

namespace {

struct Row {
    MenuAction action;
    MenuChoice normally;
    MenuChoice inTill;
};

constexpr MenuChoice Keep = MenuChoice::Keep;
constexpr MenuChoice Drop = MenuChoice::Drop;
constexpr MenuChoice Save = MenuChoice::SaveIntoDownloads;

// Every action of the engine; a new one is the engine's own in the normal window and left out of a till until it is
// known here. The program opens no new window, so the items that would open one do nothing; the engine's saving items
// would save without a word of where the file went.
constexpr Row kRows[] = {
    { MenuAction::NoAction, Keep, Drop },
    { MenuAction::OpenLink, Keep, Drop },
    { MenuAction::OpenLinkInNewWindow, Drop, Drop },
    { MenuAction::DownloadLinkToDisk, Save, Drop },
    { MenuAction::CopyLinkToClipboard, Keep, Drop },
    { MenuAction::OpenImageInNewWindow, Drop, Drop },
    { MenuAction::DownloadImageToDisk, Save, Drop },
    { MenuAction::CopyImageToClipboard, Keep, Drop },
    { MenuAction::CopyImageUrlToClipboard, Keep, Drop },
    { MenuAction::OpenFrameInNewWindow, Drop, Drop },
    { MenuAction::GoBack, Keep, Drop },
    { MenuAction::GoForward, Keep, Drop },
    { MenuAction::Stop, Keep, Drop },
    { MenuAction::Reload, Keep, Drop },
    { MenuAction::Copy, Keep, Keep },
    { MenuAction::Cut, Keep, Keep },
    { MenuAction::Paste, Keep, Keep },
    { MenuAction::Delete, Keep, Keep },
    { MenuAction::SelectAll, Keep, Keep },
    { MenuAction::InputMethods, Keep, Drop },
    { MenuAction::Unicode, Keep, Drop },
    { MenuAction::SpellingGuess, Keep, Keep },
    { MenuAction::NoGuessesFound, Keep, Keep },
    { MenuAction::IgnoreSpelling, Keep, Keep },
    { MenuAction::LearnSpelling, Keep, Keep },
    { MenuAction::IgnoreGrammar, Keep, Keep },
    { MenuAction::FontMenu, Keep, Drop },
    { MenuAction::Bold, Keep, Drop },
    { MenuAction::Italic, Keep, Drop },
    { MenuAction::Underline, Keep, Drop },
    { MenuAction::Outline, Keep, Drop },
    { MenuAction::InspectElement, Drop, Drop },
    { MenuAction::OpenVideoInNewWindow, Drop, Drop },
    { MenuAction::OpenAudioInNewWindow, Drop, Drop },
    { MenuAction::CopyVideoLinkToClipboard, Keep, Drop },
    { MenuAction::CopyAudioLinkToClipboard, Keep, Drop },
    { MenuAction::ToggleMediaControls, Keep, Drop },
    { MenuAction::ToggleMediaLoop, Keep, Drop },
    { MenuAction::EnterVideoFullscreen, Keep, Drop },
    { MenuAction::MediaPlay, Keep, Drop },
    { MenuAction::MediaPause, Keep, Drop },
    { MenuAction::MediaMute, Keep, Drop },
    { MenuAction::DownloadVideoToDisk, Save, Drop },
    { MenuAction::DownloadAudioToDisk, Save, Drop },
    { MenuAction::InsertEmoji, Keep, Drop },
    { MenuAction::PasteAsPlainText, Keep, Keep },
    { MenuAction::Custom, Keep, Drop },
};

} // namespace

MenuChoice menuChoice(MenuAction action, MenuMode mode)
{
    for (const Row& row : kRows) {
        if (row.action == action)
            return mode == MenuMode::Normal ? row.normally : row.inTill;
    }
    return mode == MenuMode::Normal ? Keep : Drop;
}

std::vector<MenuChoice> planMenu(std::span<const std::optional<MenuAction>> items, MenuMode mode)
{
    // Everything starts as dropped, so a separator stays out unless a later kept item confirms it.
    std::vector<MenuChoice> plan(items.size(), Drop);
    // The first separator since the last kept item, waiting for another kept item to follow.
    std::optional<std::size_t> pendingSeparator;
    bool hasKeptBefore = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) {
            // In a till, separator, Copy, separator, Reload, separator, Paste, separator comes out
            // as Copy, separator, Paste. The first has nothing kept before it, the third finds the
            // second already waiting, and the last is never confirmed.
            if (hasKeptBefore && !pendingSeparator)
                pendingSeparator = i;
            continue;
        }
        plan[i] = menuChoice(*items[i], mode);
        // A saving item passes this test and counts as kept, because an item will still stand in
        // its place.
        if (plan[i] == Drop)
            continue;
        // The exchange also clears the waiting position; if it stayed set, no later separator
        // could be recorded.
        if (pendingSeparator)
            plan[*std::exchange(pendingSeparator, std::nullopt)] = Keep;
        hasKeptBefore = true;
    }
    return plan;
}

} // namespace shell

#include "shell/core/context_menu.h"

#include <utility>

namespace shell {

namespace {

struct Row {
    MenuAction action;
    bool isKeptNormally;
    bool isKeptInTill;
};

// Every action of the engine; a new one is left out of a till until it is known here.
constexpr Row kRows[] = {
    { MenuAction::NoAction, true, false },
    { MenuAction::OpenLink, true, false },
    { MenuAction::OpenLinkInNewWindow, true, false },
    { MenuAction::DownloadLinkToDisk, true, false },
    { MenuAction::CopyLinkToClipboard, true, false },
    { MenuAction::OpenImageInNewWindow, true, false },
    { MenuAction::DownloadImageToDisk, true, false },
    { MenuAction::CopyImageToClipboard, true, false },
    { MenuAction::CopyImageUrlToClipboard, true, false },
    { MenuAction::OpenFrameInNewWindow, true, false },
    { MenuAction::GoBack, true, false },
    { MenuAction::GoForward, true, false },
    { MenuAction::Stop, true, false },
    { MenuAction::Reload, true, false },
    { MenuAction::Copy, true, true },
    { MenuAction::Cut, true, true },
    { MenuAction::Paste, true, true },
    { MenuAction::Delete, true, true },
    { MenuAction::SelectAll, true, true },
    { MenuAction::InputMethods, true, false },
    { MenuAction::Unicode, true, false },
    { MenuAction::SpellingGuess, true, true },
    { MenuAction::NoGuessesFound, true, true },
    { MenuAction::IgnoreSpelling, true, true },
    { MenuAction::LearnSpelling, true, true },
    { MenuAction::IgnoreGrammar, true, true },
    { MenuAction::FontMenu, true, false },
    { MenuAction::Bold, true, false },
    { MenuAction::Italic, true, false },
    { MenuAction::Underline, true, false },
    { MenuAction::Outline, true, false },
    { MenuAction::InspectElement, true, false },
    { MenuAction::OpenVideoInNewWindow, true, false },
    { MenuAction::OpenAudioInNewWindow, true, false },
    { MenuAction::CopyVideoLinkToClipboard, true, false },
    { MenuAction::CopyAudioLinkToClipboard, true, false },
    { MenuAction::ToggleMediaControls, true, false },
    { MenuAction::ToggleMediaLoop, true, false },
    { MenuAction::EnterVideoFullscreen, true, false },
    { MenuAction::MediaPlay, true, false },
    { MenuAction::MediaPause, true, false },
    { MenuAction::MediaMute, true, false },
    { MenuAction::DownloadVideoToDisk, true, false },
    { MenuAction::DownloadAudioToDisk, true, false },
    { MenuAction::InsertEmoji, true, false },
    { MenuAction::PasteAsPlainText, true, true },
    { MenuAction::Custom, true, false },
};

} // namespace

bool isKept(MenuAction action, MenuMode mode)
{
    for (const Row& row : kRows) {
        if (row.action == action)
            return mode == MenuMode::Normal ? row.isKeptNormally : row.isKeptInTill;
    }
    return false;
}

std::vector<bool> keptItems(std::span<const std::optional<MenuAction>> items, MenuMode mode)
{
    std::vector<bool> kept(items.size(), false);
    std::optional<std::size_t> pendingSeparator;
    bool hasKeptBefore = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) {
            if (hasKeptBefore && !pendingSeparator)
                pendingSeparator = i;
            continue;
        }
        if (!isKept(*items[i], mode))
            continue;
        kept[i] = true;
        if (pendingSeparator)
            kept[*std::exchange(pendingSeparator, std::nullopt)] = true;
        hasKeptBefore = true;
    }
    return kept;
}

} // namespace shell

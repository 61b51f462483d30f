#pragma once
// Which items of the engine's context menu a window keeps: a table by item, for the normal window and for a till.
// In the normal window the items that would open a new window go (the program opens none), and the saving items are
// the program's own, which save by the download rules and say where the file went.

#include <optional>
#include <span>
#include <vector>

namespace shell {

/// The engine's context-menu actions, one for one.
enum class MenuAction {
    NoAction,
    OpenLink,
    OpenLinkInNewWindow,
    DownloadLinkToDisk,
    CopyLinkToClipboard,
    OpenImageInNewWindow,
    DownloadImageToDisk,
    CopyImageToClipboard,
    CopyImageUrlToClipboard,
    OpenFrameInNewWindow,
    GoBack,
    GoForward,
    Stop,
    Reload,
    Copy,
    Cut,
    Paste,
    Delete,
    SelectAll,
    InputMethods,
    Unicode,
    SpellingGuess,
    NoGuessesFound,
    IgnoreSpelling,
    LearnSpelling,
    IgnoreGrammar,
    FontMenu,
    Bold,
    Italic,
    Underline,
    Outline,
    InspectElement,
    OpenVideoInNewWindow,
    OpenAudioInNewWindow,
    CopyVideoLinkToClipboard,
    CopyAudioLinkToClipboard,
    ToggleMediaControls,
    ToggleMediaLoop,
    EnterVideoFullscreen,
    MediaPlay,
    MediaPause,
    MediaMute,
    DownloadVideoToDisk,
    DownloadAudioToDisk,
    InsertEmoji,
    PasteAsPlainText,
    Custom,
};

enum class MenuMode { Normal,
    Till };

enum class MenuChoice {
    Keep,
    Drop,
    SaveIntoDownloads, // the program's own saving item in its place
};

/// What the window makes of an item of that action. A till keeps the editing items only (cut, copy, paste, select
/// all and the spelling suggestions): nothing there navigates, reloads, downloads, opens a window or inspects.
MenuChoice menuChoice(MenuAction, MenuMode);

/// For each item of a menu (nullopt for a separator), what becomes of it: the choices of its actions, and a separator
/// kept only where kept items stand on both sides of it, once.
std::vector<MenuChoice> planMenu(std::span<const std::optional<MenuAction>> items, MenuMode);

} // namespace shell

#pragma once
// Which of the engine's context-menu items the program offers: one table for the normal window and for the till's
// full screen, so that both rules live in one place.

#include <span>
#include <vector>

namespace shell {

/// The engine's context-menu actions, numbered as the engine numbers them (the glue checks that they match).
enum class MenuAction : int {
    NoAction = 0, // separators, and submenus that have no action of their own
    OpenLink,
    OpenLinkInNewWindow,
    DownloadLink,
    CopyLink,
    OpenImageInNewWindow,
    DownloadImage,
    CopyImage,
    CopyImageUrl,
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
    CopyVideoLink,
    CopyAudioLink,
    ToggleMediaControls,
    ToggleMediaLoop,
    EnterVideoFullscreen,
    MediaPlay,
    MediaPause,
    MediaMute,
    DownloadVideo,
    DownloadAudio,
    InsertEmoji,
    PasteAsPlainText,
    Custom = 10000,
};

enum class MenuMode {
    Window, // the normal window
    Till,   // full screen: the cashier edits text in the page and does nothing else from the menu
};

enum class MenuChoice {
    Keep,
    Drop,              // the item does nothing here (a new window is never opened) or does not belong to the mode
    SaveIntoDownloads, // the program's own saving item in its place: the download rules, and the bar says where
};

/// What becomes of an item with that action. Actions that the table does not name are the engine's own in the
/// window and dropped in full screen.
MenuChoice menuChoice(MenuAction, MenuMode);

struct MenuEntry {
    MenuAction action = MenuAction::NoAction;
    bool isSeparator = false;
};

/// The choice for each entry of one menu level, in order. A separator is kept only between two kept items, and
/// never next to another kept separator.
std::vector<MenuChoice> planMenu(std::span<const MenuEntry>, MenuMode);

} // namespace shell

#include "shell/menu_items.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using shell::MenuAction;
using shell::MenuChoice;
using shell::MenuEntry;
using shell::MenuMode;

constexpr MenuChoice Keep = MenuChoice::Keep;
constexpr MenuChoice Drop = MenuChoice::Drop;
constexpr MenuChoice Save = MenuChoice::SaveIntoDownloads;

TEST(MenuItems, TheWindowDropsWhatOpensWindowsAndSavesIntoDownloadsAndFullScreenKeepsOnlyEditing)
{
    struct Case {
        MenuAction action;
        MenuChoice window;
        MenuChoice till;
    };
    const Case cases[] = {
        { MenuAction::OpenLink, Keep, Drop },
        { MenuAction::OpenLinkInNewWindow, Drop, Drop },
        { MenuAction::OpenImageInNewWindow, Drop, Drop },
        { MenuAction::OpenFrameInNewWindow, Drop, Drop },
        { MenuAction::OpenVideoInNewWindow, Drop, Drop },
        { MenuAction::OpenAudioInNewWindow, Drop, Drop },
        { MenuAction::DownloadLink, Save, Drop },
        { MenuAction::DownloadImage, Save, Drop },
        { MenuAction::DownloadVideo, Save, Drop },
        { MenuAction::DownloadAudio, Save, Drop },
        { MenuAction::CopyLink, Keep, Drop },
        { MenuAction::Reload, Keep, Drop },
        { MenuAction::GoBack, Keep, Drop },
        { MenuAction::Cut, Keep, Keep },
        { MenuAction::Copy, Keep, Keep },
        { MenuAction::Paste, Keep, Keep },
        { MenuAction::SelectAll, Keep, Keep },
        { MenuAction::SpellingGuess, Keep, Keep },
        { MenuAction::IgnoreSpelling, Keep, Keep },
        { MenuAction::LearnSpelling, Keep, Keep },
        // Submenus without an action of their own, items added outside the engine, and actions of a later engine.
        { MenuAction::NoAction, Keep, Drop },
        { MenuAction::Custom, Keep, Drop },
        { MenuAction(999), Keep, Drop },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::menuChoice(c.action, MenuMode::Window), c.window) << int(c.action);
        EXPECT_EQ(shell::menuChoice(c.action, MenuMode::Till), c.till) << int(c.action);
    }
}

MenuEntry item(MenuAction action)
{
    return { action, false };
}

const MenuEntry kSeparator { MenuAction::NoAction, true };

TEST(MenuItems, SeparatorsStayOnlyBetweenKeptItems)
{
    struct Case {
        const char* name;
        std::vector<MenuEntry> menu;
        MenuMode mode;
        std::vector<MenuChoice> plan;
    };
    const Case cases[] = {
        // A link's menu: the window keeps the separator between the groups.
        { "link in the window",
            { item(MenuAction::OpenLink), item(MenuAction::OpenLinkInNewWindow), item(MenuAction::DownloadLink), kSeparator,
                item(MenuAction::CopyLink) },
            MenuMode::Window, { Keep, Drop, Save, Keep, Keep } },
        // Full screen drops the whole link group: the separator must not be left first.
        { "link with text in full screen",
            { item(MenuAction::OpenLink), item(MenuAction::CopyLink), kSeparator, item(MenuAction::Copy), kSeparator,
                item(MenuAction::Reload) },
            MenuMode::Till, { Drop, Drop, Drop, Keep, Drop, Drop } },
        { "two separators around a dropped group",
            { item(MenuAction::Copy), kSeparator, item(MenuAction::OpenImageInNewWindow), kSeparator, item(MenuAction::Paste) },
            MenuMode::Window, { Keep, Keep, Drop, Drop, Keep } },
        { "separators at the ends", { kSeparator, item(MenuAction::Reload), kSeparator }, MenuMode::Window, { Drop, Keep, Drop } },
        { "nothing kept", { item(MenuAction::GoBack), kSeparator, item(MenuAction::Reload) }, MenuMode::Till, { Drop, Drop, Drop } },
        { "empty", {}, MenuMode::Window, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::planMenu(c.menu, c.mode), c.plan) << c.name;
}

} // namespace

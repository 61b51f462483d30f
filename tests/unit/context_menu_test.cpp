/*
 * Checks the two steps of filtering a context menu: shell::menuChoice decides about one action,
 * and shell::planMenu decides about a whole menu, one choice per entry in the same order. The
 * first test runs a table of actions through both modes, the second compares whole plans.
 * Separators carry no action, so they appear only in the second test, as empty optionals.
 */
#include "shell/core/context_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using shell::MenuAction;
using shell::MenuChoice;
using shell::MenuMode;

constexpr MenuChoice Keep = MenuChoice::Keep;
constexpr MenuChoice Drop = MenuChoice::Drop;
constexpr MenuChoice Save = MenuChoice::SaveIntoDownloads;

TEST(ContextMenu, TheWindowDropsWhatOpensWindowsAndSavesIntoDownloadsAndFullScreenKeepsOnlyEditing)
{
    struct Case {
        MenuAction action;
        MenuChoice window;
        MenuChoice till;
    };
    // The kind of action decides, not its wording: full screen drops copying a link but keeps
    // plain Copy. A row that saves in the window is dropped in full screen, not saved.
    const Case cases[] = {
        { MenuAction::OpenLink, Keep, Drop },
        { MenuAction::OpenLinkInNewWindow, Drop, Drop },
        { MenuAction::OpenImageInNewWindow, Drop, Drop },
        { MenuAction::OpenFrameInNewWindow, Drop, Drop },
        { MenuAction::OpenVideoInNewWindow, Drop, Drop },
        { MenuAction::OpenAudioInNewWindow, Drop, Drop },
        { MenuAction::DownloadLinkToDisk, Save, Drop },
        { MenuAction::DownloadImageToDisk, Save, Drop },
        { MenuAction::DownloadVideoToDisk, Save, Drop },
        { MenuAction::DownloadAudioToDisk, Save, Drop },
        { MenuAction::CopyLinkToClipboard, Keep, Drop },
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
        // The rows have no names, so a failure prints the action's number.
        EXPECT_EQ(shell::menuChoice(c.action, MenuMode::Normal), c.window) << int(c.action);
        EXPECT_EQ(shell::menuChoice(c.action, MenuMode::Till), c.till) << int(c.action);
    }
}

std::optional<MenuAction> item(MenuAction action)
{
    return action;
}

// Holds no value, which is what marks a separator. NoAction is different: it is an item, and the
// window keeps it.
const std::optional<MenuAction> kSeparator;

TEST(ContextMenu, SeparatorsStayOnlyBetweenKeptItems)
{
    struct Case {
        const char* name;
        std::vector<std::optional<MenuAction>> menu;
        MenuMode mode;
        // One choice per menu entry, separators included, so positions in menu and plan match.
        std::vector<MenuChoice> plan;
    };
    // When a dropped group had a separator on each side, the first stays and the second goes:
    // Copy, separator, dropped item, separator, Paste is left as Copy, separator, Paste.
    const Case cases[] = {
        // A link's menu: the window keeps the separator between the groups.
        { "link in the window",
            { item(MenuAction::OpenLink), item(MenuAction::OpenLinkInNewWindow), item(MenuAction::DownloadLinkToDisk), kSeparator,
                item(MenuAction::CopyLinkToClipboard) },
            MenuMode::Normal, { Keep, Drop, Save, Keep, Keep } },
        // Full screen drops the whole link group: the separator must not be left first.
        { "link with text in full screen",
            { item(MenuAction::OpenLink), item(MenuAction::CopyLinkToClipboard), kSeparator, item(MenuAction::Copy), kSeparator,
                item(MenuAction::Reload) },
            MenuMode::Till, { Drop, Drop, Drop, Keep, Drop, Drop } },
        { "two separators around a dropped group",
            { item(MenuAction::Copy), kSeparator, item(MenuAction::OpenImageInNewWindow), kSeparator, item(MenuAction::Paste) },
            MenuMode::Normal, { Keep, Keep, Drop, Drop, Keep } },
        { "separators at the ends", { kSeparator, item(MenuAction::Reload), kSeparator }, MenuMode::Normal, { Drop, Keep, Drop } },
        { "nothing kept", { item(MenuAction::GoBack), kSeparator, item(MenuAction::Reload) }, MenuMode::Till, { Drop, Drop, Drop } },
        { "empty", {}, MenuMode::Normal, {} },
    };
    // Comparing whole vectors also catches a plan of the wrong length; an empty menu must give an
    // empty plan.
    for (const Case& c : cases)
        EXPECT_EQ(shell::planMenu(c.menu, c.mode), c.plan) << c.name;
}

} // namespace

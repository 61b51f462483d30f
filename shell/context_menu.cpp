/*
 * Edits the engine's context menu in place just before it is shown. The view's "context-menu"
 * signal leads to onContextMenu, which picks the mode from the window's full-screen state and
 * hands the menu to filterMenu. That asks planMenu for one choice per item, then keeps, replaces
 * or removes the items, going down into submenus. A replacement item carries its address as the
 * action's target and calls ContextMenu::save through a weak pointer, so it may outlive the
 * object.
 */
#include "shell/context_menu.h"

#include "shell/gref.h"
#include "shell/main_thread.h"
#include "shell/menu_items.h"

#include <cassert>
#include <vector>

namespace shell {

namespace {

// The table is written in the engine's own numbers.
static_assert(int(MenuAction::NoAction) == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION);
static_assert(int(MenuAction::OpenLinkInNewWindow) == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW);
static_assert(int(MenuAction::DownloadLink) == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK);
static_assert(int(MenuAction::OpenImageInNewWindow) == WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW);
static_assert(int(MenuAction::DownloadImage) == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK);
static_assert(int(MenuAction::OpenFrameInNewWindow) == WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW);
static_assert(int(MenuAction::Reload) == WEBKIT_CONTEXT_MENU_ACTION_RELOAD);
static_assert(int(MenuAction::Copy) == WEBKIT_CONTEXT_MENU_ACTION_COPY);
static_assert(int(MenuAction::Cut) == WEBKIT_CONTEXT_MENU_ACTION_CUT);
static_assert(int(MenuAction::Paste) == WEBKIT_CONTEXT_MENU_ACTION_PASTE);
static_assert(int(MenuAction::Delete) == WEBKIT_CONTEXT_MENU_ACTION_DELETE);
static_assert(int(MenuAction::SelectAll) == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL);
static_assert(int(MenuAction::SpellingGuess) == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS);
static_assert(int(MenuAction::NoGuessesFound) == WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND);
static_assert(int(MenuAction::IgnoreSpelling) == WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING);
static_assert(int(MenuAction::LearnSpelling) == WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING);
static_assert(int(MenuAction::IgnoreGrammar) == WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR);
static_assert(int(MenuAction::InspectElement) == WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT);
static_assert(int(MenuAction::OpenVideoInNewWindow) == WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW);
static_assert(int(MenuAction::OpenAudioInNewWindow) == WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW);
static_assert(int(MenuAction::DownloadVideo) == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK);
static_assert(int(MenuAction::DownloadAudio) == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK);
static_assert(int(MenuAction::PasteAsPlainText) == WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT);
static_assert(int(MenuAction::Custom) == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM);

using Self = std::weak_ptr<ContextMenu*>;

// A window that is not realized has no GdkWindow and counts as not full screen. The state is read
// afresh for each menu, so a change of state needs no notice here.
bool isFullScreen(GtkWindow* window)
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    return native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN);
}

// The address that a saving item saves, from what is under the pointer.
const char* addressToSave(MenuAction action, WebKitHitTestResult* hit)
{
    // Video and audio share the hit test's one media address. Null for other actions makes
    // filterMenu remove the item with nothing in its place.
    switch (action) {
    case MenuAction::DownloadLink:
        return webkit_hit_test_result_get_link_uri(hit);
    case MenuAction::DownloadImage:
        return webkit_hit_test_result_get_image_uri(hit);
    case MenuAction::DownloadVideo:
    case MenuAction::DownloadAudio:
        return webkit_hit_test_result_get_media_uri(hit);
    default:
        return nullptr;
    }
}

// The engine's label, in the cashier's language; the engine offers it only through the older action type.
std::string engineLabel(WebKitContextMenuItem* item)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkAction* action = webkit_context_menu_item_get_action(item);
    // Both the action and its label can be null; the result is then an empty string, since a
    // std::string must not be built from null.
    const char* label = action ? gtk_action_get_label(action) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    return label ? label : "";
}

// The program's saving item in place of the engine's: the same label, the address as the action's target.
WebKitContextMenuItem* savingItem(WebKitContextMenuItem* engineItem, const char* uri, const Self& self)
{
    auto action = GRef<GSimpleAction>::adopt(g_simple_action_new("save-into-downloads", G_VARIANT_TYPE_STRING));
    // The handler owns a heap copy of the weak pointer, which the closure's destroy function
    // deletes when the connection goes. Capturing the ContextMenu itself would leave a dangling
    // pointer if the item were chosen after its destruction; here lock() just gives nothing.
    g_signal_connect_data(action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* target, gpointer data) noexcept {
        const Self& self = *static_cast<Self*>(data);
        if (auto menu = self.lock(); menu && target)
            (*menu)->save(g_variant_get_string(target, nullptr));
    }), new Self(self), +[](gpointer data, GClosure*) { delete static_cast<Self*>(data); }, GConnectFlags(0));
    // The label's temporary string lives until the end of this full expression, so its c_str() is
    // valid for the whole call.
    return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), engineLabel(engineItem).c_str(), g_variant_new_string(uri));
}

void filterMenu(WebKitContextMenu* menu, MenuMode mode, WebKitHitTestResult* hit, const Self& self)
{
    // The items are copied out first because the loop below changes the list that is being walked
    // here.
    std::vector<WebKitContextMenuItem*> items;
    std::vector<MenuEntry> entries;
    for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(link->data);
        items.push_back(item);
        // The cast is right only while both enums use the same numbers, which the assertions at
        // the top check for the actions they list.
        entries.push_back({ MenuAction(webkit_context_menu_item_get_stock_action(item)), bool(webkit_context_menu_item_is_separator(item)) });
    }
    // The plan is read by the same index as items and entries, so it must hold one choice for each
    // entry.
    const std::vector<MenuChoice> plan = planMenu(entries, mode);
    // From the end, so that the positions of the items still to be seen stay as they were.
    for (std::size_t i = items.size(); i-- > 0;) {
        WebKitContextMenuItem* item = items[i];
        switch (plan[i]) {
        case MenuChoice::Keep:
            if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) {
                filterMenu(submenu, mode, hit, self);
                // A submenu that lost all its items would open empty, so its parent item goes too.
                // This can be known only after the recursive call.
                if (webkit_context_menu_get_n_items(submenu) == 0)
                    webkit_context_menu_remove(menu, item);
            }
            break;
        case MenuChoice::SaveIntoDownloads:
            // The new item goes in before the old one is removed, because savingItem still reads
            // the old one's label. With A, B, C and i = 1 the menu becomes A, new, B, C and then
            // A, new, C; A keeps position 0 for the next step.
            if (const char* uri = addressToSave(entries[i].action, hit); uri && *uri)
                webkit_context_menu_insert(menu, savingItem(item, uri, self), int(i));
            webkit_context_menu_remove(menu, item);
            break;
        case MenuChoice::Drop:
            webkit_context_menu_remove(menu, item);
            break;
        }
    }
}

} // namespace

ContextMenu::ContextMenu(WebKitWebView* view, GtkWindow* window, Save save)
    : m_view(view)
    , m_window(window)
    , m_save(std::move(save))
{
    assert(isMainThread());
    // The signal holds a bare pointer to this object, which is why the class cannot be copied and
    // why the destructor must disconnect.
    g_signal_connect(view, "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer self) noexcept -> gboolean {
            // The menu is edited before FALSE is returned; FALSE lets the engine show it, while
            // TRUE would suppress it.
            static_cast<ContextMenu*>(self)->onContextMenu(menu, hit);
            return FALSE;
        }), this);
}

ContextMenu::~ContextMenu()
{
    // The view is not retained, so it must still be alive when this runs.
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void ContextMenu::onContextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit)
{
    filterMenu(menu, isFullScreen(m_window) ? MenuMode::Till : MenuMode::Window, hit, m_self);
}

} // namespace shell

#include "shell/web_view.h"

#include "shell/gref.h"
#include "shell/main_thread.h"
#include "shell/uri_scheme.h"
#include "shell/view_scripts.h"
#include "shell/web_context.h"
#include "shell/web_origin.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cassert>
#include <map>
#include <memory>

namespace shell {

namespace {

constexpr const char* kWebviewIdKey = "webview_id";
constexpr int kDragLeavePriority = 200;

struct WebviewEntry {
    std::uint64_t id = 0;
    std::string label;
    std::string windowLabel;
    Window* window = nullptr;       // the view's container; alive while the view is
    WebKitWebView* view = nullptr;  // owned by its container
    GRef<WebKitUserContentManager> contentManager;
    std::shared_ptr<WebContextEntry> context;
    std::vector<std::string> deferredScripts;
    bool didCommit = false;
    unsigned heldButtons = 0;
    bool isDragging = false;
    std::vector<std::string> dragPaths;
    std::function<void(std::string, std::string)> onIpcMessage;
    std::function<bool(const std::string&)> navigationCheck;
    std::function<void(WebviewAttributes::PageLoad, const std::string&)> onPageLoad;

    void onLoadChanged(WebKitLoadEvent);
    gboolean onDecidePolicy(WebKitPolicyDecision*, WebKitPolicyDecisionType);
    gboolean onButton(GdkEventButton*);
    void onScriptMessage(WebKitJavascriptResult*);
    void onClose();
    void onDestroy();
    void onDragDataReceived(GtkSelectionData*, int x, int y);
    void onDragMotion(int x, int y);
    gboolean onDragDrop(GdkDragContext*, int x, int y, guint time);
    void onDragLeave();
};

std::uint64_t s_nextId = 1;

std::map<std::uint64_t, std::unique_ptr<WebviewEntry>>& webviews()
{
    static std::map<std::uint64_t, std::unique_ptr<WebviewEntry>> entries;
    return entries;
}

WebviewEntry* findEntry(std::uint64_t id)
{
    auto found = webviews().find(id);
    return found == webviews().end() ? nullptr : found->second.get();
}

void runScript(WebKitWebView* view, const std::string& script)
{
    webkit_web_view_evaluate_javascript(view, script.data(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::string currentUrl(WebKitWebView* view)
{
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

std::string contentUrl(const config::WebviewUrl& url)
{
    if (url.kind != config::WebviewUrl::Kind::App)
        return url.value;
    std::string_view path = url.value;
    while (path.starts_with('/'))
        path.remove_prefix(1);
    return std::string(config::kProtocolBaseUrl) + "/" + std::string(path);
}

void WebviewEntry::onLoadChanged(WebKitLoadEvent event)
{
    if (event == WEBKIT_LOAD_COMMITTED && !didCommit) {
        didCommit = true;
        for (const std::string& script : std::exchange(deferredScripts, {}))
            runScript(view, script);
    }
    if (onPageLoad && event == WEBKIT_LOAD_STARTED)
        onPageLoad(WebviewAttributes::PageLoad::Started, currentUrl(view));
    if (onPageLoad && event == WEBKIT_LOAD_FINISHED)
        onPageLoad(WebviewAttributes::PageLoad::Finished, currentUrl(view));
}

gboolean WebviewEntry::onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    // Responses and new-window actions keep the engine's default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // A URI that does not parse is allowed: the engine shows its own error for it.
    if (!uri || !urlScheme(uri) || navigationCheck(uri))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The engine does nothing with the back and forward buttons; pages expect them to work as in a browser.
gboolean WebviewEntry::onButton(GdkEventButton* event)
{
    if (event->button != 8 && event->button != 9)
        return FALSE;
    // Double and triple presses follow a plain press that was already dispatched.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
        return TRUE;
    const bool isPress = event->type == GDK_BUTTON_PRESS;
    if (isPress)
        heldButtons |= domButtonsBit(event->button);
    else
        heldButtons &= ~domButtonsBit(event->button);
    ExtraButtonEvent dom;
    dom.type = isPress ? ExtraButtonEvent::Type::Down : ExtraButtonEvent::Type::Up;
    dom.gtkButton = event->button;
    dom.x = event->x;
    dom.y = event->y;
    dom.heldButtons = heldButtons;
    dom.primary = event->state & GDK_BUTTON1_MASK;
    dom.secondary = event->state & GDK_BUTTON3_MASK;
    dom.middle = event->state & GDK_BUTTON2_MASK;
    dom.ctrl = event->state & GDK_CONTROL_MASK;
    dom.meta = event->state & GDK_SUPER_MASK;
    dom.shift = event->state & GDK_SHIFT_MASK;
    dom.alt = event->state & GDK_MOD1_MASK;
    evaluateScript(id, extraButtonScript(dom));
    return TRUE;
}

void WebviewEntry::onScriptMessage(WebKitJavascriptResult* result)
{
    if (!onIpcMessage)
        return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    GCharPtr text(value ? jsc_value_to_string(value) : nullptr);
    onIpcMessage(text ? text.get() : "", currentUrl(view));
}

// window.close() from the page removes the view only; the window stays until the user closes it.
void WebviewEntry::onClose()
{
    if (window) {
        auto& labels = window->webviewLabels();
        labels.erase(std::remove(labels.begin(), labels.end(), label), labels.end());
    }
    gtk_widget_destroy(GTK_WIDGET(view));
}

void WebviewEntry::onDestroy()
{
    g_signal_handlers_disconnect_by_data(view, this);
    g_signal_handlers_disconnect_by_data(contentManager.get(), this);
    releaseWebContext(context, label);
    webviews().erase(id); // destroys this entry
}

void WebviewEntry::onDragDataReceived(GtkSelectionData* selection, int x, int y)
{
    GStrv uris = gtk_selection_data_get_uris(selection);
    if (!uris)
        return;
    if (!isDragging) {
        dragPaths.clear();
        for (GStrv uri = uris; *uri; ++uri) {
            GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
            dragPaths.push_back(path ? path.get() : *uri);
        }
        isDragging = true;
        WindowEvent event = WindowEvent::of(WindowEvent::Kind::DragDrop);
        event.drag = WindowEvent::DragKind::Enter;
        event.paths = dragPaths;
        event.dragX = x;
        event.dragY = y;
        window->raise(event);
    }
    g_strfreev(uris);
}

void WebviewEntry::onDragMotion(int x, int y)
{
    if (!isDragging)
        return;
    WindowEvent event = WindowEvent::of(WindowEvent::Kind::DragDrop);
    event.drag = WindowEvent::DragKind::Over;
    event.dragX = x;
    event.dragY = y;
    window->raise(event);
}

gboolean WebviewEntry::onDragDrop(GdkDragContext* context, int x, int y, guint time)
{
    WindowEvent event = WindowEvent::of(WindowEvent::Kind::DragDrop);
    event.drag = WindowEvent::DragKind::Drop;
    event.paths = dragPaths;
    event.dragX = x;
    event.dragY = y;
    window->raise(event);
    gtk_drag_finish(context, TRUE, FALSE, time);
    // Handled here: the engine must not open the dropped files itself.
    return TRUE;
}

// GTK sends "drag-leave" right before "drag-drop"; reporting the leave later lets the drop still be seen as one.
void WebviewEntry::onDragLeave()
{
    g_idle_add_full(kDragLeavePriority,
        +[](gpointer data) -> gboolean {
            if (WebviewEntry* entry = findEntry(GPOINTER_TO_SIZE(data))) {
                entry->isDragging = false;
                entry->dragPaths.clear();
                WindowEvent event = WindowEvent::of(WindowEvent::Kind::DragDrop);
                event.drag = WindowEvent::DragKind::Leave;
                entry->window->raise(event);
            }
            return G_SOURCE_REMOVE;
        },
        GSIZE_TO_POINTER(gsize(id)), nullptr);
}

void addScript(WebKitUserContentManager* manager, const std::string& source, bool isTopFrameOnly)
{
    WebKitUserScript* script = webkit_user_script_new(source.c_str(),
        isTopFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

void applySettings(WebKitWebView* view, const WebviewAttributes& attributes)
{
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_webgl(settings, TRUE);
    webkit_settings_set_enable_webaudio(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, attributes.clipboard);
    webkit_settings_set_enable_page_cache(settings, TRUE);
    if (attributes.userAgent)
        webkit_settings_set_user_agent(settings, attributes.userAgent->c_str());
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    if (attributes.javascriptDisabled)
        webkit_settings_set_enable_javascript(settings, FALSE);
}

void connectSignals(WebviewEntry* entry, bool isDragDropEnabled)
{
    WebKitWebView* view = entry->view;
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) noexcept {
        static_cast<WebviewEntry*>(self)->onClose();
    }), entry);
    g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) noexcept {
        static_cast<WebviewEntry*>(self)->onDestroy();
    }), entry);
    gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK | GDK_BUTTON1_MOTION_MASK);
    auto onButton = +[](GtkWidget*, GdkEventButton* event, gpointer self) noexcept -> gboolean {
        return static_cast<WebviewEntry*>(self)->onButton(event);
    };
    g_signal_connect(view, "button-press-event", G_CALLBACK(onButton), entry);
    g_signal_connect(view, "button-release-event", G_CALLBACK(onButton), entry);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<WebviewEntry*>(self)->onLoadChanged(event);
    }), entry);
    // When the web process dies the engine shows nothing: the last picture stays frozen and no key brings the page
    // back, so the cashier would have to restart the program. Load the page's address again in a new web process
    // (the session is in the data store), with GET: a reload would send the form that led to a page a second time,
    // which on a till can be a second sale. Only once per ten seconds, so that a page that keeps killing its web
    // process does not reload in a loop.
    g_signal_connect(view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) noexcept {
            if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
                return;
            constexpr gint64 kMinimumInterval = 10 * G_USEC_PER_SEC;
            const gint64 now = g_get_monotonic_time();
            const auto last = static_cast<gint64>(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(view), "last-web-process-crash")));
            g_object_set_data(G_OBJECT(view), "last-web-process-crash", GSIZE_TO_POINTER(static_cast<gsize>(now)));
            const char* uri = webkit_web_view_get_uri(view);
            // A copy, as starting the load replaces the view's address.
            if ((last == 0 || now - last >= kMinimumInterval) && uri && *uri)
                webkit_web_view_load_uri(view, GCharPtr(g_strdup(uri)).get());
        }), nullptr);
    if (entry->navigationCheck) {
        g_signal_connect(view, "decide-policy",
            G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) noexcept -> gboolean {
                return static_cast<WebviewEntry*>(self)->onDecidePolicy(decision, type);
            }), entry);
    }
    // No "create" handler: window.open and links to new windows open nothing.

    g_signal_connect(entry->contentManager.get(), "script-message-received::ipc",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) noexcept {
            static_cast<WebviewEntry*>(self)->onScriptMessage(result);
        }), entry);
    webkit_user_content_manager_register_script_message_handler(entry->contentManager.get(), "ipc");

    if (!isDragDropEnabled)
        return;
    g_signal_connect(view, "drag-data-received",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* selection, guint, guint, gpointer self) noexcept {
            static_cast<WebviewEntry*>(self)->onDragDataReceived(selection, x, y);
        }), entry);
    g_signal_connect(view, "drag-motion",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self) noexcept -> gboolean {
            static_cast<WebviewEntry*>(self)->onDragMotion(x, y);
            return FALSE;
        }), entry);
    g_signal_connect(view, "drag-drop",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer self) noexcept -> gboolean {
            return static_cast<WebviewEntry*>(self)->onDragDrop(context, x, y, time);
        }), entry);
    g_signal_connect(view, "drag-leave", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, gpointer self) noexcept {
        static_cast<WebviewEntry*>(self)->onDragLeave();
    }), entry);
}

} // namespace

std::uint64_t createWebview(Window& window, const WebviewAttributes& attributes, const std::string& identifier)
{
    assert(isMainThread());
    auto owned = std::make_unique<WebviewEntry>();
    WebviewEntry* entry = owned.get();
    entry->id = s_nextId++;
    entry->label = attributes.label;
    entry->windowLabel = window.label();
    entry->window = &window;
    entry->onIpcMessage = attributes.onIpcMessage;
    entry->navigationCheck = attributes.navigationCheck;
    entry->onPageLoad = attributes.onPageLoad;

    // 1. Data directory and web context.
    WebContextOptions options;
    options.incognito = attributes.incognito;
    if (!attributes.incognito)
        options.dataDirectory = resolveDataDirectory(attributes.dataDirectory, identifier);
    options.proxyUrl = attributes.proxyUrl;
    options.extensionsDirectory = attributes.extensionsDirectory;
    entry->context = acquireWebContext(options, attributes.label);

    // 2. The view, with its own content manager.
    entry->contentManager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "user-content-manager", entry->contentManager.get(),
        "is-controlled-by-automation", entry->context->isAutomationAllowed,
        "website-policies", policies,
        "web-context", entry->context->context.get(),
        nullptr));
    g_object_unref(policies);
    WebKitWebView* view = entry->view;

    // 3. Background.
    if (attributes.transparent) {
        const GdkRGBA clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(view, &clear);
    } else if (attributes.backgroundColor) {
        const auto& c = *attributes.backgroundColor;
        const GdkRGBA color { c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0 };
        webkit_web_view_set_background_color(view, &color);
    }

    // 4. No pre-edit text drawn by the view; scrollbars drawn by the engine. The scrollbar switch is deprecated
    // (current engines always draw their own) but still decides on older ones.
    if (WebKitInputMethodContext* input = webkit_web_view_get_input_method_context(view))
        webkit_input_method_context_set_enable_preedit(input, FALSE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_web_context_set_use_system_appearance_for_scrollbars(entry->context->context.get(), FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS

    // 5. Settings.
    applySettings(view, attributes);

    // 6-9. Signals.
    connectSignals(entry, attributes.dragDropEnabled);

    // 10. Into the window's content box.
    gtk_box_pack_start(window.contentBox(), GTK_WIDGET(view), TRUE, TRUE, 0);
    window.addEdgeResizeHandlers(GTK_WIDGET(view));
    window.webviewLabels().push_back(attributes.label);

    // 11. Scheme requests name their view by this.
    g_object_set_data(G_OBJECT(view), kWebviewIdKey, GSIZE_TO_POINTER(gsize(entry->id)));

    // 12. Scripts at document start: the transport first, then the bridge scripts in order.
    addScript(entry->contentManager.get(), std::string(kTransportScript), true);
    for (const bridge::PageScript& script : attributes.initializationScripts)
        addScript(entry->contentManager.get(), script.source, script.mainFrameOnly);

    // 13. Custom schemes.
    registerCustomSchemes(*entry->context, attributes.schemes);

    const std::uint64_t id = entry->id;
    webviews().emplace(id, std::move(owned));

    // 14. Content.
    const std::string url = contentUrl(attributes.url);
    if (url != "about:blank")
        webkit_web_view_load_uri(view, url.c_str());

    // 15.
    if (attributes.visible)
        gtk_widget_show(GTK_WIDGET(view));
    if (attributes.focused)
        gtk_widget_grab_focus(GTK_WIDGET(view));
    return id;
}

void evaluateScript(std::uint64_t webviewId, const std::string& script)
{
    assert(isMainThread());
    WebviewEntry* entry = findEntry(webviewId);
    if (!entry)
        return;
    // Before the first commit there is no page to run in: the script waits for it.
    if (!entry->didCommit)
        entry->deferredScripts.push_back(script);
    else
        runScript(entry->view, script);
}

bool webviewExists(std::uint64_t webviewId)
{
    assert(isMainThread());
    return findEntry(webviewId) != nullptr;
}

std::optional<std::uint64_t> webviewIdByLabel(std::string_view label)
{
    assert(isMainThread());
    for (const auto& [id, entry] : webviews()) {
        if (entry->label == label)
            return id;
    }
    return std::nullopt;
}

std::optional<std::string> webviewLabel(std::uint64_t webviewId)
{
    assert(isMainThread());
    WebviewEntry* entry = findEntry(webviewId);
    return entry ? std::optional<std::string>(entry->label) : std::nullopt;
}

std::optional<std::string> webviewWindowLabel(std::uint64_t webviewId)
{
    assert(isMainThread());
    WebviewEntry* entry = findEntry(webviewId);
    return entry ? std::optional<std::string>(entry->windowLabel) : std::nullopt;
}

std::optional<std::string> webviewUrl(std::uint64_t webviewId)
{
    assert(isMainThread());
    WebviewEntry* entry = findEntry(webviewId);
    return entry ? std::optional<std::string>(currentUrl(entry->view)) : std::nullopt;
}

} // namespace shell

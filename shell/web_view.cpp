#include "shell/web_view.h"

#include "base/url.h"
#include "config/embedded_assets.h"
#include "shell/core/asset_scheme.h"
#include "shell/core/context_menu.h"
#include "shell/core/data_directory.h"
#include "shell/core/main_thread.h"
#include "shell/core/memory_limit.h"
#include "shell/core/page_close.h"
#include "shell/core/view_scripts.h"
#include "shell/core/web_origin.h"
#include "shell/diagnostics.h"
#include "shell/graphics_watch.h"
#include "shell/notice_bar.h"
#include "shell/pointer_input.h"
#include "shell/printing.h"
#include "shell/recovery.h"
#include "shell/view_host.h"
#include "shell/zoom_keys.h"

#include <cassert>

namespace shell {

namespace {

using UserScriptPtr = std::unique_ptr<WebKitUserScript, GFree<webkit_user_script_unref>>;

constexpr int kDragLeavePriority = 200;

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

void addScript(WebKitUserContentManager* manager, const std::string& source, bool isTopFrameOnly)
{
    UserScriptPtr script(webkit_user_script_new(source.c_str(),
        isTopFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

void applySettings(WebKitWebView* view, const config::WindowConfig& definition)
{
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_webgl(settings, TRUE);
    webkit_settings_set_enable_webaudio(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // The definition has no clipboard switch: pages never read the clipboard from script.
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, TRUE);
    if (definition.userAgent)
        webkit_settings_set_user_agent(settings, definition.userAgent->c_str());
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    if (definition.javascriptDisabled)
        webkit_settings_set_enable_javascript(settings, FALSE);
}

// The network process looks the page's host up while the web process starts, which takes longer; a literal address
// or a host behind a proxy needs no lookup here.
void prefetchHost(WebKitWebContext* context, const std::string& url, bool isProxied)
{
    const std::optional<base::Url> parsed = base::parseUrl(url);
    if (isProxied || !parsed || (parsed->scheme != "https" && parsed->scheme != "http"))
        return;
    // An IPv6 literal keeps its brackets here.
    const std::string& host = parsed->host;
    if (!host.empty() && host.front() != '[' && !g_hostname_is_ip_address(host.c_str()))
        webkit_web_context_prefetch_dns(context, host.c_str());
}

WebContext::Options contextOptions(const config::WindowConfig& definition, const WebView::Setup& setup)
{
    const std::string& identifier = setup.identifier;
    WebContext::Options options;
    options.webMemoryLimitMiB = setup.webMemoryLimitMiB;
    options.incognito = definition.incognito;
    if (!definition.incognito)
        options.dataDirectory = resolveDataDirectory(definition.dataDirectory, identifier);
    options.proxyUrl = definition.proxyUrl;
    return options;
}

std::optional<MenuAction> menuAction(WebKitContextMenuItem* item)
{
    if (webkit_context_menu_item_is_separator(item))
        return std::nullopt;
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION: return MenuAction::NoAction;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK: return MenuAction::OpenLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW: return MenuAction::OpenLinkInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK: return MenuAction::DownloadLinkToDisk;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return MenuAction::CopyLinkToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW: return MenuAction::OpenImageInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK: return MenuAction::DownloadImageToDisk;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return MenuAction::CopyImageToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD: return MenuAction::CopyImageUrlToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW: return MenuAction::OpenFrameInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: return MenuAction::GoBack;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD: return MenuAction::GoForward;
    case WEBKIT_CONTEXT_MENU_ACTION_STOP: return MenuAction::Stop;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return MenuAction::Reload;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return MenuAction::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return MenuAction::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return MenuAction::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return MenuAction::Delete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return MenuAction::SelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS: return MenuAction::InputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE: return MenuAction::Unicode;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS: return MenuAction::SpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND: return MenuAction::NoGuessesFound;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING: return MenuAction::IgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING: return MenuAction::LearnSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return MenuAction::IgnoreGrammar;
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU: return MenuAction::FontMenu;
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD: return MenuAction::Bold;
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC: return MenuAction::Italic;
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE: return MenuAction::Underline;
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE: return MenuAction::Outline;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return MenuAction::InspectElement;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW: return MenuAction::OpenVideoInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return MenuAction::OpenAudioInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD: return MenuAction::CopyVideoLinkToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD: return MenuAction::CopyAudioLinkToClipboard;
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS: return MenuAction::ToggleMediaControls;
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP: return MenuAction::ToggleMediaLoop;
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN: return MenuAction::EnterVideoFullscreen;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY: return MenuAction::MediaPlay;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE: return MenuAction::MediaPause;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return MenuAction::MediaMute;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK: return MenuAction::DownloadVideoToDisk;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK: return MenuAction::DownloadAudioToDisk;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return MenuAction::InsertEmoji;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: return MenuAction::PasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_CUSTOM: return MenuAction::Custom;
    }
    return MenuAction::Custom;
}

// The address that a saving item saves, from what is under the pointer.
const char* addressToSave(MenuAction action, WebKitHitTestResult* hit)
{
    switch (action) {
    case MenuAction::DownloadLinkToDisk:
        return webkit_hit_test_result_get_link_uri(hit);
    case MenuAction::DownloadImageToDisk:
        return webkit_hit_test_result_get_image_uri(hit);
    case MenuAction::DownloadVideoToDisk:
    case MenuAction::DownloadAudioToDisk:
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
    const char* label = action ? gtk_action_get_label(action) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    return label ? label : "";
}

using WeakView = std::weak_ptr<WebView*>;

// The program's saving item in place of the engine's: the same label, the address as the action's target. A menu
// still open when the view goes saves nothing.
WebKitContextMenuItem* savingItem(WebKitContextMenuItem* engineItem, const char* uri, const WeakView& view)
{
    auto action = GRef<GSimpleAction>::adopt(g_simple_action_new("save-into-downloads", G_VARIANT_TYPE_STRING));
    g_signal_connect_data(action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* target, gpointer data) noexcept {
        if (auto view = static_cast<WeakView*>(data)->lock(); view && target)
            (*view)->saveIntoDownloads(g_variant_get_string(target, nullptr));
    }),
        std::make_unique<WeakView>(view).release(), destroyOwnedWithClosure<WeakView>, GConnectFlags(0));
    return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), engineLabel(engineItem).c_str(), g_variant_new_string(uri));
}

} // namespace

WebView::WebView(ViewHost& window, const config::WindowConfig& definition, Setup setup)
    : m_window(window)
    , m_invokeContext { window.label(), definition.label }
    , m_origin(windowOrigin(definition.url.value))
    , m_ipc(setup.ipc)
    , m_security(setup.security)
    , m_navigationCheck(std::move(setup.navigationCheck))
    , m_isLocked(setup.till.fullscreen)
{
    assert(isMainThread());
    // The data directory and its shared context.
    const WebContext::Options options = contextOptions(definition, setup);
    m_context = WebContext::forView(options);

    // The view, with its own content manager.
    m_contentManager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    auto policies = GRef<WebKitWebsitePolicies>::adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    m_view = GRef<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "user-content-manager", m_contentManager.get(),
        "is-controlled-by-automation", m_context->isAutomationAllowed(),
        "website-policies", policies.get(),
        "web-context", m_context->get(),
        nullptr)));
    WebKitWebView* view = m_view.get();

    // Background.
    if (definition.transparent) {
        const GdkRGBA clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(view, &clear);
    } else if (definition.backgroundColor) {
        const auto& c = *definition.backgroundColor;
        const GdkRGBA color { c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0 };
        webkit_web_view_set_background_color(view, &color);
    }

    // No pre-edit text drawn by the view.
    if (WebKitInputMethodContext* input = webkit_web_view_get_input_method_context(view))
        webkit_input_method_context_set_enable_preedit(input, FALSE);

    applySettings(view, definition);
    if (setup.till.touch)
        m_touch = std::make_unique<TouchInput>(view);
    m_notices = std::make_unique<NoticeBar>(window.contentBox());
    // Before the view's own handlers: they then see the loads that it has made the program's.
    m_recovery = std::make_unique<Recovery>(view, Recovery::Options { contentUrl(definition.url), window.gtkWindow(), m_notices.get(), [this] { return m_close.isClosing() || isClosed(); } });
    connectSignals(definition.dragDropEnabled);
    if (hasBridge()) {
        m_printing = std::make_unique<Printing>(view, window.gtkWindow(), window.contentBox(), options.dataDirectory, m_origin);
        // The till's page zoom, for the till's own view: the page lays out in fewer CSS pixels, as a browser's zoom does.
        m_zoomKeys = std::make_unique<ZoomKeys>(view, window.gtkWindow(), options.dataDirectory, setup.till.zoom, setup.till.hasZoomKeys());
    } else {
        // A print dialog or a menu on a screen that nobody at it may answer: the request is taken and nothing shows.
        auto handled = +[](WebKitWebView*, gpointer, gpointer) noexcept -> gboolean { return TRUE; };
        g_signal_connect(view, "print", G_CALLBACK(handled), this);
        g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) noexcept -> gboolean {
            return TRUE;
        }),
            this);
    }
    if (setup.till.hideCursor)
        m_hiddenCursor = std::make_unique<HiddenCursor>(GTK_WIDGET(window.gtkWindow()), GTK_WIDGET(view));
    // The till's own view: support's report of it.
    if (hasBridge()) {
        m_diagnosticsKey = std::make_unique<DiagnosticsKey>(window.gtkWindow(), view, *m_notices,
            options.webMemoryLimitMiB.value_or(defaultWebMemoryLimitMiB(physicalMemoryBytes())));
    }

    // Into the window's content box.
    gtk_box_pack_start(window.contentBox(), GTK_WIDGET(view), TRUE, TRUE, 0);
    window.addEdgeResizeHandlers(GTK_WIDGET(view));

    // Scripts at document start: the transport first, then the bridge scripts in order.
    if (hasBridge()) {
        addScript(m_contentManager.get(), std::string(kTransportScript), true);
        for (const bridge::PageScript& script : setup.scripts)
            addScript(m_contentManager.get(), script.source, script.mainFrameOnly);
        if (setup.till.touch)
            addScript(m_contentManager.get(), std::string(kTouchSelectionScript), false);
    }

    // The context's schemes hand this view's requests to it, so that views sharing the context are each answered as
    // themselves; a view without the bridge has none, and its requests are failed.
    for (std::string_view scheme : config::kRegisteredSchemes)
        m_context->registerScheme(scheme);
    if (hasBridge()) {
        m_context->setSchemeHandler(view, [this](std::string_view scheme, const bridge::SchemeRequest& request, bridge::SchemeResponder respond) {
            handleSchemeRequest(scheme, request, std::move(respond));
        });
    }

    // Content.
    const std::string url = contentUrl(definition.url);
    if (url != "about:blank") {
        prefetchHost(m_context->get(), url, definition.proxyUrl.has_value());
        if (hasBridge() && takeRestartLoadingPage()) {
            // The program has just started itself again (safe graphics): the window shows the loading page while the
            // app comes, not a blank.
            bridge::SchemeRequest request;
            request.uri = std::string(config::kProtocolBaseUrl) + "/";
            const bridge::SchemeResponse page = serveAsset(request, m_origin, m_security, config::embeddedAssets());
            m_recovery->loadBehind(std::string(page.body.begin(), page.body.end()), url);
        } else {
            webkit_web_view_load_uri(view, url.c_str());
        }
    }

    if (definition.visible)
        gtk_widget_show(GTK_WIDGET(view));
    if (definition.focus)
        gtk_widget_grab_focus(GTK_WIDGET(view));
}

WebView::~WebView()
{
    if (m_closeLimit)
        g_source_remove(m_closeLimit);
    // The window's edge-resize handlers sit on the view too; the engine may keep the widget a little longer.
    m_window.removeEdgeResizeHandlers(GTK_WIDGET(m_view.get()));
    g_signal_handlers_disconnect_by_data(m_view.get(), this);
    g_signal_handlers_disconnect_by_data(m_contentManager.get(), this);
    m_context->removeSchemeHandler(m_view.get());
}

void WebView::evaluateScript(std::string script)
{
    assert(isMainThread());
    if (m_isClosed)
        return;
    // Before the first commit there is no page to run in: the script waits for it.
    if (!m_didCommit)
        m_deferredScripts.push_back(std::move(script));
    else
        runScript(m_view.get(), script);
}

bridge::ScriptSink WebView::scriptSink() const
{
    return [self = std::weak_ptr<WebView*>(m_self), queue = m_queuedScripts](std::string script) {
        // The first answer of a main-loop turn made on the main thread runs at once unless one made earlier still
        // waits (a worker's answer that comes in after the check is taken on a later turn, as it was made later).
        // The rest of a burst is joined: one evaluation costs the web process far more than its answers do.
        if (isMainThread() && queue->claimAtOnce()) {
            runOnMainThread([queue] { queue->endTurn(); });
            if (auto view = self.lock())
                (*view)->evaluateScript(std::move(script));
            return;
        }
        // The first script since the last take schedules the next one; later ones join it until it runs.
        if (!queue->push(std::move(script)))
            return;
        runOnMainThread([self, queue] {
            std::vector<std::string> evaluations = joinScripts(queue->take());
            if (auto view = self.lock()) {
                for (std::string& evaluation : evaluations)
                    (*view)->evaluateScript(std::move(evaluation));
            }
        });
    };
}

namespace {

// Told to the cashier when the download ends; the view may be gone by then.
struct SaveWatch {
    std::weak_ptr<WebView*> view;
    GErrorPtr error;
};

} // namespace

void WebView::watchGraphics()
{
    if (!m_graphicsWatch)
        m_graphicsWatch = std::make_unique<GraphicsWatch>(m_view.get());
}

void WebView::saveIntoDownloads(const std::string& uri)
{
    // The context's download handling chooses the destination, as for the page's own downloads.
    auto download = GRef<WebKitDownload>::adopt(webkit_web_view_download_uri(m_view.get(), uri.c_str()));
    auto owned = std::make_unique<SaveWatch>(SaveWatch { m_self, nullptr });
    SaveWatch* watch = owned.get();
    g_signal_connect(download.get(), "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer data) noexcept {
        auto* watch = static_cast<SaveWatch*>(data);
        if (!watch->error)
            watch->error.reset(g_error_copy(error));
    }),
        watch);
    // "finished" follows "failed" too.
    g_signal_connect_data(download.get(), "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer data) noexcept {
        auto* watch = static_cast<SaveWatch*>(data);
        auto view = watch->view.lock();
        if (!view)
            return;
        const char* destination = webkit_download_get_destination(download);
        if (watch->error || !destination)
            (*view)->m_notices->show(GTK_MESSAGE_WARNING,
                std::string("O arquivo não foi salvo: ") + (watch->error ? watch->error->message : "o download foi cancelado."));
        else
            (*view)->m_notices->show(GTK_MESSAGE_INFO, std::string("Salvo em ") + destination);
    }),
        owned.release(), destroyOwnedWithClosure<SaveWatch>, GConnectFlags(0));
}

void WebView::handleSchemeRequest(std::string_view scheme, const bridge::SchemeRequest& request, bridge::SchemeResponder respond)
{
    assert(isMainThread() && hasBridge());
    if (scheme == config::kIpcScheme) {
        m_ipc->handleSchemeRequest(m_invokeContext, request, std::move(respond));
        return;
    }
    // The program's own files; answers name the origin of the page that asked. Only the URI counts: the body is
    // never read (see bridge::BodyReader).
    respond(serveAsset(request, m_origin, m_security, config::embeddedAssets()));
}

void WebView::onLoadChanged(WebKitLoadEvent event)
{
    if (m_close.isClosing()) {
        const bool isBlank = currentUrl(m_view.get()) == "about:blank";
        if (event == WEBKIT_LOAD_STARTED && isBlank)
            onCloseEvent(PageClose::Event::LeaveStarted);
        else if (event == WEBKIT_LOAD_COMMITTED && isBlank)
            onCloseEvent(PageClose::Event::LeaveCommitted);
        return;
    }
    if (event == WEBKIT_LOAD_COMMITTED && !m_didCommit) {
        m_didCommit = true;
        for (const std::string& script : std::exchange(m_deferredScripts, {}))
            runScript(m_view.get(), script);
    }
}

gboolean WebView::onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    // Responses and new-window actions keep the engine's default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || m_navigationCheck(uri))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The engine does nothing with the back and forward buttons; pages expect them to work as in a browser.
gboolean WebView::onButton(GdkEventButton* event)
{
    if (event->button != 8 && event->button != 9)
        return FALSE;
    // Double and triple presses follow a plain press that was already dispatched.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
        return TRUE;
    const bool isPress = event->type == GDK_BUTTON_PRESS;
    if (isPress)
        m_heldButtons |= domButtonsBit(event->button);
    else
        m_heldButtons &= ~domButtonsBit(event->button);
    ExtraButtonEvent dom;
    dom.type = isPress ? ExtraButtonEvent::Type::Down : ExtraButtonEvent::Type::Up;
    dom.gtkButton = event->button;
    dom.x = event->x;
    dom.y = event->y;
    dom.heldButtons = m_heldButtons;
    dom.primary = event->state & GDK_BUTTON1_MASK;
    dom.secondary = event->state & GDK_BUTTON3_MASK;
    dom.middle = event->state & GDK_BUTTON2_MASK;
    dom.ctrl = event->state & GDK_CONTROL_MASK;
    dom.meta = event->state & GDK_SUPER_MASK;
    dom.shift = event->state & GDK_SHIFT_MASK;
    dom.alt = event->state & GDK_MOD1_MASK;
    evaluateScript(extraButtonScript(dom));
    return TRUE;
}

void WebView::onScriptMessage(WebKitJavascriptResult* result)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    GCharPtr text(value ? jsc_value_to_string(value) : nullptr);
    m_ipc->handleMessage(m_invokeContext, text ? text.get() : "", currentUrl(m_view.get()), scriptSink());
}

// Leaving the page for an empty one runs its beforeunload handlers (with the engine's question when the page asks to
// stay) and then, once the page agreed, its pagehide and unload handlers, whose requests the engine sends on. The
// engine's own try-close runs the first but not the others; a navigation after it would ask the page twice.
void WebView::close()
{
    onCloseEvent(PageClose::Event::Requested);
}

void WebView::onCloseEvent(PageClose::Event event)
{
    const PageClose::Step step = m_close.handle(event);
    WebKitSettings* settings = webkit_web_view_get_settings(m_view.get());
    if (step.leavePage) {
        // A page kept in the page cache gets no unload event.
        webkit_settings_set_enable_page_cache(settings, FALSE);
        webkit_web_view_load_uri(m_view.get(), "about:blank");
    }
    if (step.stopLimit && m_closeLimit)
        g_source_remove(std::exchange(m_closeLimit, 0));
    if (step.startLimit) {
        m_closeLimit = g_timeout_add(
            kPageCloseLimitMs, +[](gpointer self) noexcept -> gboolean {
                auto* view = static_cast<WebView*>(self);
                view->m_closeLimit = 0;
                view->onCloseEvent(PageClose::Event::LimitReached);
                return G_SOURCE_REMOVE;
            },
            this);
    }
    if (step.askPage) {
        // The page runs nothing while the engine waits for the cashier's answer: the answer to this comes after it.
        struct Question {
            std::weak_ptr<WebView*> view;
            unsigned number;
        };
        webkit_web_view_evaluate_javascript(
            m_view.get(), "0", 1, nullptr, nullptr, nullptr,
            +[](GObject*, GAsyncResult*, gpointer data) noexcept {
                std::unique_ptr<Question> question(static_cast<Question*>(data));
                if (auto view = question->view.lock(); view && (*view)->m_closeQuestion == question->number)
                    (*view)->onCloseEvent(PageClose::Event::PageAnswered);
            },
            std::make_unique<Question>(Question { m_self, ++m_closeQuestion }).release());
    }
    if (step.hideWindow)
        m_window.onPageLeaving(*this);
    if (step.reopen)
        webkit_settings_set_enable_page_cache(settings, TRUE);
    if (step.closed)
        m_window.onPageClosed(*this);
}

// A hung web process outlives its connection to the program by the engine's own watchdog (ten seconds more, spinning
// all along); the till's next start should not meet it.
void WebView::endIfHung()
{
    if (m_close.hasHung())
        webkit_web_view_terminate_web_process(m_view.get());
}

gboolean WebView::onScriptDialog(WebKitScriptDialog* dialog)
{
    if (m_close.isClosing() && webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        onCloseEvent(PageClose::Event::ConfirmationShown);
    // The engine's own question, in the cashier's language.
    return FALSE;
}

// window.close() from the page removes the view only; the window stays until the user closes it. A till keeps its
// page: an empty till would have to be closed and started again.
void WebView::onClose()
{
    if (m_isLocked)
        return;
    m_isClosed = true;
    gtk_widget_destroy(GTK_WIDGET(m_view.get()));
    m_window.dropWebView(*this);
}

// The page's web process ended: a page on its way out is gone (its recovery is Recovery's, which stands down once
// the page is closing).
void WebView::onWebProcessTerminated(WebKitWebProcessTerminationReason reason)
{
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && m_close.isClosing())
        onCloseEvent(PageClose::Event::PageGone);
}

gboolean WebView::onContextMenu(WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit)
{
    // A long press of a finger is a touch till's way to hold a button, not to ask for a menu.
    if (m_touch && TouchInput::isTouchEvent(event))
        return TRUE;
    GList* items = webkit_context_menu_get_items(menu);
    std::vector<WebKitContextMenuItem*> all;
    std::vector<std::optional<MenuAction>> actions;
    for (GList* item = items; item; item = item->next) {
        all.push_back(WEBKIT_CONTEXT_MENU_ITEM(item->data));
        actions.push_back(menuAction(all.back()));
    }
    const std::vector<MenuChoice> plan = planMenu(actions, m_isLocked ? MenuMode::Till : MenuMode::Normal);
    // From the end, so that the places of the items still to be seen stay as they were.
    for (std::size_t i = all.size(); i-- > 0;) {
        if (plan[i] == MenuChoice::Keep)
            continue;
        if (plan[i] == MenuChoice::SaveIntoDownloads) {
            if (const char* uri = addressToSave(*actions[i], hit); uri && *uri)
                webkit_context_menu_insert(menu, savingItem(all[i], uri, m_self), int(i));
        }
        webkit_context_menu_remove(menu, all[i]);
    }
    // Nothing left: no menu at all rather than an empty one.
    return webkit_context_menu_get_n_items(menu) == 0;
}

void WebView::onDragDataReceived(GtkSelectionData* selection, int x, int y)
{
    GStrvPtr uris(gtk_selection_data_get_uris(selection));
    if (!uris || m_isDragging)
        return;
    m_dragPaths.clear();
    for (gchar** uri = uris.get(); *uri; ++uri) {
        GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
        m_dragPaths.emplace_back(path ? path.get() : *uri);
    }
    m_isDragging = true;
    m_window.raise(WindowEvent::dragDrop(WindowEvent::DragKind::Enter, x, y, m_dragPaths));
}

void WebView::onDragMotion(int x, int y)
{
    if (m_isDragging)
        m_window.raise(WindowEvent::dragDrop(WindowEvent::DragKind::Over, x, y));
}

gboolean WebView::onDragDrop(GdkDragContext* context, int x, int y, guint time)
{
    m_window.raise(WindowEvent::dragDrop(WindowEvent::DragKind::Drop, x, y, m_dragPaths));
    gtk_drag_finish(context, TRUE, FALSE, time);
    // Handled here: the engine must not open the dropped files itself.
    return TRUE;
}

// GTK sends "drag-leave" right before "drag-drop"; reporting the leave later lets the drop still be seen as one.
void WebView::onDragLeave()
{
    runOnMainThread([self = std::weak_ptr<WebView*>(m_self)] {
        auto view = self.lock();
        if (!view)
            return;
        WebView& target = **view;
        target.m_isDragging = false;
        target.m_dragPaths.clear();
        target.m_window.raise(WindowEvent::dragDrop(WindowEvent::DragKind::Leave));
    },
        kDragLeavePriority);
}

void WebView::connectSignals(bool isDragDropEnabled)
{
    WebKitWebView* view = m_view.get();
    gtk_widget_add_events(GTK_WIDGET(view), GDK_BUTTON_PRESS_MASK | GDK_BUTTON1_MOTION_MASK);
    // A view without the bridge runs no script of ours (the extra buttons' events are made by one), and its page
    // cannot close it: the window would stay empty.
    if (hasBridge()) {
        g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) noexcept {
            static_cast<WebView*>(self)->onClose();
        }),
            this);
        auto onButton = +[](GtkWidget*, GdkEventButton* event, gpointer self) noexcept -> gboolean {
            return static_cast<WebView*>(self)->onButton(event);
        };
        g_signal_connect(view, "button-press-event", G_CALLBACK(onButton), this);
        g_signal_connect(view, "button-release-event", G_CALLBACK(onButton), this);
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<WebView*>(self)->onLoadChanged(event);
    }),
        this);
    g_signal_connect(view, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) noexcept -> gboolean {
        return static_cast<WebView*>(self)->onScriptDialog(dialog);
    }),
        this);
    g_signal_connect(view, "resource-load-started", G_CALLBACK(+[](WebKitWebView*, WebKitWebResource*, WebKitURIRequest*, gpointer self) noexcept {
        static_cast<WebView*>(self)->m_close.noteRequest();
    }),
        this);
    g_signal_connect(view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) noexcept -> gboolean {
            auto* view = static_cast<WebView*>(self);
            if (view->m_close.isClosing())
                view->onCloseEvent(PageClose::Event::LeaveFailed);
            return FALSE;
        }),
        this);
    g_signal_connect(view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) noexcept {
            static_cast<WebView*>(self)->onWebProcessTerminated(reason);
        }),
        this);
    if (m_navigationCheck) {
        g_signal_connect(view, "decide-policy",
            G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) noexcept -> gboolean {
                return static_cast<WebView*>(self)->onDecidePolicy(decision, type);
            }),
            this);
    }
    // No "create" handler: window.open and links to new windows open nothing.

    if (m_isLocked) {
        // The page's Fullscreen API stays inside the window: the engine would otherwise take the window out of full
        // screen when the page leaves it (Escape does that).
        auto handled = +[](WebKitWebView*, gpointer) noexcept -> gboolean { return TRUE; };
        g_signal_connect(view, "enter-fullscreen", G_CALLBACK(handled), this);
        g_signal_connect(view, "leave-fullscreen", G_CALLBACK(handled), this);
    }
    g_signal_connect(view, "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit, gpointer self) noexcept -> gboolean {
            return static_cast<WebView*>(self)->onContextMenu(menu, event, hit);
        }),
        this);

    if (!hasBridge())
        return;
    g_signal_connect(m_contentManager.get(), "script-message-received::ipc",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) noexcept {
            static_cast<WebView*>(self)->onScriptMessage(result);
        }),
        this);
    webkit_user_content_manager_register_script_message_handler(m_contentManager.get(), "ipc");

    if (!isDragDropEnabled)
        return;
    g_signal_connect(view, "drag-data-received",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* selection, guint, guint, gpointer self) noexcept {
            static_cast<WebView*>(self)->onDragDataReceived(selection, x, y);
        }),
        this);
    g_signal_connect(view, "drag-motion",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self) noexcept -> gboolean {
            static_cast<WebView*>(self)->onDragMotion(x, y);
            return FALSE;
        }),
        this);
    g_signal_connect(view, "drag-drop",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer self) noexcept -> gboolean {
            return static_cast<WebView*>(self)->onDragDrop(context, x, y, time);
        }),
        this);
    g_signal_connect(view, "drag-leave", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, gpointer self) noexcept {
        static_cast<WebView*>(self)->onDragLeave();
    }),
        this);
}

} // namespace shell

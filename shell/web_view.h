#pragma once
// One WebKitGTK web view inside its window: context, settings, scripts, schemes and policies.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "bridge/dispatch.h"
#include "bridge/ipc_handler.h"
#include "bridge/page_scripts.h"
#include "bridge/scheme.h"
#include "config/app_config.h"
#include "shell/core/gref.h"
#include "shell/core/page_close.h"
#include "shell/core/script_queue.h"
#include "shell/core/till_settings.h"
#include "shell/web_context.h"

namespace shell {

class DiagnosticsKey;
class GraphicsWatch;
class NoticeBar;
class Recovery;
class Printing;
class ViewHost;
class ZoomKeys;
class TouchInput;
class HiddenCursor;

/// What the program gives a view besides its window's definition.
struct WebViewSetup {
    std::string identifier;                  // the program's identifier: names the default data directory
    std::vector<bridge::PageScript> scripts; // the bridge scripts, injected after the transport script
    /// The invoke protocol's two entry points. None: a view with no bridge at all: no script of ours, no
    /// script message handler, every request to the program's schemes failed, and no print dialog.
    const bridge::IpcHandler* ipc;
    const config::SecuritySettings& security; // the extra headers of the program's own files
    /// Consulted for every navigation action; false refuses it. Absent: the engine decides.
    std::function<bool(const std::string& url)> navigationCheck;
    TillSettings till; // the installer's settings for a till
    /// The web processes' memory limit in MiB, when not the default (half the machine, at most 2 GiB).
    std::optional<std::uint32_t> webMemoryLimitMiB;
};

/// Owned by its window; main thread only, except scriptSink(). The invoke context (window and web view label) is
/// bound when the view is built and goes with every request the view sends.
class WebView {
public:
    using Setup = WebViewSetup;

    /// Builds the view, puts it into the window's content box and starts loading.
    WebView(ViewHost&, const config::WindowConfig&, Setup);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    const bridge::InvokeContext& invokeContext() const { return m_invokeContext; }
    const std::string& label() const { return m_invokeContext.webviewLabel; }
    WebKitWebView* webkitView() const { return m_view.get(); }
    /// Whether the view's page has the bridge; one without is answered by none of the program's schemes.
    bool hasBridge() const { return m_ipc != nullptr; }

    /// Runs script in the top frame, fire-and-forget; queued until the first commit, dropped once the page closed
    /// the view.
    void evaluateScript(std::string script);
    /// Scripts for this view from any thread, run in call order and dropped once the view is gone. The first one of a
    /// main-loop turn made on the main thread with none waiting runs at once; the others are queued, and those queued
    /// while the main thread is busy run as one evaluation, in that order.
    bridge::ScriptSink scriptSink() const;

    /// Starts closing the page: it is asked first and left, so that its unload handlers run; the window hears when
    /// the view may go (ViewHost::onPageClosed), or nothing when the cashier keeps the page.
    void close();
    /// Whether the page started requests while it closed.
    bool hasSentCloseRequests() const { return m_close.hasSentRequests(); }
    bool isClosed() const { return m_close.state() == PageClose::State::Closed; }
    /// Ends the web process of a page that hung while it closed, which would not end by itself. Main thread.
    void endIfHung();
    bool hasAgreedToClose() const { return m_close.state() == PageClose::State::Leaving || isClosed(); }

    /// Saves the address into the download directory by the download rules, and says in the bar where it went.
    void saveIntoDownloads(const std::string& uri);

    /// Watches the view's first web processes for deaths before their first frame (safe graphics, the main view's).
    void watchGraphics();

private:
    /// A request to one of the program's schemes sent by this view; the responder may be called from any thread.
    void handleSchemeRequest(std::string_view scheme, const bridge::SchemeRequest&, bridge::SchemeResponder);
    void connectSignals(bool isDragDropEnabled);
    void onLoadChanged(WebKitLoadEvent);
    gboolean onDecidePolicy(WebKitPolicyDecision*, WebKitPolicyDecisionType);
    gboolean onButton(GdkEventButton*);
    void onScriptMessage(WebKitJavascriptResult*);
    void onClose();
    void onCloseEvent(PageClose::Event);
    gboolean onScriptDialog(WebKitScriptDialog*);
    gboolean onContextMenu(WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*);
    void onWebProcessTerminated(WebKitWebProcessTerminationReason);
    void onDragDataReceived(GtkSelectionData*, int x, int y);
    void onDragMotion(int x, int y);
    gboolean onDragDrop(GdkDragContext*, int x, int y, guint time);
    void onDragLeave();

    ViewHost& m_window;
    const bridge::InvokeContext m_invokeContext;
    const std::string m_origin;      // the window origin of the configured URL, for the answers of the program's own files
    const bridge::IpcHandler* m_ipc; // none: no bridge
    const config::SecuritySettings& m_security;
    std::function<bool(const std::string&)> m_navigationCheck;
    const bool m_isLocked; // a till: full screen, closed only through its own question
    std::shared_ptr<WebContext> m_context;
    GRef<WebKitUserContentManager> m_contentManager;
    GRef<WebKitWebView> m_view;
    std::unique_ptr<Printing> m_printing; // gone before the view
    std::unique_ptr<NoticeBar> m_notices;
    std::unique_ptr<ZoomKeys> m_zoomKeys; // likewise
    std::unique_ptr<TouchInput> m_touch;
    std::unique_ptr<HiddenCursor> m_hiddenCursor;
    // Tasks queued to the main thread find the view through this; it goes with the view.
    std::shared_ptr<WebView*> m_self = std::make_shared<WebView*>(this);
    // The sinks' scripts on their way to the main thread; it outlives the view while a sink does.
    std::shared_ptr<ScriptQueue> m_queuedScripts = std::make_shared<ScriptQueue>();
    std::vector<std::string> m_deferredScripts;
    bool m_didCommit = false;
    bool m_isClosed = false;
    PageClose m_close;
    guint m_closeLimit = 0;
    unsigned m_closeQuestion = 0; // numbers the questions asked of a page while its confirmation may be up
    unsigned m_heldButtons = 0;
    bool m_isDragging = false;
    std::vector<std::string> m_dragPaths;
    // The page kept on screen: crashes, hangs and loads that go nowhere; destroyed before the view it watches.
    std::unique_ptr<Recovery> m_recovery;
    std::unique_ptr<DiagnosticsKey> m_diagnosticsKey;
    std::unique_ptr<GraphicsWatch> m_graphicsWatch;
};

} // namespace shell

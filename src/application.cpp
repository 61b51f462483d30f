#include "src/application.h"

#include "bridge/channel_plugin.h"
#include "bridge/core_plugins.h"
#include "bridge/invoke_key.h"
#include "bridge/page_scripts.h"
#include "config/default_icon.h"
#include "shell/asset_scheme.h"
#include "shell/main_loop.h"
#include "shell/web_origin.h"
#include "shell/task_runtime.h"
#include "shell/web_context.h"
#include "shell/web_view.h"
#include "shell/webview_host.h"
#include "src/app_state.h"
#include "src/process.h"
#include "src/startup_trace.h"

#include <pthread.h>

namespace app {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

struct BuiltContext {
    config::AppConfig config;
    std::unique_ptr<config::PermissionAuthority> authority;
};

// The configuration record and the manifest are built on a thread with a large stack, away from the main thread's.
BuiltContext buildContextOnThread()
{
    BuiltContext built;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextThreadStack);
    pthread_t thread;
    auto body = +[](void* data) -> void* {
        // The kernel keeps 15 characters of a thread name: "generated quarn context creation" is cut there.
        pthread_setname_np(pthread_self(), "generated quarn");
        auto* out = static_cast<BuiltContext*>(data);
        out->config = config::buildAppConfig();
        out->authority = config::buildPermissionAuthority(out->config);
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, &built) != 0)
        fatal("unable to create thread with 8MiB stack");
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    return built;
}

GdkPixbuf* defaultIconPixbuf()
{
    const auto& pixels = config::defaultIcon();
    GBytes* bytes = g_bytes_new_static(pixels.data(), pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, config::kDefaultIconSize,
        config::kDefaultIconSize, config::kDefaultIconSize * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

shell::WebviewAttributes webviewAttributes(const AppState& state, const config::WindowConfig& window)
{
    shell::WebviewAttributes attributes;
    attributes.label = window.label;
    attributes.url = window.url;
    attributes.userAgent = window.userAgent;
    attributes.dataDirectory = window.dataDirectory;
    attributes.incognito = window.incognito;
    attributes.transparent = window.transparent;
    attributes.backgroundColor = window.backgroundColor;
    attributes.javascriptDisabled = window.javascriptDisabled;
    attributes.dragDropEnabled = window.dragDropEnabled;
    attributes.proxyUrl = window.proxyUrl;
    attributes.zoomHotkeysEnabled = window.zoomHotkeysEnabled;
    attributes.visible = window.visible;
    attributes.focused = window.focus;
    attributes.initializationScripts = bridge::pageScripts(state.config, window, state.ipcScript, window.label, window.label, state.plugins);
#if BRENVO_BENCH_NO_BRIDGE_SCRIPTS
    // Benchmark variant only: measures what the injected scripts cost a page load.
    attributes.initializationScripts.clear();
#endif
    // The program's own files; answers name the origin of the page that asked.
    attributes.schemes.push_back({ "quarn",
        [origin = shell::windowOrigin(window.url.value), &state](std::uint64_t, bridge::SchemeRequest request, bridge::SchemeResponder respond) {
            respond(shell::serveAsset(request, origin, state.config.security, config::embeddedAssets()));
        } });
    // The invoke protocol's two entry points, both bound to this web view's label.
    attributes.schemes.push_back({ "ipc",
        [&state, label = window.label](std::uint64_t, bridge::SchemeRequest request, bridge::SchemeResponder respond) {
            state.ipc->handleSchemeRequest(label, request, std::move(respond));
        } });
    attributes.onIpcMessage = [&state, label = window.label](std::string message, std::string pageUrl) {
        state.ipc->handleMessage(label, message, std::move(pageUrl));
    };
    // No plugin refuses a navigation.
    attributes.navigationCheck = [](const std::string&) { return true; };
    return attributes;
}

} // namespace

int run(int argc, char** argv)
{
    startup_trace::mark("main");

    // 1. Process preparation. Whether web content can be sandboxed is found out meanwhile.
    prepareProcess();
    shell::startSandboxProbe();

    // 2. The invoke key: new on every launch, never stored.
    auto invokeKey = bridge::makeInvokeKey();
    if (!invokeKey)
        fatal("erro ao iniciar o Brenvo: the operating system's random source failed");

    // 3. The IPC script carries the key.
    std::string ipcScript = bridge::fillIpcScript(*invokeKey);

    // 4. Configuration record and permission manifest.
    BuiltContext context = buildContextOnThread();
    startup_trace::mark("config-built");

    // 5. GTK and the main loop.
    if (auto error = shell::MainLoop::initialize(&argc, &argv))
        fatal("Failed to initialize gtk backend!: " + *error);
    startup_trace::mark("gtk-ready");
    GdkPixbuf* icon = defaultIconPixbuf();
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);

    // 6. Application state.
    auto state = std::make_shared<AppState>();
    state->config = std::move(context.config);
    state->package = config::packageInfo();
    state->authority = std::move(context.authority);
    state->invokeKey = std::move(*invokeKey);
    state->ipcScript = std::move(ipcScript);

    // 7, 8. Core plugins, then the channel plugin.
    bridge::registerCorePlugins(state->plugins);
    state->channels = std::make_shared<bridge::ChannelDataCache>();
    state->plugins.add(std::make_unique<bridge::ChannelPlugin>(state->channels));

    // 9. Initialise them in order.
    if (auto error = state->plugins.initializeAll(state->config.plugins))
        fatal("erro ao iniciar o Brenvo: " + error->message());

    state->runtime = std::make_unique<shell::ThreadPoolRuntime>();
    state->host = std::make_unique<shell::WebviewHost>();
    state->dispatcher = std::make_unique<bridge::Dispatcher>(bridge::DispatcherSetup {
        .invokeKey = state->invokeKey,
        .authorize = bridge::authorizerFor(*state->authority),
        .classifyOrigin = bridge::originClassifierFor(state->config, { "quarn", "ipc" }),
        .plugins = &state->plugins,
        .runtime = state->runtime.get(),
        .log = {},
        .appHandler = {},
    });
    state->ipc = std::make_unique<bridge::IpcHandler>(*state->dispatcher, state->channels, *state->host);

    // Window events reach only the pages that listen for them.
    shell::MainLoop loop([state](const bridge::EmittedEvent& event) {
        if (!event.scope.label.empty())
            state->plugins.broadcast({ bridge::RunEvent::Kind::WindowEvent, event.scope.label });
        state->listeners.deliver(event, [&](const std::string& webviewLabel, std::string script) {
            state->host->evaluateScript(webviewLabel, script);
        });
    });
    // This program never keeps running without a window; the plugins are told all the same.
    loop.preventExit = [state] {
        state->plugins.broadcast({ bridge::RunEvent::Kind::ExitRequested, {} });
        return false;
    };
    loop.hasWindowListener = [state](const std::string& windowLabel, const std::string& event) {
        return state->listeners.hasListener(event, { bridge::EventScope::Kind::WindowTarget, windowLabel });
    };

    // 10. The loop; the configured windows are built at its ready event.
    int status = loop.run([state](shell::MainLoop& loop) {
        state->plugins.broadcast({ bridge::RunEvent::Kind::Ready, {} });
        for (const config::WindowConfig& definition : state->config.windows) {
            if (!definition.create)
                continue;
            shell::Window& window = loop.createWindow(definition);
            startup_trace::mark("window-shown");
            shell::createWebview(window, webviewAttributes(*state, definition), state->config.identifier);
            startup_trace::mark("webview-created");
            startup_trace::watchWebview(window.contentBox());
            window.webviewLabels().push_back(definition.label);
            loop.emit({ "quarn://webview-created", { { "label", definition.label } }, { bridge::EventScope::Kind::All, {} } });
            state->plugins.broadcast({ bridge::RunEvent::Kind::WebviewEvent, definition.label });
        }
    });
    state->plugins.broadcast({ bridge::RunEvent::Kind::Exit, {} });
    return status;
}

} // namespace app

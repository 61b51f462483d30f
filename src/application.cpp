#include "src/application.h"

#include "bridge/channel_plugin.h"
#include "bridge/core_plugins.h"
#include "bridge/invoke_key.h"
#include "bridge/page_scripts.h"
#include "shell/core/data_directory.h"
#include "shell/core/log.h"
#include "shell/core/sandbox_probe.h"
#include "shell/customer_display.h"
#include "shell/diagnostics.h"
#include "shell/graphics_watch.h"
#include "shell/main_loop.h"
#include "shell/single_instance.h"
#include "shell/thread_pool_runtime.h"
#include "shell/web_view.h"
#include "src/app_state.h"
#include "src/process.h"

#include "base/fatal.h"
#include "src/startup_trace.h"

#include <cstdio>

#include <pthread.h>

#if BRENVO_TEST_HOOKS
#include "test_hooks.h"
#endif

namespace app {

namespace {

constexpr std::size_t kContextThreadStack = std::size_t(8) * 1024 * 1024;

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
    auto body = +[](void* data) noexcept -> void* {
        // The kernel keeps 15 characters of a thread name: "generated quarn context creation" is cut there.
        pthread_setname_np(pthread_self(), "generated quarn");
        auto* out = static_cast<BuiltContext*>(data);
        out->config = config::buildAppConfig();
        out->authority = config::buildPermissionAuthority(out->config);
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, &built) != 0)
        base::fatal("unable to create thread with 8MiB stack");
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    return built;
}

shell::WebView::Setup webViewSetup(const AppState& state, const std::string& windowLabel, const config::WindowConfig& definition)
{
    shell::WebView::Setup setup {
        .identifier = state.config.identifier,
        .scripts = bridge::pageScripts(state.config, definition, state.ipcScript, windowLabel, definition.label, state.plugins),
        .ipc = state.ipc.get(),
        .security = state.config.security,
        // No plugin refuses a navigation: the engine decides, with no handler of ours in the way.
        .navigationCheck = {},
        .till = state.till,
        .webMemoryLimitMiB = {},
    };
#if BRENVO_BENCH_NO_BRIDGE_SCRIPTS
    // Benchmark variant only: measures what the injected scripts cost a page load.
    setup.scripts.clear();
#endif
#if BRENVO_TEST_HOOKS
    test_hooks::adjustSetup(setup);
#endif
    return setup;
}

// The data directory that the main window's view names, if any (none: the default store).
std::optional<std::string> mainDataDirectory(const config::AppConfig& config)
{
    for (const config::WindowConfig& definition : config.windows) {
        if (definition.label == "main")
            return definition.dataDirectory;
    }
    return std::nullopt;
}

// The installer's settings, with one line on standard error for each thing wrong in them.
shell::TillSettings loadSettings(const std::string& identifier)
{
    std::vector<shell::SettingsProblem> problems;
    shell::TillSettings settings = shell::loadTillSettings(shell::tillSettingsPaths(identifier), problems);
    for (const shell::SettingsProblem& problem : problems)
        std::fprintf(stderr, "%s\n", shell::describe(problem).c_str());
    return settings;
}

} // namespace

int run(int argc, char** argv)
{
    startup_trace::mark("main");

    // Whether web content can be sandboxed is found out while the program starts.
    prepareProcess();
    shell::startLog(config::kIdentifier);
    // Before anything starts a thread or the engine: the choice may set the engine's variable.
    const shell::GraphicsChoice& graphics = shell::startGraphics(argc, argv, config::kIdentifier);
    shell::startSandboxProbe();

    // The invoke key: new on every launch, never stored.
    auto invokeKey = bridge::makeInvokeKey();
    if (!invokeKey)
        base::fatal("erro ao iniciar o Brenvo: the operating system's random source failed");

    // The IPC script carries the key.
    std::string ipcScript = bridge::fillIpcScript(*invokeKey);

    // The configuration record and the permission manifest.
    BuiltContext context = buildContextOnThread();
#if BRENVO_TEST_HOOKS
    test_hooks::adjustConfig(context.config);
#endif
    startup_trace::mark("config-built");
    shell::TillSettings till = loadSettings(context.config.identifier);

    // One program per data store: a second start shows the first one's window and ends.
    std::unique_ptr<shell::SingleInstance> instance;
    if (std::optional<std::string> dataDirectory = shell::resolveDataDirectory(mainDataDirectory(context.config), context.config.identifier)) {
        instance = shell::SingleInstance::claim(*dataDirectory, context.config.identifier);
        if (!instance)
            return 0;
    }

    // GTK and the main loop.
    if (auto error = shell::MainLoop::initialize(&argc, &argv))
        base::fatal("Failed to initialize gtk backend!: " + *error);
    startup_trace::mark("gtk-ready");
    shell::logStart(graphics.description);

    // The application state.
    auto state = std::make_shared<AppState>();
    state->config = std::move(context.config);
    state->package = config::packageInfo();
    state->till = std::move(till);
    state->authority = std::move(context.authority);
    state->invokeKey = std::move(*invokeKey);
    state->ipcScript = std::move(ipcScript);

    // The core plugins, then the channel plugin.
    bridge::registerCorePlugins(state->plugins);
    state->channels = std::make_shared<bridge::ChannelDataCache>();
    state->plugins.add(std::make_unique<bridge::ChannelPlugin>(state->channels));

    // Initialised in order.
    if (auto error = state->plugins.initializeAll(state->config.plugins))
        base::fatal("erro ao iniciar o Brenvo: " + error->message());

    state->runtime = std::make_unique<shell::ThreadPoolRuntime>();
    state->dispatcher = std::make_unique<bridge::Dispatcher>(bridge::DispatcherSetup {
        .invokeKey = state->invokeKey,
        .authorize = bridge::authorizerFor(*state->authority),
        .classifyOrigin = bridge::originClassifierFor(state->config),
        .plugins = &state->plugins,
        .runtime = state->runtime.get(),
        .log = {},
        .appHandler = {},
    });
    state->ipc = std::make_unique<bridge::IpcHandler>(*state->dispatcher, state->channels);

    // Window events reach only the pages that listen for them.
    shell::MainLoop loop;
    loop.onEvent = [state, &loop](const bridge::EmittedEvent& event) {
        if (!event.scope.label.empty())
            state->plugins.broadcast({ bridge::RunEvent::Kind::WindowEvent, event.scope.label });
        state->listeners.deliver(event, [&](const std::string& webviewLabel, std::string script) {
            if (shell::WebView* view = loop.findWebView(webviewLabel))
                view->evaluateScript(std::move(script));
        });
    };
    // This program never keeps running without a window; the plugins are told all the same.
    loop.preventExit = [state] {
        state->plugins.broadcast({ bridge::RunEvent::Kind::ExitRequested, {} });
        return false;
    };
    loop.hasWindowListener = [state](const std::string& windowLabel, const std::string& event) {
        return state->listeners.hasListener(event, { bridge::EventScope::Kind::WindowTarget, windowLabel });
    };

    if (instance)
        instance->listen([&loop](const std::string& token) { loop.presentWindow("main", token); });

    // The customer's screen, when the installer set one up; it goes with the main window.
    std::unique_ptr<shell::CustomerDisplay> customerDisplay;

    // The loop; the configured windows are built at its ready event.
    int status = loop.run([state, &customerDisplay](shell::MainLoop& loop) {
        state->plugins.broadcast({ bridge::RunEvent::Kind::Ready, {} });
        for (const config::WindowConfig& definition : state->config.windows) {
            if (!definition.create)
                continue;
            // The view is built and starts loading before its window is shown.
            loop.createWindow(definition, [&](shell::Window& window) {
                if (state->till.fullscreen)
                    window.lockFullscreen(state->till.monitor);
                if (state->till.keepsScreenOn())
                    window.keepScreenOn();
                shell::WebView& view = window.createWebView(definition, webViewSetup(*state, window.label(), definition));
                view.watchGraphics();
#if BRENVO_TEST_HOOKS
                test_hooks::attach(view);
#endif
                startup_trace::mark("webview-created");
                startup_trace::watchWebview(view);
                loop.emit({ "quarn://webview-created", { { "label", definition.label } }, { bridge::EventScope::Kind::All, {} } });
                state->plugins.broadcast({ bridge::RunEvent::Kind::WebviewEvent, definition.label });
                // Shown before the main window, so that a compositor that focuses each new window leaves the
                // keyboard with the till's.
                if (state->till.customerDisplay && !customerDisplay) {
                    customerDisplay = std::make_unique<shell::CustomerDisplay>(window,
                        shell::CustomerDisplay::Setup {
                            .url = *state->till.customerDisplay,
                            .monitor = state->till.customerDisplayMonitor,
                            .mainMonitor = state->till.fullscreen ? state->till.monitor : std::nullopt,
                            .mainDefinition = definition,
                            .identifier = state->config.identifier,
                            .security = state->config.security,
                        });
                }
            });
            startup_trace::mark("window-shown");
        }
    });
    state->plugins.broadcast({ bridge::RunEvent::Kind::Exit, {} });
    return status;
}

} // namespace app

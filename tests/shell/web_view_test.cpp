// The shell's web views with the real engine under a virtual display: two views in one window on one data
// directory (so on one shared web context), each sending a request to the "ipc" scheme, and a page that closes
// its own view. A local server stands for the hosted app; the permission check records who asked.
#include "bridge/dispatch.h"
#include "bridge/ipc_handler.h"
#include "config/app_config.h"
#include "shell/core/main_thread.h"
#include "shell/main_loop.h"
#include "shell/web_view.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr int kTimeoutSeconds = 60;

// The hosted app: one blank page on a free port.
class PageServer {
public:
    PageServer()
        : m_server(shell::GRef<SoupServer>::adopt(soup_server_new(nullptr, nullptr)))
    {
        soup_server_add_handler(
            m_server.get(), "/", +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
                soup_server_message_set_status(message, 200, nullptr);
                soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, "<p>page</p>", 11);
            },
            nullptr, nullptr);
        soup_server_listen_local(m_server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
        GSList* uris = soup_server_get_uris(m_server.get());
        shell::GCharPtr uri(g_uri_to_string(static_cast<GUri*>(uris->data)));
        m_url = uri.get();
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    const std::string& url() const { return m_url; }

private:
    shell::GRef<SoupServer> m_server;
    std::string m_url;
};

// A fetch to the "ipc" scheme as the transport script would send it, with the right key.
bridge::PageScript invokeScript(std::string_view command)
{
    return { "fetch('ipc://localhost/" + std::string(command) + "', { method: 'POST', body: '{}', headers: { 'Content-Type': "
                                                                "'application/json', 'Quarn-Invoke-Key': '"
            + std::string(kKey) + "', 'Quarn-Callback': '1', 'Quarn-Error': '2' } });",
        true };
}

struct Checked {
    std::string command, window, webview;
    bool operator==(const Checked&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Checked& c) { return out << c.command << " from " << c.window << "/" << c.webview; }
};

// Admitted commands that never answer: "drop" lets go of its resolver at once, "drop_later" on a thread of its own a
// little later, as a command would whose worker gives up.
class SilentPlugin : public bridge::Plugin {
public:
    ~SilentPlugin() override
    {
        for (std::thread& thread : m_threads)
            thread.join();
    }
    std::string_view name() const override { return "silent"; }
    bool invoke(std::string_view command, const bridge::InvokeRequest&, bridge::InvokeResolver& resolve) override
    {
        if (command == "drop_later") {
            m_threads.emplace_back([resolve = std::move(resolve)]() mutable {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                resolve = nullptr;
            });
        }
        return command == "drop" || command == "drop_later";
    }

private:
    std::vector<std::thread> m_threads;
};

class WebViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dataDirectory = shell::GCharPtr(g_dir_make_tmp("brenvo-shell-XXXXXX", nullptr)).get();
        bridge::DispatcherSetup setup;
        setup.invokeKey = std::string(kKey);
        setup.authorize = [this](std::string_view command, std::string_view window, std::string_view webview, const config::Origin&) {
            if (command.starts_with("plugin:silent|"))
                return std::optional<std::string>();
            checked.push_back({ std::string(command), std::string(window), std::string(webview) });
            if (onChecked)
                onChecked();
            return std::optional<std::string>("refused");
        };
        m_plugins.add(std::make_unique<SilentPlugin>());
        setup.plugins = &m_plugins;
        m_dispatcher = std::make_unique<bridge::Dispatcher>(std::move(setup));
        m_ipc = std::make_unique<bridge::IpcHandler>(*m_dispatcher, std::make_shared<bridge::ChannelDataCache>());
    }

    config::WindowConfig definition(std::string label) const
    {
        config::WindowConfig window;
        window.label = std::move(label);
        window.url = { config::WebviewUrl::Kind::External, m_server.url() };
        window.dataDirectory = m_dataDirectory;
        return window;
    }

    shell::WebView::Setup setup(std::vector<bridge::PageScript> scripts) const
    {
        return { .identifier = "com.brenvo.desktop.test", .scripts = std::move(scripts), .ipc = m_ipc.get(), .security = m_security, .navigationCheck = {}, .till = {}, .webMemoryLimitMiB = {} };
    }

    // Runs the loop until the last window is gone; fails the test if that takes too long.
    void run(std::function<void(shell::MainLoop&)> onReady)
    {
        shell::MainLoop loop;
        guint timeout = g_timeout_add_seconds(
            kTimeoutSeconds, +[](gpointer) -> gboolean {
                ADD_FAILURE() << "timed out";
                std::abort();
            },
            nullptr);
        loop.run(std::move(onReady));
        g_source_remove(timeout);
    }

    std::vector<Checked> checked;
    std::function<void()> onChecked;

private:
    PageServer m_server;
    std::string m_dataDirectory;
    config::SecuritySettings m_security;
    bridge::PluginRegistry m_plugins;
    std::unique_ptr<bridge::Dispatcher> m_dispatcher;
    std::unique_ptr<bridge::IpcHandler> m_ipc;
};

TEST_F(WebViewTest, ViewsOnOneDataDirectoryAreEachAnsweredAsThemselves)
{
    shell::Window* window = nullptr;
    onChecked = [&] {
        if (checked.size() == 2)
            window->destroyNative();
    };
    run([&](shell::MainLoop& loop) {
        window = &loop.createWindow(definition("main"));
        window->createWebView(definition("main"), setup({ invokeScript("plugin%3Awindow%7Cfirst") }));
        window->createWebView(definition("second"), setup({ invokeScript("plugin%3Awindow%7Csecond") }));
    });
    ASSERT_EQ(checked.size(), 2u);
    // In whichever order the two pages loaded, each request carries its own view's labels.
    if (checked[0].command != "plugin:window|first")
        std::swap(checked[0], checked[1]);
    EXPECT_EQ(checked[0], (Checked { "plugin:window|first", "main", "main" }));
    EXPECT_EQ(checked[1], (Checked { "plugin:window|second", "main", "second" }));
}

// A request that nobody answers any more fails at once at the network level, as a refused connection: the engine lets
// go of it instead of keeping it, and its body, for as long as the page keeps its fetch open. The page reports how its
// fetch ended through a refused command named after the outcome.
TEST_F(WebViewTest, AnAdmittedRequestThatIsNeverAnsweredFailsAsARefusedConnection)
{
    const std::string page = "const send = (command, body) => fetch('ipc://localhost/' + command, { method: 'POST', body, headers: {"
                             " 'Content-Type': 'application/json', 'Quarn-Invoke-Key': '"
        + std::string(kKey) + "', 'Quarn-Callback': '1', 'Quarn-Error': '2' } });"
                              "for (const command of ['drop', 'drop_later'])"
                              "  send('plugin%3Asilent%7C' + command, '{}').then(() => 'answered', (e) => e.name)"
                              "    .then((outcome) => send('plugin%3Areport%7C' + command + '-' + outcome, '{}'));";
    shell::Window* window = nullptr;
    onChecked = [&] {
        if (checked.size() == 2)
            window->destroyNative();
    };
    run([&](shell::MainLoop& loop) {
        window = &loop.createWindow(definition("main"));
        window->createWebView(definition("main"), setup({ { page, true } }));
    });
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0].command, "plugin:report|drop-TypeError");
    EXPECT_EQ(checked[1].command, "plugin:report|drop_later-TypeError");
}

// Set when the object it watches is finalized.
struct Finalized {
    explicit Finalized(gpointer object)
    {
        g_object_weak_ref(
            G_OBJECT(object), +[](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &isDone);
    }
    bool isDone = false;
};

TEST_F(WebViewTest, APageThatClosesItsViewLeavesTheWindowAndReleasesTheView)
{
    struct State {
        shell::Window* window = nullptr;
        std::optional<Finalized> view, context, gtkWindow;
        int ticksWithoutView = 0;
    } state;
    run([&](shell::MainLoop& loop) {
        state.window = &loop.createWindow(definition("main"));
        shell::WebView& view = state.window->createWebView(definition("main"), setup({ { "window.close();", true } }));
        state.view.emplace(view.webkitView());
        state.context.emplace(webkit_web_view_get_context(view.webkitView()));
        state.gtkWindow.emplace(state.window->gtkWindow());
        // The view is dropped once its "close" handler has returned; the window stays until it is closed.
        g_timeout_add(
            100, +[](gpointer data) -> gboolean {
                auto& state = *static_cast<State*>(data);
                if (state.window->findWebView("main"))
                    return G_SOURCE_CONTINUE;
                // The engine may hold the context a moment longer than the view (an answer still on its way in).
                if (!state.context->isDone && ++state.ticksWithoutView < 50)
                    return G_SOURCE_CONTINUE;
                EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(state.window->gtkWindow())));
                EXPECT_TRUE(state.view->isDone) << "the closed view's engine object is still alive";
                // The view was the context's only one.
                EXPECT_TRUE(state.context->isDone) << "the closed view's web context is still alive";
                state.window->destroyNative();
                return G_SOURCE_REMOVE;
            },
            &state);
    });
    EXPECT_TRUE(state.view->isDone);
    EXPECT_TRUE(state.context->isDone) << "the web context outlived its views";
    EXPECT_TRUE(state.gtkWindow->isDone) << "the window outlived the main loop";
}

} // namespace

int main(int argc, char** argv)
{
    shell::recordMainThread();
    testing::InitGoogleTest(&argc, argv);
    if (auto error = shell::MainLoop::initialize(&argc, &argv)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}

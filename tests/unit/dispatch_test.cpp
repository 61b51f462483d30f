/*
 * Follows a page's request through the bridge: bridge::IpcHandler takes it from the custom scheme
 * or from a message, and bridge::Dispatcher checks its key, then its permission, and then routes
 * it to a plugin. The answer returns as a scheme response or as a script for the page. The fixture
 * replaces threads with queues, so nothing delayed happens until a test calls runtime.runAll() for
 * asynchronous commands or page.drain() for scripts. Tests that need a plugin to be reached first
 * rebuild the fixture with an authority that admits everything.
 */
#include "bridge/dispatch.h"

#include "bridge/channel_plugin.h"
#include "bridge/ipc_handler.h"
#include "bridge/responders.h"

#include "config/app_config.h"
#include "config/permission_authority.h"

#include "script_runner.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

using bridge::InvokeRequest;
using bridge::InvokeResponse;
using nlohmann::json;

// Twenty characters; the wrong-key test builds its near misses from this length.
constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kRemote = "https://app.brenvo.com.br";
constexpr std::string_view kLocal = "quarn://localhost";

// Stands in for the window plugin: records what reaches it; "later" is one of its asynchronous commands.
class RecordingPlugin final : public bridge::Plugin {
public:
    // Takes a reference to the fixture's list, so the test can still read it after the registry
    // has taken ownership of the plugin.
    explicit RecordingPlugin(std::vector<std::string>& seen)
        : m_seen(seen)
    {
    }
    std::string_view name() const override { return "window"; }
    bool isAsynchronous(std::string_view command) const override { return command == "later"; }
    bool invoke(std::string_view command, const InvokeRequest& request, bridge::InvokeResolver& resolve) override
    {
        // Returning false without answering means the command is unknown; the dispatcher then
        // answers with "Command unknown not found". Such a command is not recorded.
        if (command == "unknown")
            return false;
        m_seen.emplace_back(command);
        // Echoes the full command text of the request, while m_seen holds only the part routed to
        // the plugin, so tests can compare both.
        resolve(InvokeResponse::okJson(json(request.command).dump()));
        resolve(InvokeResponse::okJson("\"a second answer is ignored\""));
        return true;
    }

private:
    std::vector<std::string>& m_seen;
};

// Holds posted tasks until the test runs them, which makes the moment of an asynchronous answer
// predictable.
class ManualRuntime final : public bridge::TaskRuntime {
public:
    void post(bridge::Task task) override { tasks.push_back(std::move(task)); }
    void runAll()
    {
        // The list is moved out first, so a task that posts another does not change the vector
        // being walked; the new task waits for the next runAll().
        auto pending = std::move(tasks);
        for (auto& task : pending)
            task();
    }
    std::vector<bridge::Task> tasks;
};

// The page as the message transport's answers reach it: scripts queued to a main thread that the test drains.
class FakePage {
public:
    // The returned function only queues the script; it shows up in scripts after drain(). It keeps
    // a pointer to this page, so the page must outlive it.
    bridge::ScriptSink sink()
    {
        return [this](std::string script) { queue.emplace_back([this, script = std::move(script)] { scripts.push_back(script); }); };
    }
    void drain()
    {
        // Each task leaves the queue before it runs, so it may queue more; those run in the same
        // drain.
        while (!queue.empty()) {
            auto task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }
    std::deque<bridge::Task> queue;
    std::vector<std::string> scripts;
};

// The window's label, then the webview's label.
const bridge::InvokeContext kMain { "main", "main" };

// One call of the dispatcher's answer function, with the two callback ids that came with the
// request.
struct Answer {
    std::string command;
    InvokeResponse response;
    std::uint32_t callback;
    std::uint32_t error;
};

// A dispatcher over the real authority (which grants nothing) or over one that admits everything.
class DispatchTest : public ::testing::Test {
protected:
    enum class Authority { Real,
        AdmitAll };

    void SetUp() override { build(Authority::Real); }

    // Also called by tests to switch the authority. The dispatcher holds a plain pointer to the
    // registry and the handler is built from the dispatcher, so all of them are replaced together.
    // The lists in seen and logged are not cleared.
    void build(Authority kind)
    {
        // The recording plugin stands in for the window plugin; the channel plugin comes last, as in the program.
        plugins = std::make_unique<bridge::PluginRegistry>();
        plugins->add(std::make_unique<RecordingPlugin>(seen));
        // Shared by the channel plugin, which hands out parked answers, and the handler, which
        // parks them; with two separate caches a fetch would find nothing.
        cache = std::make_shared<bridge::ChannelDataCache>();
        plugins->add(std::make_unique<bridge::ChannelPlugin>(cache));

        bridge::DispatcherSetup setup;
        setup.invokeKey = std::string(kKey);
        if (kind == Authority::Real)
            setup.authorize = bridge::authorizerFor(*authority);
        else
            setup.authorize = [](auto, auto, auto, const config::Origin&) { return std::optional<std::string>(); };
        // Decides from the request's URL whether the page counts as local or remote, which the
        // permission check depends on.
        setup.classifyOrigin = bridge::originClassifierFor(appConfig);
        setup.plugins = plugins.get();
        setup.runtime = &runtime;
        setup.log = [this](std::string_view line) { logged.emplace_back(line); };
        dispatcher = std::make_unique<bridge::Dispatcher>(std::move(setup));
        ipc = std::make_unique<bridge::IpcHandler>(*dispatcher, cache);
    }

    // A request that passes the key check unless told otherwise. The ids 11 and 22 differ so that
    // a swap of callback and error would show.
    InvokeRequest request(std::string command, std::string_view url = kRemote, std::string_view key = kKey)
    {
        InvokeRequest r;
        r.command = std::move(command);
        r.callback = 11;
        r.error = 22;
        r.url = std::string(url);
        r.invokeKey = std::string(key);
        r.body = json();
        return r;
    }

    // Collects the answers given during the call. The list is local, so use this only for commands
    // that answer at once; a later answer would write to a list that no longer exists.
    std::vector<Answer> dispatch(InvokeRequest r)
    {
        std::vector<Answer> answers;
        dispatcher->dispatch(std::move(r), { "main", "main" },
            [&answers](const std::string& command, InvokeResponse response, std::uint32_t callback, std::uint32_t error) {
                answers.push_back({ command, std::move(response), callback, error });
            });
        return answers;
    }

    // The single error text a request is answered with, or a description of what happened instead.
    std::string errorText(InvokeRequest r)
    {
        auto answers = dispatch(std::move(r));
        // The descriptions in brackets make a failed comparison say what came instead, such as "(0
        // answers)" for a dropped request.
        if (answers.size() != 1)
            return "(" + std::to_string(answers.size()) + " answers)";
        if (answers[0].response.kind != InvokeResponse::Kind::Error)
            return "(success " + answers[0].response.json + ")";
        return answers[0].response.error.get<std::string>();
    }

    // Declaration order matters here: the authority is built from the configuration, and members
    // are destroyed in reverse, so the handler and dispatcher go before the registry and runtime
    // they were given.
    config::AppConfig appConfig = config::buildAppConfig();
    std::unique_ptr<config::PermissionAuthority> authority = config::buildPermissionAuthority(appConfig);
    std::vector<std::string> seen;
    std::vector<std::string> logged;
    std::unique_ptr<bridge::PluginRegistry> plugins;
    std::shared_ptr<bridge::ChannelDataCache> cache;
    ManualRuntime runtime;
    FakePage page;
    std::unique_ptr<bridge::Dispatcher> dispatcher;
    std::unique_ptr<bridge::IpcHandler> ipc;
};

TEST_F(DispatchTest, WrongKeyGetsNoAnswerAndOneEscapedBoundedLogLine)
{
    const std::string oneOff = "0123456789abcdefghiX";
    const std::string hostile = std::string("a\nb\x01\"\\") + "\xC3\xA9";
    const std::string huge(10000, 'k');
    // The near misses are one wrong last character, one character too many and one too few; the
    // others are empty, unprintable and very long.
    for (const std::string& received : { oneOff, std::string(), hostile, huge, std::string(kKey) + "x", std::string(kKey.substr(0, 19)) }) {
        logged.clear();
        EXPECT_TRUE(dispatch(request("plugin:window|title", kRemote, received)).empty());
        ASSERT_EQ(logged.size(), 1u);
        const std::string& line = logged[0];
        EXPECT_NE(line.find("__QUARN_INVOKE_KEY__"), std::string::npos) << line;
        // The key followed by "x" is among the received values, so the line must mask the real key
        // even when it is only part of what arrived.
        EXPECT_EQ(line.find(kKey), std::string::npos) << line;
        EXPECT_LT(line.size(), 200u);
        // Printable ASCII only, so a received line break cannot start a second log line.
        for (unsigned char c : line)
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
    }
    EXPECT_TRUE(seen.empty());
    // A line break becomes \x0a, a quote and a backslash gain a backslash, and the two bytes of
    // the accented letter are written one by one.
    EXPECT_EQ(bridge::wrongInvokeKeyLine(hostile, kKey), "invoke request dropped: wrong __QUARN_INVOKE_KEY__, received \"a\\x0ab\\x01\\\"\\\\\\xc3\\xa9\"");
    // A long value is cut, but its full length is still told.
    EXPECT_NE(bridge::wrongInvokeKeyLine(huge, kKey).find("(10000 bytes)"), std::string::npos);
    EXPECT_EQ(bridge::wrongInvokeKeyLine("x" + std::string(kKey) + "y", kKey),
        "invoke request dropped: wrong __QUARN_INVOKE_KEY__, received \"x<invoke key>y\"");
}

TEST_F(DispatchTest, PermissionCheckRefusesBeforeRouting)
{
    // Plugins that do not exist get the same refusal as those that do, because the check comes
    // before the lookup. The fetch command must match exactly: with a trailing space it is
    // refused.
    const std::pair<std::string, std::string_view> refused[] = {
        { "plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL" },
        { "plugin:tray|new", "Command plugin:tray|new not allowed by ACL" },
        { "x", "Command x not allowed by ACL" },
        { "plugin:__QUARN_CHANNEL__|other", "Command plugin:__QUARN_CHANNEL__|other not allowed by ACL" },
        { "plugin:__QUARN_CHANNEL__|fetch ", "Command plugin:__QUARN_CHANNEL__|fetch  not allowed by ACL" },
    };
    for (const auto& [command, text] : refused)
        EXPECT_EQ(errorText(request(command)), text) << command;
    EXPECT_TRUE(seen.empty());

    // A local page's own commands pass the check and find no handler; its plugin commands are refused all the same.
    EXPECT_EQ(errorText(request("x", kLocal)), "Command x not found");
    // Being local opens only commands without the "plugin:" prefix.
    EXPECT_EQ(errorText(request("plugin:window|set_title", kLocal)), "Command plugin:window|set_title not allowed by ACL");

    // The channel fetch passes from anywhere and is answered by the channel plugin.
    EXPECT_EQ(errorText(request("plugin:__QUARN_CHANNEL__|fetch")), "missing channel id header");
}

TEST_F(DispatchTest, RoutingNamesThePluginAndTheCommand)
{
    build(Authority::AdmitAll);
    EXPECT_EQ(errorText(request("plugin:nope|x")), "plugin nope not found");
    // An empty plugin name is looked up like any other, which leaves two spaces in the message.
    EXPECT_EQ(errorText(request("plugin:|x")), "plugin  not found");
    EXPECT_EQ(errorText(request("plugin:window|unknown")), "Command unknown not found");
    EXPECT_EQ(errorText(request("plugin:__QUARN_CHANNEL__|other")), "Command other not found");
    EXPECT_EQ(errorText(request("other")), "Command other not found");

    // Without a "|" the plugin gets an empty command, while the request keeps its full text,
    // "plugin:window".
    auto answers = dispatch(request("plugin:window"));
    ASSERT_EQ(answers.size(), 1u); // the plugin answered twice; only the first counts
    EXPECT_EQ(answers[0].response.json, "\"plugin:window\"");
    EXPECT_EQ(answers[0].callback, 11u);
    EXPECT_EQ(answers[0].error, 22u);
    // Only the part between the first and second "|" is the command: "title".
    dispatch(request("plugin:window|title|ignored"));
    // The "unknown" command sent above is missing because the plugin turned it down before
    // recording it.
    EXPECT_EQ(seen, (std::vector<std::string> { "", "title" }));
}

TEST_F(DispatchTest, AsynchronousCommandsAnswerFromTheRuntime)
{
    build(Authority::AdmitAll);
    std::vector<Answer> answers;
    // Calls the dispatcher directly, since the answer comes after this call returns and the list
    // must still exist then.
    dispatcher->dispatch(request("plugin:window|later"), { "main", "main" },
        [&](const std::string& command, InvokeResponse response, std::uint32_t callback, std::uint32_t error) {
            answers.push_back({ command, std::move(response), callback, error });
        });
    EXPECT_TRUE(answers.empty());
    // The plugin has not run yet either: the whole invocation waits in the runtime.
    ASSERT_EQ(runtime.tasks.size(), 1u);
    runtime.runAll();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].response.json, "\"plugin:window|later\"");
    EXPECT_EQ(seen, (std::vector<std::string> { "later" }));
}

// The command goes into the URI as given, so callers must percent-encode it: %3A for ":" and %7C
// for "|".
bridge::SchemeRequest schemeRequest(std::string method, const std::string& command, const std::string& key = std::string(kKey))
{
    bridge::SchemeRequest request;
    request.method = std::move(method);
    request.uri = "ipc://localhost/" + command;
    // Quarn-Error must stay last, as a test removes it with pop_back().
    request.headers = { { "Content-Type", "application/json" }, { "Quarn-Invoke-Key", key }, { "Origin", std::string(kRemote) },
        { "Quarn-Callback", "1" }, { "Quarn-Error", "2" } };
    return request;
}

std::string bodyText(const bridge::SchemeResponse& response)
{
    return { response.body.begin(), response.body.end() };
}

TEST_F(DispatchTest, SchemeHandlerAnswersEveryCaseWithAccessControlHeadersLast)
{
    struct Case {
        std::string method;
        std::string command;
        int status;
        std::string contentType;
        std::string body;
    };
    // A command's refusal is still status 200 with the text as a JSON string; the Quarn-Response
    // header marks it as an error. Other statuses are for requests that never became a command.
    const Case cases[] = {
        { "OPTIONS", "anything", 200, "", "" },
        { "GET", "x", 405, "text/plain", "only POST and OPTIONS are allowed" },
        { "PUT", "x", 405, "text/plain", "only POST and OPTIONS are allowed" },
        { "POST", "plugin%3Awindow%7Cset_title", 200, "application/json", "\"Command plugin:window|set_title not allowed by ACL\"" },
    };
    for (const Case& c : cases) {
        std::vector<bridge::SchemeResponse> responses;
        ipc->handleSchemeRequest(kMain, schemeRequest(c.method, c.command), [&](bridge::SchemeResponse r) { responses.push_back(std::move(r)); });
        page.drain();
        ASSERT_EQ(responses.size(), 1u) << c.method;
        const auto& response = responses[0];
        EXPECT_EQ(response.status, c.status) << c.method;
        EXPECT_EQ(bodyText(response), c.body) << c.method;
        const std::string* type = bridge::findHeader(response.headers, "Content-Type");
        EXPECT_EQ(type ? *type : "", c.contentType) << c.method;
        // The checks below step back two headers from the end, so a shorter list must stop the
        // test here.
        ASSERT_GE(response.headers.size(), 2u);
        auto last = response.headers.end();
        EXPECT_EQ(*(last - 2), (bridge::Header { "Access-Control-Allow-Origin", "*" }));
        EXPECT_EQ(*(last - 1), (bridge::Header { "Access-Control-Expose-Headers", "Quarn-Response" }));
    }

    std::vector<bridge::SchemeResponse> responses;
    auto collect = [&](bridge::SchemeResponse r) { responses.push_back(std::move(r)); };
    ipc->handleSchemeRequest(kMain, schemeRequest("OPTIONS", "x"), collect);
    auto broken = schemeRequest("POST", "x");
    // Takes away Quarn-Error, so the request cannot be turned into a command and gets status 500.
    broken.headers.pop_back();
    ipc->handleSchemeRequest(kMain, broken, collect);
    ipc->handleSchemeRequest(kMain, schemeRequest("POST", "plugin%3Awindow%7Cset_title"), collect);
    page.drain();
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(bridge::findHeader(responses[0].headers, "Access-Control-Allow-Headers") != nullptr, true);
    // The reply to OPTIONS has the allowed headers besides the two that close each response.
    EXPECT_EQ(responses[0].headers.size(), 3u);
    EXPECT_EQ(responses[1].status, 500);
    EXPECT_EQ(bodyText(responses[1]), "missing Quarn-Error header");
    EXPECT_EQ(*bridge::findHeader(responses[2].headers, "Quarn-Response"), "error");

    // A wrong key: nothing at all, not even later.
    ipc->handleSchemeRequest(kMain, schemeRequest("POST", "x", "wrong"), collect);
    page.drain();
    EXPECT_EQ(responses.size(), 3u);
    // The wrong key is the only thing logged; neither the refusal nor the missing header added a
    // line.
    EXPECT_EQ(logged.size(), 1u);
}

TEST_F(DispatchTest, SchemeAnswersCompleteInTheOrderTheyAreProduced)
{
    build(Authority::AdmitAll);
    std::vector<std::string> order;
    ipc->handleSchemeRequest(kMain, schemeRequest("POST", "plugin%3Awindow%7Clater"), [&](const bridge::SchemeResponse& r) { order.push_back(bodyText(r)); });
    // Sent second but answered first, as this command runs inside the call while "later" waits for
    // runAll().
    ipc->handleSchemeRequest(kMain, schemeRequest("POST", "plugin%3Awindow%7Cnow"), [&](const bridge::SchemeResponse& r) { order.push_back(bodyText(r)); });
    // The responder queues the completion itself; the synchronous answer is produced first.
    runtime.runAll();
    page.drain();
    EXPECT_EQ(order, (std::vector<std::string> { "\"plugin:window|now\"", "\"plugin:window|later\"" }));
}

// The JSON a page posts over the message transport. Callback 1 is for success and 2 for errors;
// blocked says that the custom scheme cannot be used, which also rules out fetching through a
// channel.
std::string message(std::string_view command, std::string_view key = kKey, bool blocked = false)
{
    json m = { { "cmd", command }, { "callback", 1 }, { "error", 2 }, { "payload", nullptr },
        { "options", { { "headers", json::object() }, { "customProtocolIpcBlocked", blocked } } }, { "__QUARN_INVOKE_KEY__", key } };
    return m.dump();
}

TEST_F(DispatchTest, MessageHandlerAnswersWithScripts)
{
    // Three messages lead to two scripts: a refusal for the error callback, a parse error, and
    // silence for the wrong key.
    ipc->handleMessage(kMain, message("plugin:window|set_title"), std::string(kRemote), page.sink());
    ipc->handleMessage(kMain, "{\"cmd\":1}", std::string(kRemote), page.sink());
    ipc->handleMessage(kMain, message("x", "wrong"), std::string(kRemote), page.sink());
    page.drain();
    ASSERT_EQ(page.scripts.size(), 2u);
    unit_test::ScriptRunner runner;
    EXPECT_EQ(runner.callsOf(page.scripts[0]), json::array({ { "runCallback", 2, "Command plugin:window|set_title not allowed by ACL" } }));
    // The message failed to parse, so there is no callback to answer and the error goes to the
    // console. Column 8 is the digit in {"cmd":1}.
    EXPECT_EQ(runner.callsOf(page.scripts[1]),
        json::array({ { "console.error", "JSON error: invalid type: integer `1`, expected a string at line 1 column 8" } }));
    EXPECT_EQ(logged.size(), 1u);
}

// Two views on one data directory share the engine's context, but each request is checked with the labels of the
// view that sent it, whichever transport brought it.
TEST_F(DispatchTest, EachRequestIsCheckedAsTheViewThatSentIt)
{
    std::vector<std::pair<std::string, std::string>> checked;
    bridge::DispatcherSetup setup;
    setup.invokeKey = std::string(kKey);
    // Records the labels and refuses each request, so no plugins or runtime need to be set up.
    setup.authorize = [&checked](std::string_view, std::string_view window, std::string_view webview, const config::Origin&) {
        checked.emplace_back(window, webview);
        return std::optional<std::string>("refused");
    };
    setup.log = [](std::string_view) {};
    bridge::Dispatcher labelled(std::move(setup));
    bridge::IpcHandler entry(labelled, cache);

    const bridge::InvokeContext second { "main", "second" };
    entry.handleSchemeRequest(kMain, schemeRequest("POST", "x"), [](const bridge::SchemeResponse&) {});
    entry.handleSchemeRequest(second, schemeRequest("POST", "x"), [](const bridge::SchemeResponse&) {});
    entry.handleMessage(second, message("x"), std::string(kRemote), page.sink());
    // The context passed with the call decides the labels; the key, the URL and the page's sink
    // are the same as in the message before.
    entry.handleMessage({ "other", "third" }, message("x"), std::string(kRemote), page.sink());
    page.drain();
    EXPECT_EQ(checked, (std::vector<std::pair<std::string, std::string>> { { "main", "main" }, { "main", "second" }, { "main", "second" }, { "other", "third" } }));
}

TEST_F(DispatchTest, MessageAnswersUseChannelsOnlyWhenAllowed)
{
    build(Authority::AdmitAll);
    // A large object from a command: parked and fetched when channels may be used, else a JSON.parse form.
    class BigPlugin final : public bridge::Plugin {
    public:
        std::string_view name() const override { return "big"; }
        // The commands stand for three kinds of answer: raw bytes, text that is not valid JSON,
        // and, for other names, an array with a string of 20000 characters.
        bool invoke(std::string_view command, const InvokeRequest&, bridge::InvokeResolver& resolve) override
        {
            if (command == "raw")
                resolve(InvokeResponse::okRaw({ 1, 2, 3 }));
            else if (command == "broken")
                resolve(InvokeResponse::okJson("1); alert(1"));
            else
                resolve(InvokeResponse::okJson("[\"" + std::string(20000, 'a') + "\"]"));
            return true;
        }
    };
    plugins->add(std::make_unique<BigPlugin>());

    // The same command twice, first with channels allowed and then blocked; the raw answer follows
    // in the same pairs.
    ipc->handleMessage(kMain, message("plugin:big|json"), std::string(kRemote), page.sink());
    ipc->handleMessage(kMain, message("plugin:big|json", kKey, true), std::string(kRemote), page.sink());
    ipc->handleMessage(kMain, message("plugin:big|raw"), std::string(kRemote), page.sink());
    ipc->handleMessage(kMain, message("plugin:big|raw", kKey, true), std::string(kRemote), page.sink());
    ipc->handleMessage(kMain, message("plugin:big|broken"), std::string(kRemote), page.sink());
    page.drain();
    ASSERT_EQ(page.scripts.size(), 5u);
    // Only the first answer was parked. The three raw bytes are too small for it, and the blocked
    // page gets its answer inside the script.
    EXPECT_EQ(cache->size(), 1u);
    const json big = json::array({ std::string(20000, 'a') });
    // Parked answers are numbered from 0, and the page names the one it wants in this header.
    const json fetchCall = { "invoke", "plugin:__QUARN_CHANNEL__|fetch", nullptr, { { "headers", { { "Quarn-Channel-Id", "0" } } } } };
    unit_test::ScriptRunner runner;
    // The script holds no payload: it invokes the fetch command and passes the result on to
    // callback 1.
    EXPECT_EQ(runner.callsOf(page.scripts[0]), json::array({ fetchCall, { "runCallback", 1, "fetched" } }));
    EXPECT_TRUE(page.scripts[1].starts_with("window.__QUARN_INTERNALS__.runCallback(1, JSON.parse('")) << "a large container is parsed, not compiled";
    EXPECT_EQ(runner.callsOf(page.scripts[1]), json::array({ { "runCallback", 1, big } }));
    // With channels allowed the bytes arrive as a buffer; the next line shows that a blocked page
    // gets a plain array of numbers.
    EXPECT_EQ(runner.callsOf(page.scripts[2]), json::array({ { "runCallback", 1, { { "buffer", { 1, 2, 3 } } } } }));
    EXPECT_EQ(runner.callsOf(page.scripts[3]), json::array({ { "runCallback", 1, { 1, 2, 3 } } }));
    // Placed as it is into runCallback(1, ...), the text "1); alert(1" would close the call and
    // begin another. It is therefore checked as JSON first, and the error callback, 2, is used.
    EXPECT_EQ(runner.callsOf(page.scripts[4]), json::array({ { "runCallback", 2, "the command answered with invalid JSON" } }));

    // The page's fetch of the parked answer: the payload once, then "data not found".
    auto fetch = message("plugin:__QUARN_CHANNEL__|fetch");
    // Parsed again so that the header can be added to the otherwise ordinary message.
    auto withHeader = json::parse(fetch);
    withHeader["options"]["headers"]["Quarn-Channel-Id"] = "0";
    page.scripts.clear();
    // Sent twice with the same id: the first fetch takes the answer out of the cache, so the
    // second gets an error.
    ipc->handleMessage(kMain, withHeader.dump(), std::string(kRemote), page.sink());
    ipc->handleMessage(kMain, withHeader.dump(), std::string(kRemote), page.sink());
    page.drain();
    ASSERT_EQ(page.scripts.size(), 2u);
    // Parking this answer again would make the page fetch without end.
    EXPECT_TRUE(page.scripts[0].starts_with("window.__QUARN_INTERNALS__.runCallback(1, JSON.parse('")) << "a fetch answer never uses a channel";
    EXPECT_EQ(runner.callsOf(page.scripts[0]), json::array({ { "runCallback", 1, big } }));
    EXPECT_EQ(runner.callsOf(page.scripts[1]), json::array({ { "runCallback", 2, "data not found" } }));
}

TEST(InvokeKey, ComparisonIncludesTheLength)
{
    EXPECT_TRUE(bridge::invokeKeysMatch("abc", "abc"));
    // Prefixes, longer texts, a repeated key and a change of case must all fail.
    for (std::string_view other : { "", "ab", "abcd", "abd", "Abc", "abcabc" })
        EXPECT_FALSE(bridge::invokeKeysMatch(other, "abc")) << other;
    // An empty key matches nothing, not even itself, so a bridge without a key would accept no
    // request.
    EXPECT_FALSE(bridge::invokeKeysMatch("", ""));
}

} // namespace

// The floor that brenvo-desktop is measured against: a bare GTK 3 window of the same size with one WebKitGTK web view
// on a persistent data directory, one custom scheme that answers every request at once, and one script message
// handler that answers through a script evaluation. Nothing else.
//
// Usage: brenvo-bench-baseline URL
// It prints the same "startup-trace <milestone> <CLOCK_MONOTONIC ns>" lines as a traced brenvo-desktop.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr const char* kScheme = "bench";
constexpr const char* kMessageHandler = "bench";
// An array rather than a pointer, so that sizeof minus one gives the length of the body, four
// bytes, without the terminator.
constexpr char kAnswer[] = "\"ok\"";

// Only the addresses of these two matter: each is the user data of one signal handler, by which
// that handler is later found and disconnected.
char s_commitTag;
char s_frameTag;

void mark(const char* milestone)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The long long factor widens the seconds before the multiplication: 2 s and 5 ns print as
    // 2000000005.
    std::fprintf(stderr, "startup-trace %s %lld\n", milestone, now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

// XDG_DATA_HOME counts only when it is an absolute path; unset, empty or relative, it gives way to
// ".local/share" in the home directory.
std::string dataDirectory()
{
    const char* dataHome = g_getenv("XDG_DATA_HOME");
    std::string base = dataHome && g_path_is_absolute(dataHome) ? dataHome : std::string(g_get_home_dir()) + "/.local/share";
    return base + "/brenvo-bench-baseline";
}

// Answers at once, with the header that lets a cross-origin page read the answer.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer) noexcept
{
    // The stream reads kAnswer in place and gets no destroy function, which works because the
    // array has static storage.
    GInputStream* body = g_memory_input_stream_new_from_data(kAnswer, sizeof kAnswer - 1, nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, sizeof kAnswer - 1);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

// The page posts a call id; the answer is a script that settles that call.
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) noexcept
{
    // The text goes into the script unquoted, so the page has to post something that is valid as
    // an argument: 7 becomes "window.__benchReply(7)". The string belongs to this function and is
    // released with g_free.
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::string script = std::string("window.__benchReply(") + text + ")";
    g_free(text);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), static_cast<gssize>(script.size()),
        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) noexcept
{
    // The signal also reports other stages of a load; only the commit is of interest.
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    mark("first-commit");
    // Disconnects this very handler, so later navigations do not print the milestone again.
    g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &s_commitTag);
    // Connected only now, so that drawing before the commit is not counted, and with the "after"
    // variant, so that the mark follows the widget's own drawing. Like the commit handler it
    // removes itself after one run.
    g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer) noexcept -> gboolean {
        mark("first-frame");
        g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &s_frameTag);
        return FALSE;
    }),
        &s_frameTag);
}

} // namespace

int main(int argc, char** argv)
{
    mark("main");
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    const char* url = argv[1];
    mark("config-built");
    // Unlike gtk_init, this reports a display that cannot be opened instead of ending the process,
    // so the program can print its own message.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    mark("gtk-ready");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    // Closing the window is what ends gtk_main below.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show(window);
    mark("window-shown");

    std::string directory = dataDirectory();
    std::string cookies = directory + "/cookies";
    WebKitWebsiteDataManager* dataManager = webkit_website_data_manager_new(
        "base-data-directory", directory.c_str(), "base-cache-directory", directory.c_str(), nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(dataManager),
        cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    // The data manager can be given only at construction. The context holds its own reference, so
    // the local one is dropped right after.
    WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dataManager, nullptr));
    g_object_unref(dataManager);
    // Marked secure so that an https page may request the scheme without being blocked for mixed
    // content.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), kScheme);
    webkit_web_context_register_uri_scheme(context, kScheme, onSchemeRequest, nullptr, nullptr);

    WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", contentManager, nullptr));
    // Connected before the handler is registered, so that no message can arrive without a
    // receiver.
    g_signal_connect(contentManager, "script-message-received", G_CALLBACK(onScriptMessage), view);
    webkit_user_content_manager_register_script_message_handler(contentManager, kMessageHandler);
    // The view keeps its own references to the content manager and the context.
    g_object_unref(contentManager);
    g_object_unref(context);
    // Has to come before the load starts, or the first commit could be missed.
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &s_commitTag);

    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show(view);
    mark("webview-created");

    gtk_main();
    return 0;
}

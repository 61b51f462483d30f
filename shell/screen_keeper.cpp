/*
 * Holds the screen on in two independent ways: the X extension at once, and a D-Bus inhibitor
 * asked for in the background. The entries of kWays are tried one after the other until one
 * accepts, and what it answered is kept for undoing it. release() stops a search under way and
 * undoes both holds; it runs when the window is destroyed or this object goes, whichever is first.
 */
#include "shell/screen_keeper.h"

#include "shell/core/main_thread.h"

#include <cassert>
#include <dlfcn.h>
#include <string>

#include <gdk/gdkx.h>

namespace shell {

namespace {

constexpr const char* kApplication = "com.brenvo.desktop";
constexpr const char* kReason = "O caixa está aberto";
constexpr guint32 kIdleFlag = 8; // the inhibit interfaces' "idle": screen saver and blanking
constexpr int kCallTimeout = 5000;
// Shorter than the other because the release blocks the main thread while it waits.
constexpr int kReleaseTimeout = 1000;

// The arguments come from a function because the call consumes the GVariant it is given, so each
// attempt needs a new one.
struct InhibitWay {
    const char* destination;
    const char* path;
    const char* interface;
    GVariant* (*arguments)();
};

// In the order tried. None is started on demand: where none runs, there is no desktop to ask.
const InhibitWay kWays[] = {
    { "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit", [] {
         GVariantBuilder options;
         g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
         g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(kReason));
         return g_variant_new("(sua{sv})", "", kIdleFlag, &options);
     } },
    { "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", [] { return g_variant_new("(ss)", kApplication, kReason); } },
    { "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", [] { return g_variant_new("(susu)", kApplication, 0u, kReason, kIdleFlag); } },
};
// Must stay the portal's index in kWays: its answer and its release differ from those of the
// others.
constexpr std::size_t kPortal = 0;

// The X screen-saver extension's client library, opened by name: the program does not need it to start.
using SuspendFunction = void (*)(Display*, Bool);
using QueryFunction = Bool (*)(Display*, int*, int*);

// True only if the request was sent; the caller undoes the suspension only then. The X server
// counts suspensions, so each one needs exactly one resume.
bool suspendXScreenSaver(GdkDisplay* display, bool suspend)
{
    if (!GDK_IS_X11_DISPLAY(display))
        return false;
    // Loaded once and kept for the life of the process; a failed load is not tried again.
    static void* s_library = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!s_library)
        return false;
    auto query = reinterpret_cast<QueryFunction>(dlsym(s_library, "XScreenSaverQueryExtension"));
    auto suspendFunction = reinterpret_cast<SuspendFunction>(dlsym(s_library, "XScreenSaverSuspend"));
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    int event = 0, error = 0;
    // The library may be installed while the server lacks the extension, so the server is asked
    // too.
    if (!query || !suspendFunction || !query(xdisplay, &event, &error))
        return false;
    suspendFunction(xdisplay, suspend ? True : False);
    // Sends the request now instead of with the next X traffic, which may be a while in coming.
    gdk_display_flush(display);
    return true;
}

} // namespace

ScreenKeeper::ScreenKeeper(GtkWindow* window)
    : m_window(GRef<GtkWindow>::retain(window))
    , m_cancellable(GRef<GCancellable>::adopt(g_cancellable_new()))
{
    assert(isMainThread());
    m_isXSuspended = suspendXScreenSaver(gtk_widget_get_display(GTK_WIDGET(window)), true);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) noexcept {
        static_cast<ScreenKeeper*>(self)->release();
    }),
        this);
    g_bus_get(
        G_BUS_TYPE_SESSION, m_cancellable.get(), +[](GObject*, GAsyncResult* result, gpointer data) noexcept {
            // After a cancellation the object may be gone, so the result is examined before data
            // is.
            GDBusConnection* bus = g_bus_get_finish(result, nullptr);
            // Cancelled or no bus: nothing of this object is touched.
            if (!bus)
                return;
            auto* self = static_cast<ScreenKeeper*>(data);
            if (g_cancellable_is_cancelled(self->m_cancellable.get())) {
                g_object_unref(bus);
                return;
            }
            self->m_bus = GRef<GDBusConnection>::adopt(bus);
            self->inhibit(0);
        },
        this);
}

// The retained window is still a valid object here even if it was destroyed long ago, so its
// display can be asked for and the handler disconnected.
ScreenKeeper::~ScreenKeeper()
{
    release();
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
}

// Starts one attempt; a failure starts the next from the answer. If 0, 1 and 2 all fail, the call
// with 3 returns quietly, leaving the X suspension, if there is one, as the only hold.
void ScreenKeeper::inhibit(std::size_t way)
{
    if (way >= std::size(kWays))
        return;
    const InhibitWay& target = kWays[way];
    m_tryingWay = way;
    g_dbus_connection_call(
        m_bus.get(), target.destination, target.path, target.interface, "Inhibit", target.arguments(), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeout, m_cancellable.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) noexcept {
            GError* raw = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
            GErrorPtr error(raw);
            // Checked before self is used: a cancelled call can be answered after the object is
            // gone.
            if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            auto* self = static_cast<ScreenKeeper*>(data);
            const std::size_t way = self->m_tryingWay;
            if (!reply) {
                self->inhibit(way + 1);
                return;
            }
            if (way == kPortal) {
                const char* request = nullptr;
                // The string still belongs to the reply, so it is copied into m_request before the
                // reply is freed.
                g_variant_get(reply, "(&o)", &request);
                self->m_request = request;
            } else {
                g_variant_get(reply, "(u)", &self->m_cookie);
            }
            g_variant_unref(reply);
            self->m_heldWay = way;
            self->m_isHeld = true;
        },
        this);
}

// Can run twice, on the window's "destroy" and again in the destructor: the flags are cleared at
// the first run, so nothing is undone a second time.
void ScreenKeeper::release()
{
    // Comes first, so that an attempt still waiting for its answer does not lead to another.
    g_cancellable_cancel(m_cancellable.get());
    if (m_isXSuspended) {
        m_isXSuspended = false;
        suspendXScreenSaver(gtk_widget_get_display(GTK_WIDGET(m_window.get())), false);
    }
    if (!m_isHeld || !m_bus)
        return;
    m_isHeld = false;
    const InhibitWay& way = kWays[m_heldWay];
    GVariant* reply = nullptr;
    if (m_heldWay == kPortal) {
        // The portal has no cookie; closing the request object ends the hold. No cancellable is
        // passed, since m_cancellable is already cancelled and would stop this call at once.
        reply = g_dbus_connection_call_sync(m_bus.get(), way.destination, m_request.c_str(), "org.freedesktop.portal.Request", "Close",
            nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kReleaseTimeout, nullptr, nullptr);
    } else {
        // The session manager spells it Uninhibit, the screen saver UnInhibit.
        const char* method = std::string_view(way.interface) == "org.gnome.SessionManager" ? "Uninhibit" : "UnInhibit";
        reply = g_dbus_connection_call_sync(m_bus.get(), way.destination, way.path, way.interface, method, g_variant_new("(u)", m_cookie),
            nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kReleaseTimeout, nullptr, nullptr);
    }
    if (reply)
        g_variant_unref(reply);
}

} // namespace shell

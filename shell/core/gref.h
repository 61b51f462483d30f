#pragma once
// Ownership of GObjects and GLib values, named by how the C function handed them over. Every owned GObject is a
// GRef; every other owned value (GError, strings, GBytes, boxed types) a unique_ptr with its free function.

#include <memory>
#include <utility>

#include <glib-object.h>

namespace shell {

template <typename T> class GRef {
public:
    GRef() = default;
    static GRef adopt(T* p) { return GRef(p); }                                                  // (transfer full)
    static GRef retain(T* p) { return GRef(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }    // (transfer none)
    static GRef sink(T* p) { return GRef(p ? static_cast<T*>(g_object_ref_sink(p)) : nullptr); } // floating
    GRef(GRef&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    GRef& operator=(GRef other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~GRef()
    {
        if (m_ptr) g_object_unref(m_ptr);
    }
    T* get() const { return m_ptr; }
    T* release() { return std::exchange(m_ptr, nullptr); }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    explicit GRef(T* p)
        : m_ptr(p)
    {
    }
    T* m_ptr = nullptr;
};

template <auto Free> struct GFree {
    void operator()(auto* p) const { Free(p); }
};
using GErrorPtr = std::unique_ptr<GError, GFree<g_error_free>>;
using GCharPtr = std::unique_ptr<char, GFree<g_free>>;
using GBytesPtr = std::unique_ptr<GBytes, GFree<g_bytes_unref>>;
using GStrvPtr = std::unique_ptr<gchar*, GFree<g_strfreev>>;

/// The GDestroyNotify of a value handed to GLib with std::unique_ptr<T>::release(): the notify owns it again.
template <typename T> void destroyOwned(gpointer data) noexcept
{
    std::unique_ptr<T> owned(static_cast<T*>(data));
}

/// The same for the data of a signal handler (g_signal_connect_data's GClosureNotify).
template <typename T> void destroyOwnedWithClosure(gpointer data, GClosure*) noexcept
{
    std::unique_ptr<T> owned(static_cast<T*>(data));
}

} // namespace shell

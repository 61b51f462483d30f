// Preloaded by the end-to-end tests: GDK then reports no primary monitor, as it does on GNOME's Wayland session.
// Kept free of GTK headers; the pointer types do not matter to the dynamic linker.

extern "C" void* gdk_display_get_primary_monitor(void*)
{
    return nullptr;
}

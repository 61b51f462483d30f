# Sourced by AppRun after the GTK hook: GIO loads its modules from the bundle only.
# The bundled GLib would otherwise also scan the host's module folder (its compiled-in default) and load
# the host's dconf, GVFS or proxy modules, built against another GLib, into every process of the program.
# The bundle carries its own dconf and proxy modules: the desktop's proxy settings apply as to the installed program.
export GIO_MODULE_DIR="$APPDIR/usr/lib/x86_64-linux-gnu/gio/modules"
# Likewise libproxy (GIO's proxy resolver outside GNOME) and its plugins: the bundle's folder holds none, and its
# built-in modules read http_proxy, https_proxy and no_proxy.
export PX_MODULE_PATH="$APPDIR/usr/lib/x86_64-linux-gnu/libproxy/modules"

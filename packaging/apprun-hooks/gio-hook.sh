# Sourced by AppRun after the GTK hook: GIO loads its modules from the bundle only.
# The bundled GLib would otherwise also scan the host's module folder (its compiled-in default) and load
# the host's dconf, GVFS or proxy modules, built against another GLib, into every process of the program.
export GIO_MODULE_DIR="$APPDIR/usr/lib/x86_64-linux-gnu/gio/modules"

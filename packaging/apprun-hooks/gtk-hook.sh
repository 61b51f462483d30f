# Sourced by AppRun (bash, strict mode): points GTK, GIO and gdk-pixbuf at the modules, schemas and themes inside the
# application directory, and picks the light or dark Adwaita variant after the desktop's GTK theme.

# The desktop's own GSettings, asked before any of ours is in force. No gsettings, no schema, or no answer: light.
gtk_hook_answer=$(gsettings get org.gnome.desktop.interface gtk-theme 2>/dev/null || true)
if [[ "${gtk_hook_answer,,}" == *dark* ]]; then
  gtk_hook_variant=dark
else
  gtk_hook_variant=light
fi
gtk_hook_theme=${APPIMAGE_GTK_THEME:-Adwaita:$gtk_hook_variant}

# An extracted or relocated bundle may say where it lives; otherwise it is where AppRun is.
export APPDIR="${APPDIR:-$(dirname -- "$(readlink -f -- "$0")")}"
export GTK_DATA_PREFIX="$APPDIR"
export GTK_THEME="$gtk_hook_theme"
# GTK's Wayland backend is not carried by the bundle's environment; XWayland serves Wayland desktops.
export GDK_BACKEND=x11
export XDG_DATA_DIRS="$APPDIR/usr/share:/usr/share:${XDG_DATA_DIRS:-}"
export GSETTINGS_SCHEMA_DIR="$APPDIR//usr/share/glib-2.0/schemas"
export GTK_EXE_PREFIX="$APPDIR//usr"
export GTK_PATH="$APPDIR//usr/lib/x86_64-linux-gnu/gtk-3.0:/usr/lib64/gtk-3.0:/usr/lib/x86_64-linux-gnu/gtk-3.0"
export GTK_IM_MODULE_FILE="$APPDIR//usr/lib/x86_64-linux-gnu/gtk-3.0/3.0.0/immodules.cache"
export GDK_PIXBUF_MODULE_FILE="$APPDIR//usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders.cache"
export GIO_EXTRA_MODULES="$APPDIR/usr/lib/x86_64-linux-gnu/gio/modules"

unset gtk_hook_answer gtk_hook_variant gtk_hook_theme

# Sourced by AppRun after the GTK hook: the web engine's media stack runs on the bundle's GStreamer plugins.
# The launcher puts usr/lib/gstreamer-1.0 on the plugin path; these keep the host's installation out of it.

# The host's scanner would load our plugins into its own, possibly different, GStreamer.
export GST_PLUGIN_SCANNER_1_0="$APPDIR/usr/lib/x86_64-linux-gnu/gstreamer1.0/gstreamer-1.0/gst-plugin-scanner"

# A registry of our own, so that the bundle and the host's media programs do not rescan each other's plugins.
# Only in the user's own cache: a registry names the plugin files that get loaded.
gst_hook_cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
if [[ -n "$gst_hook_cache" ]]; then
  export GST_REGISTRY_1_0="$gst_hook_cache/com.brenvo.desktop/gstreamer-1.0-registry.x86_64.bin"
fi
unset gst_hook_cache

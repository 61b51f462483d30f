#pragma once
// Printing from the page: the print dialog until the cashier agrees to send receipts straight to the chosen printer,
// and Ctrl+Shift+P to bring the dialog back.

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell {

/// Takes over the view's print requests for as long as the view lives. The question about silent printing and the
/// reasons a print did not go out appear in a bar at the top of the content box; the choice is kept in
/// print-settings.ini in the data directory (without a data directory nothing is kept and every print shows the
/// dialog). Ctrl+Shift+P in the window is taken from the page; every other key reaches it. Main thread.
void attachPrinting(WebKitWebView*, GtkWindow*, GtkBox* contentBox, const std::optional<std::string>& dataDirectory);

} // namespace shell

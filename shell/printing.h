#pragma once
// Printing from the page: the print dialog until the cashier agrees to send receipts straight to the chosen printer,
// and Ctrl+Shift+P to bring the dialog back.

#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell {

class PrintingState;

/// Takes over the view's print requests for as long as it lives. The question about silent printing and the reasons
/// a print did not go out appear in a bar at the top of the content box; the choice is kept in print-settings.ini in
/// the data directory (without a data directory nothing is kept and every print shows the dialog). Ctrl+Shift+P in
/// the window is taken from the page; every other key reaches it. Main thread.
class Printing {
public:
    /// appOrigin: the hosted app's origin, the only one whose top page may print without the dialog.
    Printing(WebKitWebView*, GtkWindow*, GtkBox* contentBox, const std::optional<std::string>& dataDirectory, std::string appOrigin);
    ~Printing();
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;

private:
    // Shared: a dialog or a print still under way keeps it until it ends, and finds it detached then.
    std::shared_ptr<PrintingState> m_state;
};

} // namespace shell

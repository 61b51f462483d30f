/*
 * Ties a shared PrintingState to this object's life: attached once the shared pointer owns it, and
 * detached explicitly because others may still hold it.
 */
#include "shell/printing.h"

#include "shell/core/main_thread.h"
#include "shell/printing_state.h"

#include <cassert>

namespace shell {

Printing::Printing(WebKitWebView* view, GtkWindow* window, GtkBox* contentBox, const std::optional<std::string>& dataDirectory, std::string appOrigin)
    : m_state(std::make_shared<PrintingState>(view, window, contentBox, dataDirectory, std::move(appOrigin)))
{
    assert(isMainThread());
    m_state->attach();
}

Printing::~Printing()
{
    m_state->detach();
}

} // namespace shell

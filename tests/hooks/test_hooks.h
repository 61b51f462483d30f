#pragma once
// Hooks for the end-to-end tests, built only into brenvo-desktop-hooks (tests/CMakeLists.txt): the program itself
// has none of them, and a page reaches none. Each one acts only when the test sets its environment variable.

#include "config/app_config.h"
#include "shell/web_view.h"

namespace test_hooks {

/// BRENVO_TEST_APP_URL: the main window's address, in place of the one built in (a test server of its own).
void adjustConfig(config::AppConfig&);

/// BRENVO_TEST_WEB_MEMORY_LIMIT_MIB: the web processes' memory limit, so that a leaking page meets it soon.
void adjustSetup(shell::WebView::Setup&);

/// BRENVO_TEST_GPU_FAILS=1: while the engine's DMA-BUF renderer is on, every web process of the view is killed as
/// its page commits, before it can paint, as a broken GPU driver makes it die. BRENVO_TEST_IGNORE_TLS_ERRORS=1: the
/// view's context takes any certificate (a test server's own).
void attach(shell::WebView&);

} // namespace test_hooks

#pragma once
// For the start-up trace of benchmark builds: when a web view first shows its page.

namespace shell {

class WebView;

/// Calls mark("first-commit") at the view's first commit and mark("first-frame") at its first draw after that.
void watchFirstFrame(const WebView&, void (*mark)(const char* milestone));

} // namespace shell

#pragma once
// Downloads land in the user's download directory under a fresh name; an existing file is never replaced.

#include <webkit2/webkit2.h>

namespace shell {

/// Answers every download that the context starts. Main thread.
void watchDownloads(WebKitWebContext*);

} // namespace shell

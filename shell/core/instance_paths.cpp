/*
 * Derives the lock and socket paths from a data directory, and writes and parses the one-line
 * message sent over to a running instance. activationToken undoes activationMessage but accepts
 * only tokens within its length and character limits.
 */
#include "shell/core/instance_paths.h"

#include "base/path.h"
#include "shell/core/gref.h"

#include <glib.h>

namespace shell {

namespace {

constexpr std::string_view kActivate = "activate ";
constexpr std::size_t kMaximumToken = 512;

} // namespace

InstancePaths instancePaths(std::optional<std::string_view> runtimeDirectory, std::string_view dataDirectory, std::string_view identifier)
{
    if (!runtimeDirectory || !runtimeDirectory->starts_with('/')) {
        return { base::joinPath(dataDirectory, "instance.lock"), base::joinPath(dataDirectory, "instance.socket") };
    }
    // The hash covers the path's bytes, so two spellings of one directory give different names.
    GCharPtr digest(g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(dataDirectory.data()), dataDirectory.size()));
    const std::string folder = base::joinPath(*runtimeDirectory, identifier);
    // Sixteen hex digits keep the name short and of fixed length, however long the data path is.
    const std::string name = "instance-" + std::string(digest.get(), 16);
    return { base::joinPath(folder, name + ".lock"), base::joinPath(folder, name + ".socket") };
}

std::string activationMessage(std::string_view token)
{
    return std::string(kActivate) + std::string(token) + "\n";
}

std::optional<std::string> activationToken(std::string_view message)
{
    if (!message.starts_with(kActivate) || !message.ends_with('\n'))
        return std::nullopt;
    message.remove_prefix(kActivate.size());
    message.remove_suffix(1);
    if (message.size() > kMaximumToken)
        return std::nullopt;
    // The range leaves out the space and line breaks; an empty token skips the loop and is
    // returned as an empty string.
    for (unsigned char c : message) {
        if (c < 0x21 || c > 0x7e)
            return std::nullopt;
    }
    return std::string(message);
}

} // namespace shell

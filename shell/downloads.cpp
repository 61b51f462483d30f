#include "shell/downloads.h"

#include "shell/core/download_name.h"
#include "shell/core/gref.h"
#include "shell/core/web_origin.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr const char* kDestinationKey = "brenvo-destination";

// Destinations chosen for downloads still in progress: two downloads of one name started together must not pick
// the same candidate before either file exists.
std::set<std::string>& reservedDestinations()
{
    static std::set<std::string> reserved;
    return reserved;
}

bool isUsableDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// lstat: a dangling symbolic link is a name in use too, and must not be written through.
bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool isTaken(const std::string& path)
{
    // The engine writes into "<destination>.wkdownload" until the transfer completes.
    return reservedDestinations().contains(path) || exists(path) || exists(path + ".wkdownload");
}

std::optional<std::string_view> optionalText(const char* text)
{
    return text ? std::optional<std::string_view>(text) : std::nullopt;
}

std::string currentDownloadDirectory()
{
    GCharPtr currentDir(g_get_current_dir());
    return downloadDirectory(optionalText(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)), optionalText(g_get_home_dir()),
        currentDir.get(), isUsableDirectory);
}

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggestedName, gpointer) noexcept
{
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* url = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!url || !urlScheme(url)) {
        webkit_download_cancel(download);
        return TRUE;
    }

    const std::string directory = currentDownloadDirectory();
    const std::string destination = chooseDownloadPath(directory, suggestedName ? suggestedName : "", url, isTaken);

    reservedDestinations().insert(destination);
    g_object_set_data_full(G_OBJECT(download), kDestinationKey, std::make_unique<std::string>(destination).release(),
        destroyOwned<std::string>);
    // Never replace a file: if one appears under this name before the transfer ends, the download fails instead.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, destination.c_str());
    return TRUE;
}

void onFinished(WebKitDownload* download, gpointer) noexcept
{
    if (auto* destination = static_cast<std::string*>(g_object_get_data(G_OBJECT(download), kDestinationKey)))
        reservedDestinations().erase(*destination);
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) noexcept
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
    // "finished" follows "failed" too, so the name is free again either way.
    g_signal_connect(download, "finished", G_CALLBACK(onFinished), nullptr);
}

} // namespace

SavedFile saveIntoDownloads(std::string_view name, std::string_view contents)
{
    const std::string directory = currentDownloadDirectory();
    // A name taken between the choice and the creation (another program writing there) moves on to the next one.
    for (int tries = 0; tries < 100; ++tries) {
        const std::string path = chooseDownloadPath(directory, name, "", isTaken);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return { std::nullopt, std::strerror(errno) };
        }
        std::string_view left = contents;
        while (!left.empty()) {
            const ssize_t written = ::write(fd, left.data(), left.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                const std::string error = std::strerror(errno);
                ::close(fd);
                ::unlink(path.c_str());
                return { std::nullopt, error };
            }
            left.remove_prefix(std::size_t(written));
        }
        if (::close(fd) != 0) {
            const std::string error = std::strerror(errno);
            ::unlink(path.c_str());
            return { std::nullopt, error };
        }
        return { path, {} };
    }
    return { std::nullopt, "no free name" };
}

void watchDownloads(WebKitWebContext* context)
{
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

} // namespace shell

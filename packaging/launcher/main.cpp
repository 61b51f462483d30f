// AppRun.wrapped: starts the program named by the Exec= line of the desktop entry next to it, with the bundle's
// directories on every search path. It runs before any bundled library is reachable, so it needs only the C library.

#include "packaging/launcher/desktop_entry.h"
#include "packaging/launcher/search_paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(EXIT_FAILURE);
}

std::string applicationDirectory()
{
    char resolved[PATH_MAX];
    if (!realpath("/proc/self/exe", resolved))
        fail("Error: Could not access /proc/self/exe");
    std::string path(resolved);
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The first desktop entry in directory order: the bundle holds exactly one, so the order never matters in practice.
std::string firstDesktopEntry(const std::string& appDir)
{
    DIR* dir = opendir(appDir.c_str());
    if (!dir)
        fail("Error: Could not scan directory " + appDir);
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir)) {
        if (launcher::isDesktopEntryName(entry->d_name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    if (!found)
        fail("Error: No .desktop files found");
    return appDir + "/" + *found;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string appDir = applicationDirectory();
    const std::string entryPath = firstDesktopEntry(appDir);

    std::ifstream entry(entryPath, std::ios::binary);
    if (!entry)
        fail("Error: Could not open " + entryPath + ": " + std::strerror(errno));
    launcher::ExecLine line = launcher::readExecLine(entry);
    if (std::holds_alternative<launcher::ExecNotFound>(line))
        fail("Error: Executable not found, make sure there is a line starting with 'Exec='");
    if (std::holds_alternative<launcher::ExecTooLong>(line))
        fail("Error: The Exec= line of " + entryPath + " is longer than " + std::to_string(launcher::kMaxExecLength)
            + " characters");

    const std::vector<launcher::ExecWord> words = launcher::splitExecLine(std::get<std::string>(line));
    if (words.empty() || words.front().text.empty())
        fail("Error: The Exec= line of " + entryPath + " names no program");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    launcher::Expansion expansion = launcher::expandExec(words, arguments);
    for (const std::string& warning : expansion.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());

    // The engine's helper paths in the bundled libraries are relative to usr/.
    const std::string usrDir = appDir + "/usr";
    if (chdir(usrDir.c_str()) != 0)
        fail("Error: Could not cd into " + usrDir);

    const auto lookup = [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    for (const auto& [name, value] : launcher::launcherEnvironment(appDir, lookup))
        setenv(name.c_str(), value.c_str(), 1);

    std::vector<char*> execArgv;
    for (std::string& argument : expansion.argv)
        execArgv.push_back(argument.data());
    execArgv.push_back(nullptr);
    execvp(execArgv[0], execArgv.data());
    fail("Error: Error executing '" + expansion.argv[0] + "': " + std::strerror(errno));
}

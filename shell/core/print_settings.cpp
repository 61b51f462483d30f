/*
 * Reads and edits the saved printing choice as key-file text, and turns it into a route: the
 * dialog or silent printing. Parsing, editing and deciding work on values in memory; only the load
 * and store functions at the end touch the disk. Text that does not parse yields nullopt rather
 * than an error, and planPrint takes that as no choice at all.
 */
#include "shell/core/print_settings.h"

#include "shell/core/gref.h"

#include <glib.h>

namespace shell {

namespace {

constexpr const char* kBrenvoGroup = "Brenvo";
constexpr const char* kSilentKey = "silent";

using KeyFilePtr = std::unique_ptr<GKeyFile, GFree<g_key_file_unref>>;

KeyFilePtr parse(std::string_view text)
{
    KeyFilePtr file(g_key_file_new());
    // Comments are kept, so an edited file keeps what its editor wrote.
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr))
        return nullptr;
    return file;
}

} // namespace

std::optional<SavedPrintChoice> readSavedPrintChoice(std::string_view text)
{
    KeyFilePtr file = parse(text);
    // The page setup is only checked for being there; its contents are not looked at. The
    // printer's name must also not be empty.
    if (!file || !g_key_file_has_group(file.get(), kPageSetupGroup))
        return std::nullopt;
    GCharPtr printer(g_key_file_get_string(file.get(), kPrintSettingsGroup, "printer", nullptr));
    if (!printer || !*printer)
        return std::nullopt;
    GError* raw = nullptr;
    const bool isSilent = g_key_file_get_boolean(file.get(), kBrenvoGroup, kSilentKey, &raw);
    GErrorPtr error(raw);
    return SavedPrintChoice { printer.get(), isSilent && !error };
}

std::optional<std::string> withSilent(std::string_view text, bool isSilent)
{
    KeyFilePtr file = parse(text);
    if (!file)
        return std::nullopt;
    // Creates the group or the key when the text has none yet, so a file without the Brenvo group
    // can be given.
    g_key_file_set_boolean(file.get(), kBrenvoGroup, kSilentKey, isSilent);
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
    return std::string(data.get(), length);
}

PrintPlan planPrint(const std::optional<SavedPrintChoice>& saved, bool isDialogRequested)
{
    // The order matters: with nothing saved, even a requested dialog gets the reason NoChoice, and
    // a request wins over a saved silent choice.
    if (!saved)
        return { PrintRoute::Dialog, DialogReason::NoChoice };
    if (isDialogRequested)
        return { PrintRoute::Dialog, DialogReason::Requested };
    // The reason only fills the field here; it has no meaning on the silent route.
    if (saved->isSilent)
        return { PrintRoute::Silent, DialogReason::NoChoice };
    return { PrintRoute::Dialog, DialogReason::Preselected };
}

bool keepsChoice(DialogReason reason)
{
    return reason != DialogReason::OtherPage && reason != DialogReason::TooMany;
}

bool asksAfterDialog(DialogReason reason)
{
    // True for NoChoice, Requested and SavedPrinterFailed; Preselected is kept but not asked
    // about.
    return keepsChoice(reason) && reason != DialogReason::Preselected;
}

std::optional<std::string> loadPrintSettings(const std::string& path)
{
    char* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr))
        return std::nullopt;
    GCharPtr contents(raw);
    return std::string(contents.get(), length);
}

std::optional<std::string> storePrintSettings(const std::string& path, std::string_view text)
{
    // Success returns nullopt, the reverse of loadPrintSettings, where nullopt is the failure.
    GError* raw = nullptr;
    // Written to a temporary file, flushed and renamed over the old one: a crash leaves the old file or the new one.
    if (g_file_set_contents_full(path.c_str(), text.data(), gssize(text.size()), G_FILE_SET_CONTENTS_CONSISTENT, 0600, &raw))
        return std::nullopt;
    GErrorPtr error(raw);
    return std::string(error->message);
}

} // namespace shell

#pragma once
// The printing choice kept in print-settings.ini, and the choice between the print dialog and silent printing.
//
// The file is a key file: the groups "Print Settings" and "Page Setup" exactly as GTK writes them, and the group
// "Brenvo" with the key "silent". GLib only: no display is needed to read, change or decide.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kPrintSettingsFileName = "print-settings.ini";
inline constexpr const char* kPrintSettingsGroup = "Print Settings";
inline constexpr const char* kPageSetupGroup = "Page Setup";

struct SavedPrintChoice {
    std::string printer;
    bool isSilent = false;
};

/// What the file's text says; nullopt when it is not a key file or lacks the printer or the page setup: such a file
/// is ignored, and the next good print replaces it. A "silent" that is missing or not a boolean counts as false.
std::optional<SavedPrintChoice> readSavedPrintChoice(std::string_view text);

/// The text with the Brenvo group's "silent" set and every other group kept as it was; nullopt when the text is
/// not a key file.
std::optional<std::string> withSilent(std::string_view text, bool isSilent);

/// Why the print dialog comes up; it decides whether the question about silent printing follows a good print.
enum class DialogReason {
    NoChoice,           // nothing usable is saved: the first print, or the file was damaged
    Preselected,        // the cashier answered "Não": the dialog comes with the last choice
    Requested,          // Ctrl+Shift+P asked for it
    SavedPrinterFailed, // the silent print's printer is gone or refused the job
    OtherPage,          // a frame or a page of another origin asked: it never prints silently
    TooMany,            // the app asked for more silent prints in a short time than a till makes
};

enum class PrintRoute { Dialog,
    Silent };

struct PrintPlan {
    PrintRoute route = PrintRoute::Dialog;
    DialogReason reason = DialogReason::NoChoice; // for the dialog route
    bool operator==(const PrintPlan&) const = default;
};

/// Straight to the saved printer only when the cashier agreed to it and has not asked for the dialog since.
PrintPlan planPrint(const std::optional<SavedPrintChoice>&, bool isDialogRequested);

/// Whether a good print from a dialog shown for that reason is kept as the choice. A print for another page, or one
/// of a flood, says nothing about the till's receipts: it must not turn silent printing off or change the printer.
bool keepsChoice(DialogReason);

/// Whether a good print from a dialog shown for that reason is followed by the question. "Não" is not asked again.
bool asksAfterDialog(DialogReason);

/// The file's text; nullopt when it is missing or cannot be read.
std::optional<std::string> loadPrintSettings(const std::string& path);

/// Replaces the file at once (a reader never sees half a file), readable by the user alone like the rest of the
/// data directory. The error's text on failure.
std::optional<std::string> storePrintSettings(const std::string& path, std::string_view text);

} // namespace shell

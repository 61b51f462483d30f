#pragma once
// The receipt's one page for a roll: what the engine drew on long pages (shell/core/roll_paper.h), cut and put one
// after the other as a PDF of the roll's width and the receipt's length. The text stays text.

#include <string>
#include <variant>

#include "shell/core/roll_paper.h"

namespace shell {

struct RollReceipt {
    double widthPt = 0;
    double heightPt = 0;
};

/// Reads the engine's PDF and writes the receipt's. Any thread; the error's text when either file fails.
std::variant<RollReceipt, std::string> cutRollReceipt(const std::string& drawnPdf, const std::string& receiptPdf, const Paper& roll);

} // namespace shell

#pragma once
// Receipts on roll paper (thermal till printers: 58 and 80 mm rolls): one page at the roll's width, at 100 %, as long as
// the receipt. The engine paginates a print into pages of the page setup's paper size, and lays the page out 1.25 CSS
// pixels to a point of the printable width (text comes out 6.7 % larger than at 96 pixels to the inch). So the receipt
// is drawn first on long pages of a wider paper that the engine's scale brings back to the roll's width at exactly
// 96 CSS pixels to the inch, and the pages drawn are then cut into one page as long as what was drawn (roll_receipt.*).

#include <vector>

namespace shell {

/// A page setup's paper and margins, in millimetres.
struct Paper {
    double width = 0, height = 0;
    double top = 0, bottom = 0, left = 0, right = 0;
};

/// Roll paper: as thermal receipt printers offer it, no wider than 80 mm.
inline constexpr double kRollMaxWidthMm = 80;
bool isRollPaper(const Paper&);

inline constexpr double kPointsPerMm = 72 / 25.4;

/// What the engine is given to draw a receipt for that roll: the paper, with its margins (none at the bottom), and the
/// scale in percent that brings it back to the roll. The pages are as long as a PDF page may be.
struct RollDrawing {
    Paper paper;
    double scalePercent = 100;
};
RollDrawing rollDrawing(const Paper& roll);

/// One page that the engine drew for a RollDrawing: its height and how far down it holds something (points, from the
/// top; nothing drawn: 0).
struct DrawnPage {
    double heightPt = 0;
    double contentBottomPt = 0;
};

/// Where each drawn page goes on the receipt's one page, and how long that page is, in points.
struct RollCut {
    struct Slice {
        double offsetPt;     // how far down the receipt page the drawn page's top goes (it may be above the page)
        double clipTopPt;    // the part of the drawn page that is kept: from here
        double clipBottomPt; // to here (drawn page coordinates)
    };
    double widthPt = 0;
    double heightPt = 0;
    std::vector<Slice> slices;
};

/// The drawn pages one after the other, each without the margins that the engine left between them, and the roll's
/// bottom margin after the last thing drawn.
RollCut rollCut(const Paper& roll, const std::vector<DrawnPage>&);

} // namespace shell

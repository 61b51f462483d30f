#include "shell/core/roll_paper.h"

#include <algorithm>

namespace shell {

namespace {

// The engine lays a print out at this many CSS pixels per point of the printable width; CSS has 96 pixels to the inch,
// 72 points: 4 / 3. The scale that makes the engine's drawing 100 %:
constexpr double kEnginePixelsPerPoint = 1.25;
constexpr double kCssPixelsPerPoint = 96.0 / 72.0;
constexpr double kScale = kEnginePixelsPerPoint / kCssPixelsPerPoint; // 0.9375

// The longest page that PDF readers take (14,400 points, 200 inches).
constexpr double kLongestPageMm = 14400 / kPointsPerMm;

} // namespace

bool isRollPaper(const Paper& paper)
{
    // A tenth of a millimetre for the rounding of sizes given in points or inches.
    return paper.width > 0 && paper.width <= kRollMaxWidthMm + 0.1;
}

RollDrawing rollDrawing(const Paper& roll)
{
    // Everything the engine draws is scaled, its margins too: the paper and the margins are made larger by as much.
    RollDrawing drawing;
    drawing.scalePercent = kScale * 100;
    drawing.paper.width = roll.width / kScale;
    drawing.paper.height = kLongestPageMm;
    drawing.paper.top = roll.top / kScale;
    drawing.paper.bottom = 0;
    drawing.paper.left = roll.left / kScale;
    drawing.paper.right = roll.right / kScale;
    return drawing;
}

RollCut rollCut(const Paper& roll, const std::vector<DrawnPage>& pages)
{
    RollCut cut;
    cut.widthPt = roll.width * kPointsPerMm;
    const double top = roll.top * kPointsPerMm;
    double end = top; // how far down the receipt's drawing goes so far
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The first page keeps its top margin; each other one follows on from the one before, less its own. The
        // engine's scale shrinks a page's whole drawing: a full page ends short of its height.
        const double keepFrom = i == 0 ? 0 : top;
        const double keepTo = i + 1 == pages.size() ? std::max(top, pages[i].contentBottomPt) : pages[i].heightPt * kScale;
        const double shift = (i == 0 ? 0 : end) - keepFrom;
        cut.slices.push_back({ shift, keepFrom, keepTo });
        end = shift + keepTo;
    }
    cut.heightPt = end + roll.bottom * kPointsPerMm;
    return cut;
}

} // namespace shell

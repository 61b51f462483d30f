#include "shell/core/roll_paper.h"

#include <gtest/gtest.h>

namespace {

using shell::DrawnPage;
using shell::kPointsPerMm;
using shell::Paper;

constexpr Paper kRoll80 { 80, 297, 5, 4, 3, 3 };

TEST(RollPaper, ARollIsAPaperNoWiderThanEightyMillimetres)
{
    for (double width : { 48.0, 57.5, 58.0, 80.0, 80.05 })
        EXPECT_TRUE(shell::isRollPaper({ width, 3276 })) << width;
    for (double width : { 0.0, 80.5, 105.0, 210.0 })
        EXPECT_FALSE(shell::isRollPaper({ width, 297 })) << width;
}

TEST(RollPaper, TheEngineDrawsOnAWiderPaperThatItsScaleBringsBackToTheRoll)
{
    const shell::RollDrawing drawing = shell::rollDrawing(kRoll80);
    const double scale = drawing.scalePercent / 100;
    EXPECT_DOUBLE_EQ(drawing.scalePercent, 93.75);
    // What the engine draws, scaled, is the roll with its own margins.
    EXPECT_DOUBLE_EQ(drawing.paper.width * scale, 80);
    EXPECT_DOUBLE_EQ(drawing.paper.left * scale, 3);
    EXPECT_DOUBLE_EQ(drawing.paper.right * scale, 3);
    EXPECT_DOUBLE_EQ(drawing.paper.top * scale, 5);
    EXPECT_EQ(drawing.paper.bottom, 0);
    // The engine lays out 1.25 CSS pixels to a printable point: the roll's printable 74 mm are its 279.7 CSS pixels.
    const double printablePt = (drawing.paper.width - drawing.paper.left - drawing.paper.right) * kPointsPerMm;
    EXPECT_NEAR(printablePt * 1.25, 74 / 25.4 * 96, 1e-9);
    // The longest page PDF readers take.
    EXPECT_NEAR(drawing.paper.height * kPointsPerMm, 14400, 1e-6);
}

TEST(RollPaper, TheReceiptIsAsLongAsWhatWasDrawnAndTheBottomMargin)
{
    const double top = 5 * kPointsPerMm, bottom = 4 * kPointsPerMm;
    // One page: cut after the last thing drawn.
    shell::RollCut cut = shell::rollCut(kRoll80, { DrawnPage { 15000, 300 } });
    EXPECT_DOUBLE_EQ(cut.widthPt, 80 * kPointsPerMm);
    EXPECT_DOUBLE_EQ(cut.heightPt, 300 + bottom);
    ASSERT_EQ(cut.slices.size(), 1u);
    EXPECT_DOUBLE_EQ(cut.slices[0].offsetPt, 0);
    EXPECT_DOUBLE_EQ(cut.slices[0].clipTopPt, 0);
    EXPECT_DOUBLE_EQ(cut.slices[0].clipBottomPt, 300);

    // A receipt longer than a page: the second page follows the first's drawing, less its top margin.
    cut = shell::rollCut(kRoll80, { DrawnPage { 15360, 14400 }, DrawnPage { 15360, 500 } });
    ASSERT_EQ(cut.slices.size(), 2u);
    const double firstEnd = 15360 * 0.9375;
    EXPECT_DOUBLE_EQ(cut.slices[0].clipBottomPt, firstEnd);
    EXPECT_DOUBLE_EQ(cut.slices[1].clipTopPt, top);
    EXPECT_DOUBLE_EQ(cut.slices[1].offsetPt + top, firstEnd);
    EXPECT_DOUBLE_EQ(cut.heightPt, firstEnd + (500 - top) + bottom);

    // Nothing drawn: the margins alone.
    cut = shell::rollCut(kRoll80, { DrawnPage { 15360, 0 } });
    EXPECT_DOUBLE_EQ(cut.heightPt, top + bottom);
}

} // namespace

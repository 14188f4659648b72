// Where the picture goes in a terminal that takes images, and which way of drawing the
// terminal's answers and the settings choose.
#include <gtest/gtest.h>

#include <string>

#include "frontend/tty/pixels.h"
#include "frontend/tty/tty_settings.h"

namespace {

// The picture is 640 x 200 before scaling. In the first case 230 cells of 6 give 1380 pixels;
// scale 2 takes 1280, so x0 is 100 / 2 = 50. y0 is (520 - 400) / 2 = 60: the centring is in the
// full window height, not in the 507 above the last row.
TEST(TtyPixels, LargestWholeScaleCentredWithTheLastRowFree)
{
    struct Case {
        const char* text;
        int cols, rows, cellW, cellH, maxW, maxH;
        // A scale of 0 means that the picture does not fit; x0 and y0 are then not compared.
        int scale, x0, y0;
    };
    // With 64 x 11 cells of 10 x 20, centring alone would put y0 at 10 and the bottom at 210, past
    // the 200 usable, so 0 is wanted. At 107 x 17 the same rule turns 10 into 8, and the padded
    // image is 641 x 208, which a limit of 640 or 207 refuses.
    const Case cases[] = {
        {"xterm 230 x 40 of 6 x 13", 230, 40, 6, 13, 1380, 520, 2, 50, 60},
        {"its largest image would cut scale 2", 230, 40, 6, 13, 1000, 1000, 1, 370, 160},
        {"no limit given", 200, 60, 10, 20, 0, 0, 3, 40, 300},
        {"the last row is kept free", 64, 11, 10, 20, 0, 0, 1, 0, 0},
        {"one row short of that", 64, 10, 10, 20, 0, 0, 0, 0, 0},
        {"too narrow", 63, 40, 10, 20, 0, 0, 0, 0, 0},
        {"no cell size", 200, 60, 0, 0, 0, 0, 0, 0, 0},
        {"height decides", 400, 22, 10, 20, 0, 0, 2, 1360, 20},
        // xterm's largest image is its text area: at the smallest size that holds the picture
        // the image with its padding to the cell corner (1 x 8 pixels) still fits.
        {"xterm at exactly 107 x 17 of 6 x 13", 107, 17, 6, 13, 642, 221, 1, 1, 8},
        {"one pixel less of image", 107, 17, 6, 13, 640, 221, 0, 0, 0},
        {"the padding counts in height too", 107, 17, 6, 13, 642, 207, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PixelLayout l = FitPixels(c.cols, c.rows, c.cellW, c.cellH, c.maxW, c.maxH);
        EXPECT_EQ(l.scale, c.scale) << c.text;
        if (c.scale > 0) {
            EXPECT_EQ(l.x0, c.x0) << c.text;
            EXPECT_EQ(l.y0, c.y0) << c.text;
            // Since centring counts the last row in, the bottom edge needs its own check: 60 + 400
            // = 460 is within 39 x 13 = 507.
            EXPECT_LE(l.y0 + 200 * l.scale, (c.rows - 1) * c.cellH) << c.text;
        }
    }
}

// A sixel update is whole six-pixel bands from a cell's corner, covering the rows asked for,
// never into the last text row: where rounding down would reach it, the update starts a cell
// higher instead.
TEST(TtyPixels, SixelUpdatesAreWholeBandsFromACellCorner)
{
    struct Case {
        const char* text;
        // usableH is the pixel row at which the free last text row starts, or 0 when no limit is
        // known.
        int cellH, usableH, top, bottom;
        int wantTop, wantBottom;
    };
    // Rows 34 to 51 are 17 high, so three bands of six end at 52. For 425 to 442 the end may not
    // pass 442, and going up by cells of 17, the first height that six divides is 102, hence 340.
    const Case cases[] = {
        {"a cell row of 17", 17, 442, 34, 51, 34, 52},
        {"already whole bands", 12, 480, 24, 48, 24, 48},
        {"three cell rows of 13", 13, 507, 39, 78, 39, 81},
        {"the last cell row above the free one", 17, 442, 425, 442, 340, 442},
        {"no limit known", 17, 0, 425, 442, 425, 443},
    };
    for (const Case& c : cases) {
        PixelLayout l;
        l.cellW = 8;
        l.cellH = c.cellH;
        l.usableH = c.usableH;
        l.scale = 1;
        int top = c.top, bottom = c.bottom;
        // Both rows are read as the range asked for and overwritten with the range to send, so the
        // checks below compare them with c.top and c.bottom.
        SixelRows(l, &top, &bottom);
        EXPECT_EQ(top, c.wantTop) << c.text;
        EXPECT_EQ(bottom, c.wantBottom) << c.text;
        EXPECT_EQ(top % c.cellH, 0) << c.text;
        EXPECT_EQ((bottom - top) % 6, 0) << c.text;
        EXPECT_LE(top, c.top) << c.text;
        EXPECT_GE(bottom, c.bottom) << c.text;
        if (c.usableH) {
            EXPECT_LE(bottom, c.usableH) << c.text;
        }
    }
}

// What the too-small message names is a size at which the picture fits; where the window would
// hold it but the terminal's largest image does not, that limit is named instead.
TEST(TtyPixels, ShortfallNamesASizeThatWorks)
{
    struct Case {
        const char* text;
        int cols, rows, cellW, cellH, maxW, maxH;
        bool window;
        int needW, needH, haveW, haveH;
    };
    // For cells of 6 x 13, 640 pixels take 107 columns (642) and 200 take 16 rows, plus the free
    // one: 17 x 13 = 221. In the last case the window is large enough; x0 = 280 and y0 = 160 lie 4
    // pixels past a cell corner each way, so the image needs 644 x 204.
    const Case cases[] = {
        {"xterm's 80 x 24 of 6 x 13", 80, 24, 6, 13, 480, 312, true, 642, 221, 480, 312},
        {"foot after three Ctrl+minus: more cells, no more pixels", 112, 29, 5, 20, 0, 0, true, 640, 220, 560, 580},
        {"wide enough, one row short", 107, 16, 6, 13, 642, 208, true, 642, 221, 642, 208},
        {"a window that holds it, an image limit that does not", 200, 40, 6, 13, 600, 400, false, 644, 204, 600, 400},
    };
    for (const Case& c : cases) {
        const PixelShortfall s = ShortfallOf(c.cols, c.rows, c.cellW, c.cellH, c.maxW, c.maxH);
        EXPECT_EQ(s.window, c.window) << c.text;
        EXPECT_EQ(s.needW, c.needW) << c.text;
        EXPECT_EQ(s.needH, c.needH) << c.text;
        EXPECT_EQ(s.haveW, c.haveW) << c.text;
        EXPECT_EQ(s.haveH, c.haveH) << c.text;
        if (c.window) {
            // A terminal whose largest image is its text area (xterm, foot) shows the picture
            // at the size named.
            const int cols = c.needW / c.cellW, rows = c.needH / c.cellH;
            // The size named is turned back into cells and must give scale 1. A limit that was set
            // grows with the window, while one of 0 stays unlimited.
            EXPECT_EQ(FitPixels(cols, rows, c.cellW, c.cellH, c.maxW ? c.needW : 0, c.maxH ? c.needH : 0).scale, 1)
                << c.text;
        } else {
            // Here the window stays as it is and only the image limit is raised to the size named.
            EXPECT_EQ(FitPixels(c.cols, c.rows, c.cellW, c.cellH, c.needW, c.needH).scale, 1) << c.text;
        }
    }
}

TEST(TtyPixels, SettingsAndAnswersChooseTheDrawing)
{
    TerminalReplies none, sixel, kitty, both;
    sixel.sixel = true;
    kitty.kitty = true;
    both.sixel = both.kitty = true;
    struct Case {
        const char* text;
        const char* graphics;
        TerminalReplies replies;
        bool cellKnown;
        bool ok;
        TtyGraphics want;
    };
    // A null, an empty and an "auto" setting all mean automatic, which falls back to Braille
    // instead of failing. A drawing asked for by name does not need the terminal's answer, but
    // kitty without a cell size is an error.
    const Case cases[] = {
        {"auto, nothing offered", "auto", none, true, true, TtyGraphics::Braille},
        {"auto, sixel", nullptr, sixel, true, true, TtyGraphics::Sixel},
        {"auto, kitty", "", kitty, true, true, TtyGraphics::Kitty},
        {"auto, both: kitty first", "auto", both, true, true, TtyGraphics::Kitty},
        {"auto, no cell size", "auto", both, false, true, TtyGraphics::Braille},
        {"braille by name", "braille", both, true, true, TtyGraphics::Braille},
        {"sixel by name, unasked", "sixel", none, true, true, TtyGraphics::Sixel},
        {"kitty by name without a cell size", "kitty", kitty, false, false, TtyGraphics::Braille},
    };
    for (const Case& c : cases) {
        TtySettings s;
        std::string error;
        ASSERT_TRUE(ParseTtySettings(c.graphics, nullptr, nullptr, &s, &error)) << c.text << ": " << error;
        TtyGraphics chosen = TtyGraphics::Braille;
        EXPECT_EQ(ChooseGraphics(s, c.replies, c.cellKnown, &chosen, &error), c.ok) << c.text;
        // On failure only the message is checked, so the drawing in that row of the table is not
        // compared.
        if (c.ok)
            EXPECT_EQ(chosen, c.want) << c.text;
        else
            EXPECT_NE(error.find("pixels"), std::string::npos) << c.text << ": " << error;
    }
}

TEST(TtyPixels, CellSizeFromTheKernelThenTheAnswers)
{
    TerminalReplies cell, area;
    cell.cellW = 9;
    cell.cellH = 18;
    area.areaW = 1600;
    area.areaH = 1000;
    // The answers' numbers go to 99999: 200 such cells would overflow the picture's sums.
    TerminalReplies huge, hugeArea;
    huge.cellW = huge.cellH = 99999;
    hugeArea.areaW = hugeArea.areaH = 99999;
    struct Case {
        const char* text;
        int pxW, pxH;
        TerminalReplies replies;
        bool known;
        int w, h;
    };
    // Division rounds down: 1384 / 230 is 6 and 524 / 40 is 13, and these win over the 9 x 18
    // answer given with them. The text area gives 1600 / 200 = 8 and 1000 / 50 = 20.
    const Case cases[] = {
        {"the window size has pixels", 1384, 524, cell, true, 6, 13},
        {"a cell size answer", 0, 0, cell, true, 9, 18},
        {"a text area answer", 0, 0, area, true, 8, 20},
        {"nothing", 0, 0, TerminalReplies{}, false, 0, 0},
        {"a cell larger than any window", 0, 0, huge, false, 0, 0},
        {"a text area larger than any window", 0, 0, hugeArea, false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        // The grid is 230 x 40 for the case with window pixels and 200 x 50 for the others.
        EXPECT_EQ(CellPixels(c.pxW ? 230 : 200, c.pxH ? 40 : 50, c.pxW, c.pxH, c.replies, &w, &h), c.known) << c.text;
        if (c.known) {
            EXPECT_EQ(w, c.w) << c.text;
            EXPECT_EQ(h, c.h) << c.text;
        }
    }
}

TEST(TtyPixels, UnusableSettingsAreNamed)
{
    struct Case {
        const char* graphics;
        const char* palette;
        const char* names;
    };
    // Each case has one bad value, so the variable named in the error must be the one at fault.
    // "Sixel" shows that names are matched by case.
    const Case cases[] = {{"ascii", nullptr, "ENVTUNE_TTY_GRAPHICS"}, {"Sixel", nullptr, "ENVTUNE_TTY_GRAPHICS"},
                          {nullptr, "amber", "ENVTUNE_PALETTE"}};
    for (const Case& c : cases) {
        TtySettings s;
        std::string error;
        EXPECT_FALSE(ParseTtySettings(c.graphics, c.palette, nullptr, &s, &error));
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
    }
    TtySettings s;
    std::string error;
    // The escape delay arrives as text and is kept as a number of milliseconds.
    ASSERT_TRUE(ParseTtySettings("kitty", "plain", "250", &s, &error));
    EXPECT_FALSE(s.automatic);
    EXPECT_EQ(s.graphics, TtyGraphics::Kitty);
    EXPECT_EQ(s.palette.off, (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(s.escapeDelayMs, 250);
}

}  // namespace

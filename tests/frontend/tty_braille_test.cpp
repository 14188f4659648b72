// Braille cells from the 1-bit picture, and redraws that write only what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/tty/braille.h"
#include "frontend/tty/too_small.h"

namespace {

// Checks braille cells at three levels: the dots computed from a 1-bit picture, the bytes an
// update writes, and what a terminal shows once it has taken them. A test sets pixels in a
// Picture, hands its bits and an origin to a BrailleCanvas, and compares the output with expected
// bytes or plays it into ModelTerminal. The canvas remembers what it drew, so the order of updates
// within a test matters, and the output string is emptied between them to hold one update alone.
// The too-small messages go through the same model and are then searched as text.
constexpr int kStride = 80;

struct Picture {
    uint8_t bits[kStride * 200] = {};
    // The leftmost pixel is a byte's highest bit: x = 10 lands in byte 1 as 0x80 >> 2 = 0x20.
    // Callers keep x in 0..639 and y in 0..199.
    void Set(int x, int y) { bits[y * kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
};

struct DotCase {
    const char* text;
    std::vector<std::pair<int, int>> pixels;   // relative to the cell's top-left
    int col, row;
    // Bits 0-2 are the left column's top three dots, bits 3-5 the right column's, and bits 6 and 7
    // the bottom left and bottom right.
    uint8_t want;
};

TEST(TtyBraille, PixelsBecomeTheirDots)
{
    const DotCase cases[] = {
        {"empty", {}, 0, 0, 0x00},
        {"top left is dot 1", {{0, 0}}, 0, 0, 0x01},
        {"left column is dots 1 2 3 7", {{0, 1}}, 0, 0, 0x02},
        {"third row left is dot 3", {{0, 2}}, 0, 0, 0x04},
        {"bottom left is dot 7", {{0, 3}}, 0, 0, 0x40},
        {"top right is dot 4", {{1, 0}}, 0, 0, 0x08},
        {"right column is dots 4 5 6 8", {{1, 1}, {1, 2}}, 0, 0, 0x30},
        {"bottom right is dot 8", {{1, 3}}, 0, 0, 0x80},
        {"all eight", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}, 0, 0, 0xFF},
        {"a cell inside a byte", {{0, 0}, {1, 3}}, 3, 0, 0x81},
        {"the last cell of a byte", {{1, 0}}, 3, 7, 0x08},
        {"the bottom-right cell of the screen", {{1, 3}}, 319, 49, 0x80},
    };
    for (const DotCase& c : cases) {
        // A fresh picture for each case, or dots of earlier cases would show up in the neighbour
        // checks.
        Picture p;
        // A cell is 2 pixels wide and 4 high, so offset (1, 3) in cell (319, 49) is pixel (639,
        // 199), the picture's last.
        for (auto [dx, dy] : c.pixels)
            p.Set(c.col * 2 + dx, c.row * 4 + dy);
        EXPECT_EQ(BrailleDots(p.bits, c.col, c.row), c.want) << c.text;
        // The neighbours see none of it.
        if (c.col + 1 < kBrailleCols) {
            EXPECT_EQ(BrailleDots(p.bits, c.col + 1, c.row), 0) << c.text << ": right neighbour";
        }
        // The bottom row has no cell below: row 50 would start at y = 200, past the picture's end.
        if (c.row + 1 < kBrailleRows) {
            EXPECT_EQ(BrailleDots(p.bits, c.col, c.row + 1), 0) << c.text << ": cell below";
        }
        // A whole row of cells at once gives the same dots.
        uint8_t row[kBrailleCols];
        // The array starts uninitialised, so the call must fill in the blank cells too for the
        // loop below to pass.
        BrailleRowDots(p.bits, c.row, row);
        for (int col = 0; col < kBrailleCols; ++col)
            ASSERT_EQ(row[col], col == c.col ? c.want : 0) << c.text << ": column " << col << " of the row";
    }
}

TEST(TtyBraille, DotsAreTheBraillePatternsBlock)
{
    // The dot byte is the offset into the Unicode block: 0x01 gives U+2801, 0xFF gives U+28FF. The
    // three calls share one string, which also shows that each appends.
    std::string s;
    AppendBraille(&s, 0x00);
    AppendBraille(&s, 0x01);
    AppendBraille(&s, 0xFF);
    EXPECT_EQ(s, "\u2800\u2801\u28FF");
}

// Applies the canvas's output to a model terminal, so the test sees what a person would.
struct ModelTerminal {
    int cols, rows;
    // One string per cell, row by row, because a braille character takes three bytes of UTF-8.
    std::vector<std::string> cells;
    // The cursor, counted from 0 while escape sequences count from 1.
    int cx = 0, cy = 0;
    ModelTerminal(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c * r), " ") {}

    // Understands just cursor moves ending in H and clears ending in J; other bytes are drawn as
    // characters. A failed ASSERT returns from here only, and the calling test runs on.
    void Apply(const std::string& out)
    {
        // No increment here: each branch moves i past what it has consumed.
        for (size_t i = 0; i < out.size();) {
            if (out[i] == '\x1b') {
                size_t end = out.find_first_of("HJ", i);
                ASSERT_NE(end, std::string::npos);
                if (out[end] == 'H') {
                    int r = 0, c = 0;
                    ASSERT_EQ(std::sscanf(out.c_str() + i, "\x1b[%d;%dH", &r, &c), 2);
                    cy = r - 1;
                    cx = c - 1;
                } else {
                    // A clear blanks the cells but leaves the cursor where it was.
                    cells.assign(cells.size(), " ");
                }
                i = end + 1;
            } else {
                // A lead byte of the form 0xE? begins a three-byte character, as braille's 0xE2
                // does; anything else counts as one byte, so two-byte characters would be split.
                size_t n = (static_cast<uint8_t>(out[i]) & 0xE0) == 0xE0 ? 3 : 1;
                ASSERT_TRUE(cx < cols && cy < rows) << "drawn outside the terminal";
                cells[cy * cols + cx] = out.substr(i, n);
                // The cursor doesn't wrap. It may rest just past the last column, and only a
                // further character there fails the check above.
                ++cx;
                i += n;
            }
        }
    }
    std::string At(int c, int r) const { return cells[r * cols + c]; }
};

std::string Braille(uint8_t dots)
{
    std::string s;
    AppendBraille(&s, dots);
    return s;
}

TEST(TtyBraille, CanvasDrawsAllOnceThenOnlyChanges)
{
    Picture p;
    p.Set(0, 0);
    p.Set(639, 199);
    // Room for 320 x 50 cells at origin (1, 1) with a blank margin of one cell on each side, where
    // stray output would show.
    ModelTerminal term(322, 52);
    BrailleCanvas canvas;
    std::string out;
    canvas.Update(p.bits, 1, 1, &out);
    term.Apply(out);
    EXPECT_EQ(term.At(1, 1), Braille(0x01)) << "top-left cell at the origin";
    EXPECT_EQ(term.At(320, 50), Braille(0x80)) << "bottom-right cell";
    EXPECT_EQ(term.At(2, 1), Braille(0x00)) << "blank cells are drawn as blank braille";
    EXPECT_EQ(term.At(0, 0), " ") << "nothing outside the picture";

    out.clear();
    canvas.Update(p.bits, 1, 1, &out);
    EXPECT_TRUE(out.empty()) << "an unchanged picture writes nothing";

    p.Set(100, 100);   // cell (50, 25)
    p.Set(104, 100);   // cell (52, 25): one unchanged cell between
    p.Set(300, 20);    // cell (150, 5)
    out.clear();
    canvas.Update(p.bits, 1, 1, &out);
    // About 28 bytes are needed: a move and three characters for cells 50 to 52, then a move and
    // one character for cell 150. A full redraw takes 48000 for the characters alone.
    EXPECT_LT(out.size(), 60u) << "only the changed cells: " << out.size() << " bytes";
    term.Apply(out);
    EXPECT_EQ(term.At(51, 26), Braille(0x01));
    EXPECT_EQ(term.At(52, 26), Braille(0x00)) << "the cell between keeps its content";
    EXPECT_EQ(term.At(53, 26), Braille(0x01));
    EXPECT_EQ(term.At(151, 6), Braille(0x01));

    // The picture stays the same, so only the forgotten state can make the next update write.
    canvas.Invalidate();
    out.clear();
    canvas.Update(p.bits, 1, 1, &out);
    EXPECT_GT(out.size(), static_cast<size_t>(kBrailleCols * kBrailleRows * 3)) << "invalidated: all again";
}

// The bytes of an update that changes cells of one row: one or two unchanged cells between
// two changed ones are written again, a longer stretch is jumped over with a move.
TEST(TtyBraille, ShortGapsAreWrittenAgainLongOnesJumped)
{
    struct Case {
        const char* text;
        std::vector<int> changed;   // cells of row 3 that get their top-left dot
        std::vector<std::vector<int>> spans;   // the runs of cells written, each after a move
    };
    const Case cases[] = {
        {"one cell", {7}, {{7}}},
        {"neighbours", {10, 11}, {{10, 11}}},
        {"one between", {10, 12}, {{10, 11, 12}}},
        {"two between", {10, 13}, {{10, 11, 12, 13}}},
        {"three between", {10, 14}, {{10}, {14}}},
        {"two between across 64 cells", {62, 65}, {{62, 63, 64, 65}}},
        {"neighbours across 64 cells", {127, 128}, {{127, 128}}},
        {"three between across 64 cells", {190, 194}, {{190}, {194}}},
        {"the row's ends", {0, 2, 317, 319}, {{0, 1, 2}, {317, 318, 319}}},
    };
    for (const Case& c : cases) {
        Picture p;
        BrailleCanvas canvas;
        std::string out;
        // Uses up the first full draw, so that the update under test writes changes only.
        canvas.Update(p.bits, 4, 2, &out);
        for (int col : c.changed)
            p.Set(2 * col, 4 * 3);
        std::string want;
        for (const std::vector<int>& span : c.spans) {
            // The origin is (4, 2), so cell 10 of row 3 is moved to at column 14, row 5, counted
            // from 0. The expected bytes come from the same helpers the other tests use; what is
            // tested here is where runs begin and end.
            AppendMoveTo(&want, 4 + span[0], 2 + 3);
            for (int col : span) {
                // A gap cell inside a span has no dots in this picture, so it is written again as
                // blank braille.
                const bool set = std::find(c.changed.begin(), c.changed.end(), col) != c.changed.end();
                AppendBraille(&want, set ? 0x01 : 0x00);
            }
        }
        out.clear();
        canvas.Update(p.bits, 4, 2, &out);
        // Two gap cells cost 6 bytes, less than a 7-byte move such as the one to row 6, column 18;
        // three cost 9, so jumping is shorter.
        EXPECT_EQ(out, want) << c.text;
    }
}

// After each update the terminal shows the picture the screen holds, whatever changed: a pixel
// at a cell's edge, in the last column or row, at a 64-cell boundary, one cleared again, and
// after the terminal was cleared.
TEST(TtyBraille, EachUpdateLeavesThePictureOnTheTerminal)
{
    struct Step {
        const char* text;
        std::vector<std::pair<int, int>> flips;   // pixels turned over before the update
        bool cleared = false;                     // the terminal cleared and the canvas told
    };
    const Step steps[] = {
        {"the first picture", {{0, 0}, {639, 199}, {320, 100}}},
        {"a cell's right pixel", {{3, 5}}},
        {"a cell's bottom row", {{10, 7}}},
        {"the next cell's first pixel", {{4, 8}}},
        {"the last column", {{639, 50}}},
        {"the last row", {{200, 199}}},
        {"the bottom-right pixel cleared", {{639, 199}}},
        {"either side of 64 cells", {{127, 40}, {128, 40}}},
        {"a pixel set and another cleared in one cell", {{320, 100}, {321, 101}}},
        {"three cells apart, then one", {{100, 60}, {106, 60}, {110, 60}}},
        {"nothing", {}},
        {"after a clear", {{500, 150}}, true},
        {"the same pixel back", {{500, 150}}},
    };
    // Picture, terminal and canvas live through all the steps, so each step builds on those before
    // it and their order matters.
    Picture p;
    ModelTerminal term(323, 53);
    BrailleCanvas canvas;
    for (const Step& s : steps) {
        // XOR turns a pixel over, so naming it in a later step clears it: (639, 199) is set by the
        // first step and cleared by the seventh.
        for (auto [x, y] : s.flips)
            p.bits[y * kStride + x / 8] ^= static_cast<uint8_t>(0x80 >> (x % 8));
        // Both halves belong together: without Invalidate the canvas would take its old cells as
        // still shown and leave most of the terminal blank.
        if (s.cleared) {
            term.Apply("\x1b[2J");
            canvas.Invalidate();
        }
        std::string out;
        canvas.Update(p.bits, 2, 1, &out);
        term.Apply(out);
        // Every cell is compared, not just the flipped ones, so a wrong write elsewhere is caught
        // too.
        for (int row = 0; row < kBrailleRows; ++row)
            for (int col = 0; col < kBrailleCols; ++col)
                ASSERT_EQ(term.At(2 + col, 1 + row), Braille(BrailleDots(p.bits, col, row)))
                    << s.text << ": cell " << col << ", " << row;
        EXPECT_EQ(out.empty(), s.flips.empty()) << s.text;
    }
}

TEST(TtyBraille, TooSmallMessageIsCentredAndFits)
{
    struct SizeCase {
        const char* text;
        int cols, rows;
    };
    const SizeCase cases[] = {{"a common terminal", 80, 24}, {"narrow", 30, 10}, {"one line", 200, 1}, {"four lines", 100, 4}};
    for (const SizeCase& c : cases) {
        std::string out;
        AppendTooSmall(&out, c.cols, c.rows);
        // The model has exactly the size passed to the message, so a line that is too long or too
        // low fails in Apply.
        ModelTerminal term(c.cols, c.rows);
        term.Apply(out);
        // Rows are joined without a separator; a phrase is found if it stands unbroken on one row.
        std::string all;
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.cols; ++col)
                all += term.At(col, r);
        EXPECT_NE(all.find("320 x 50"), std::string::npos) << c.text << ": says the size it needs";
        // Smaller terminals need only name the required size. Of the cases, 80 x 24 and 100 x 4
        // get this far, and only 80 x 24 also meets the next condition.
        if (c.cols >= 45 && c.rows >= 4) {
            EXPECT_NE(all.find("this terminal has " + std::to_string(c.cols) + " x " + std::to_string(c.rows)),
                      std::string::npos) << c.text;
            EXPECT_NE(all.find("font smaller"), std::string::npos) << c.text << ": says how";
        }
        if (c.cols >= 64 && c.rows >= 5) {
            EXPECT_NE(all.find("--tty-graphics sixel"), std::string::npos) << c.text << ": names the images";
        }
    }
    std::string out;
    AppendTooSmall(&out, 80, 24);
    ModelTerminal term(80, 24);
    term.Apply(out);
    EXPECT_EQ(term.At(0, 11), " ") << "centred, not at the left edge";
}

// In image modes only pixels count: the message names them, says that a larger window helps and
// a smaller font does not, or, where the terminal's largest image is short, that limit.
TEST(TtyBraille, TooSmallForImagesSpeaksInPixels)
{
    struct ImageCase {
        const char* text;
        int cols, rows;
        // The flag picks the wording: true speaks of the window, false of the terminal's largest
        // image. The numbers are the needed width and height, then those available.
        PixelShortfall s;
        std::vector<std::string> want;
    };
    const ImageCase cases[] = {
        {"xterm at 80 x 24", 80, 24, {true, 642, 221, 480, 312},
         {"needs 642 x 221 pixels", "this window has 480 x 312", "Enlarge the window", "smaller font"}},
        {"a narrow one keeps the need", 20, 10, {true, 640, 220, 100, 200}, {"needs 640 x 220 px"}},
        {"xterm's maxGraphicSize", 200, 40, {false, 644, 204, 600, 400},
         {"images of 644 x 204 pixels", "takes 600 x 400 at most", "maxGraphicSize"}},
    };
    for (const ImageCase& c : cases) {
        std::string out;
        AppendTooSmallForImages(&out, c.cols, c.rows, c.s);
        ModelTerminal term(c.cols, c.rows);
        term.Apply(out);
        std::string all;
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.cols; ++col)
                all += term.At(col, r);
        // At 20 columns "needs 640 x 220 px" fits with its 18 characters, while "pixels" in full
        // would make it 22.
        for (const std::string& w : c.want)
            EXPECT_NE(all.find(w), std::string::npos) << c.text << ": " << w;
        EXPECT_EQ(all.find("characters"), std::string::npos) << c.text << ": no count of characters";
    }
}

}  // namespace

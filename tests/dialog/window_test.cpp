// Windows on the framebuffer: frame, title bar, shadow, client area, save-under and close.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dialog/window.h"
#include "gfx/graph.h"
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"
#include "sys/mem.h"

namespace {

constexpr uint16_t kDialogFlags = 0x0052;

// An answer of 0 lets the failed allocation stand, so the caller has to live without the block.
int16_t GiveUp(uint16_t) { return 0; }

uint16_t lastFailedSize = 0;
// The answer 1 has the allocation tried again, so the window still opens and the test learns the
// size without disturbing it.
int16_t NoteSizeAndRetry(uint16_t size)
{
    lastFailedSize = size;
    return 1;
}

class Windows : public ::testing::Test {
protected:
    // Opening a window changes the colour, rule, font and fill pattern and leaves them changed,
    // and that state is global. It is set afresh here so that a test does not depend on the one
    // before it.
    void SetUp() override
    {
        ResetGraphState();
        machine->Screen().SetMode(0x06);
        // The display's start-up defaults.
        SetColor(1);
        SetRule(0);
        SetLineStyle(0xFFFF);
        SetFont(FONT_10X11);
        SetPos(0, 0);
    }
    // The failure countdown and the hook live outside the fixture. Putting them back here covers a
    // test that stops at a failed ASSERT too.
    void TearDown() override
    {
        MemFailAfter(0);
        SetMemFailHook(OrbMemFail);
    }

    int Px(int x, int y) { return machine->Screen().Pixel(x, y); }
    uint8_t* Bits() { return machine->Screen().MutableBits(); }
    std::vector<uint8_t> Snapshot()
    {
        // The bytes are copied, so drawing after a snapshot cannot alter it.
        const uint8_t* b = machine->Screen().Bits();
        return std::vector<uint8_t>(b, b + Framebuffer::kStride * Framebuffer::kHeight);
    }
    void FillScreen(uint8_t byte) { std::memset(Bits(), byte, Framebuffer::kStride * Framebuffer::kHeight); }
    // Every pixel of the rectangle has the colour.
    bool All(int x1, int y1, int x2, int y2, int colour)
    {
        // Both corners belong to the rectangle. An empty range, such as y2 < y1, gives true
        // without looking at a pixel.
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (Px(x, y) != colour)
                    return false;
        return true;
    }
    // The rectangle shows the 50 % checkerboard, aligned to the screen.
    bool Checkered(int x1, int y1, int x2, int y2)
    {
        // A pixel is lit when x + y is odd: (301,44) sums to 345 and is lit, (302,44) is not. The
        // sum uses screen coordinates, not the rectangle's own.
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (Px(x, y) != ((x + y) & 1))
                    return false;
        return true;
    }

    ScopedMachine machine;
};

TEST_F(Windows, DialogWindowFrameTitleAndClientArea)
{
    // The screen starts lit, so a clear client area must come from the window's own drawing.
    FillScreen(0xFF);
    Window* w = OpenWindow(kDialogFlags, 100, 40, 300, 120, "Title");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->flags, kDialogFlags);
    EXPECT_EQ(w->font, FONT_10X11);
    // The left border gives 100 + 2, and the bar takes the place of the top border: 40 + 12. The
    // width is 201 less two borders, 197; the height is 81 less the bar and the bottom border, 81
    // - 12 - 2 = 67.
    EXPECT_EQ(w->clientX, 102);
    EXPECT_EQ(w->clientY, 52);
    EXPECT_EQ(w->clientWidth, 197);
    EXPECT_EQ(w->clientHeight, 67);

    // A 12-pixel bar over the top border; the title (5 x 10 pixels) centred at x 175..224.
    EXPECT_TRUE(All(100, 40, 300, 40, 1));
    EXPECT_TRUE(All(100, 40, 174, 51, 1));
    EXPECT_TRUE(All(225, 40, 300, 51, 1));
    EXPECT_FALSE(All(175, 41, 224, 51, 1)) << "the title shows in the background colour";
    // Two border pixels on the left, right and bottom; the client area is clear.
    EXPECT_TRUE(All(100, 52, 101, 120, 1));
    EXPECT_TRUE(All(299, 52, 300, 120, 1));
    EXPECT_TRUE(All(100, 119, 300, 120, 1));
    EXPECT_TRUE(All(102, 52, 298, 118, 0));
    CloseWindow(w);
}

TEST_F(Windows, ShadowStrips)
{
    FillScreen(0xFF);
    Window* w = OpenWindow(kDialogFlags, 100, 40, 300, 120, "Title");
    // Right strip x 301..306 from y1 + 4; bottom strip y 121..124, cleared from x1 + 5 but
    // patterned from x1 + 6.
    EXPECT_TRUE(Checkered(301, 44, 306, 124));
    EXPECT_TRUE(Checkered(106, 121, 306, 124));
    // The one column that is cleared but not patterned. With the pattern (105,122) would be lit,
    // as 227 is odd, so this tells the two starting columns apart.
    EXPECT_TRUE(All(105, 121, 105, 124, 0));
    // The background around the shadow is untouched.
    EXPECT_TRUE(All(301, 40, 307, 43, 1));
    EXPECT_TRUE(All(307, 44, 307, 125, 1));
    EXPECT_TRUE(All(100, 121, 104, 125, 1));
    EXPECT_TRUE(All(100, 125, 307, 125, 1));
    CloseWindow(w);
}

// The bar is as high as the larger of the font height plus one and the border: border 11 gives
// max(11 + 1, 11) = 12, border 15 gives 15. The cases stand on both sides of the point where the
// border takes over, for each font.
TEST_F(Windows, TitleBarHeight)
{
    struct Case {
        const char* text;
        uint16_t flags;
        int16_t wantBar;
    };
    const Case cases[] = {
        {"border 0: the font height plus one", 0x0000, 12},
        {"border 2", 0x0002, 12},
        {"border 11", 0x000B, 12},
        {"border 12: as high as the border", 0x000C, 12},
        {"border 15: as high as the border", 0x000F, 15},
        {"small font, border 0", WIN_SMALL_FONT, 9},
        {"small font, border 9", WIN_SMALL_FONT | 9, 9},
        {"small font, border 12", WIN_SMALL_FONT | 12, 12},
    };
    const int16_t x1 = 50, y1 = 30, x2 = 250, y2 = 150;
    for (const Case& c : cases) {
        // Here the screen starts dark, so the lit bar must be the window's drawing.
        FillScreen(0x00);
        const int16_t n = c.flags & WIN_BORDER_MASK;
        const bool small = c.flags & WIN_SMALL_FONT;
        const int16_t cw = small ? 8 : 10, ch = small ? 8 : 11;
        Window* w = OpenWindow(c.flags, x1, y1, x2, y2, "Tt");
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_EQ(w->font, small ? FONT_8X8 : FONT_10X11) << c.text;
        EXPECT_EQ(w->clientX, x1 + n) << c.text;
        EXPECT_EQ(w->clientY, y1 + c.wantBar) << c.text;
        EXPECT_EQ(w->clientWidth, x2 - x1 + 1 - 2 * n) << c.text;
        EXPECT_EQ(w->clientHeight, y2 - y1 + 1 - c.wantBar - n) << c.text;
        // The bar ends where the client area begins.
        const int tx = x1 + ((x2 - x1) - 2 * cw) / 2;
        // The spare rows are halved, rounding down, and one more row goes above the title. Border
        // 15 with the large font gives 30 + (15 - 11) / 2 + 1 = 33; a bar of 12 gives 30 + 0 + 1 =
        // 31.
        const int ty = y1 + (c.wantBar - ch) / 2 + 1;
        EXPECT_TRUE(All(x1, y1, tx - 1, y1 + c.wantBar - 1, 1)) << c.text;
        EXPECT_TRUE(All(tx + 2 * cw, y1, x2, y1 + c.wantBar - 1, 1)) << c.text;
        // One row is enough to catch a bar that runs a pixel too far down.
        EXPECT_TRUE(All(x1 + n, y1 + c.wantBar, x2 - n, y1 + c.wantBar, 0)) << c.text;
        // The title's pixels lie in its cells, centred in the bar.
        EXPECT_TRUE(All(tx, y1, tx + 2 * cw - 1, ty - 1, 1)) << c.text;
        // With the large font a bar of 12 leaves no row under the title, so the range 42..41 is
        // empty and passes. Border 15 leaves row 44.
        EXPECT_TRUE(All(tx, ty + ch, tx + 2 * cw - 1, y1 + c.wantBar - 1, 1)) << c.text;
        EXPECT_FALSE(All(tx, ty, tx + 2 * cw - 1, ty + ch - 1, 1)) << c.text;
        CloseWindow(w);
    }
}

TEST_F(Windows, BordersWithoutATitle)
{
    struct Case {
        const char* text;
        uint16_t flags;
    };
    const Case cases[] = {{"border 0", 0}, {"border 1", 1}, {"border 3", 3}, {"border 15", 15}};
    const int16_t x1 = 60, y1 = 50, x2 = 200, y2 = 140;
    for (const Case& c : cases) {
        FillScreen(0xFF);
        // A font other than the fixture's, so that a window which selected FONT_10X11 without need
        // would be noticed below.
        SetFont(FONT_8X8);
        // The flags of these cases hold the border width and nothing else, so they need no mask.
        const int16_t n = c.flags;
        Window* w = OpenWindow(c.flags, x1, y1, x2, y2, nullptr);
        EXPECT_EQ(w->clientX, x1 + n) << c.text;
        EXPECT_EQ(w->clientY, y1 + n) << c.text;
        EXPECT_EQ(w->clientWidth, x2 - x1 + 1 - 2 * n) << c.text;
        EXPECT_EQ(w->clientHeight, y2 - y1 + 1 - 2 * n) << c.text;
        // With n = 0 these ranges would all be empty and prove nothing.
        if (n > 0) {
            EXPECT_TRUE(All(x1, y1, x2, y1 + n - 1, 1)) << c.text;
            EXPECT_TRUE(All(x1, y2 - n + 1, x2, y2, 1)) << c.text;
            EXPECT_TRUE(All(x1, y1, x1 + n - 1, y2, 1)) << c.text;
            EXPECT_TRUE(All(x2 - n + 1, y1, x2, y2, 1)) << c.text;
        }
        EXPECT_TRUE(All(x1 + n, y1 + n, x2 - n, y2 - n, 0)) << c.text;
        // No bar: the write rule stays paint and the font is not touched.
        EXPECT_EQ(graphState.Rule, 0) << c.text;
        EXPECT_EQ(graphState.Font, FONT_8X8) << c.text;
        CloseWindow(w);
    }
}

TEST_F(Windows, StateLeftCurrentAfterOpening)
{
    static const uint8_t kHalftone[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // The small font differs from the one the fixture selects, so FONT_8X8 afterwards shows that
    // the window set it. Rule 3 is left over from inverting the title on the bar; code that paints
    // next must set its own rule.
    Window* w = OpenWindow(kDialogFlags | WIN_SMALL_FONT, 10, 10, 200, 100, "T");
    EXPECT_EQ(std::memcmp(graphState.FillPattern, kHalftone, 8), 0);
    EXPECT_EQ(graphState.Color, 1);
    EXPECT_EQ(graphState.Rule, 3);
    EXPECT_EQ(graphState.Font, FONT_8X8);
    CloseWindow(w);
}

TEST_F(Windows, CloseRestoresTheScreenByteForByte)
{
    struct Case {
        const char* text;
        uint16_t flags;
        int16_t x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"a dialog window", kDialogFlags, 101, 37, 333, 150},
        {"at the top-left corner", kDialogFlags, 0, 0, 90, 50},
        {"past the right and bottom edges", kDialogFlags, 600, 180, 660, 215},
        {"save-under without shadow", WIN_SAVE_UNDER | 3, 7, 9, 620, 190},
        {"the whole screen", WIN_SAVE_UNDER, 0, 0, 639, 199},
    };
    for (const Case& c : cases) {
        uint8_t* bits = Bits();
        // The fill varies from byte to byte, so a restore that is off by a byte or a row shows up,
        // which a uniform screen would hide.
        for (int i = 0; i < Framebuffer::kStride * Framebuffer::kHeight; ++i)
            bits[i] = static_cast<uint8_t>(i * 37 ^ (i >> 5));
        const std::vector<uint8_t> before = Snapshot();
        Window* w = OpenWindow(c.flags, c.x1, c.y1, c.x2, c.y2, "Ok");
        // Without this, a window that drew nothing would pass the comparison after the close.
        EXPECT_NE(Snapshot(), before) << c.text;
        CloseWindow(w);
        EXPECT_EQ(Snapshot(), before) << c.text;
    }
}

TEST_F(Windows, OverlappingWindowsCloseInReverseOrder)
{
    FillScreen(0x5A);
    const std::vector<uint8_t> before = Snapshot();
    Window* a = OpenWindow(kDialogFlags, 50, 20, 400, 150, "First");
    const std::vector<uint8_t> withA = Snapshot();
    Window* b = OpenWindow(kDialogFlags, 200, 60, 550, 180, "Second");
    // The save-under of b holds pixels of a where the two overlap, so b has to go first. In the
    // other order, closing b would bring parts of a back onto the restored background.
    CloseWindow(b);
    EXPECT_EQ(Snapshot(), withA);
    CloseWindow(a);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Windows, ShadowWithoutSaveUnderStaysOnTheScreen)
{
    FillScreen(0xFF);
    Window* w = OpenWindow(WIN_SHADOW | 2, 100, 40, 300, 120, "Kept");
    const std::vector<uint8_t> open = Snapshot();
    // With no buffer there is nothing to put back, so closing leaves the screen as drawn, shadow
    // included.
    EXPECT_EQ(w->saveUnder, nullptr);
    CloseWindow(w);
    EXPECT_EQ(Snapshot(), open);
    EXPECT_TRUE(Checkered(301, 44, 306, 124));
}

// A row is the width rounded up to whole bytes, and 8 bytes are added to the total. The dialog
// window needs (201 + 6 + 7) / 8 = 26 bytes by 81 + 4 rows. Without the shadow (201 + 7) / 8 is 26
// as well, so those two cases differ by their rows alone.
TEST_F(Windows, SaveUnderSizedForTheUnclippedRectangle)
{
    struct Case {
        const char* text;
        uint16_t flags;
        int16_t x1, y1, x2, y2;
        uint16_t wantSize;
    };
    const Case cases[] = {
        // ((61 + 6 + 7) / 8) x (36 + 4) + 8, though only 40 x 20 pixels are on the screen.
        {"past the right and bottom edges", kDialogFlags, 600, 180, 660, 215, 9 * 40 + 8},
        {"a dialog window", kDialogFlags, 100, 40, 300, 120, 26 * 85 + 8},
        {"without shadow", WIN_SAVE_UNDER, 100, 40, 300, 120, 26 * 81 + 8},
        {"one pixel", WIN_SAVE_UNDER, 5, 5, 5, 5, 9},
        {"rows of whole bytes", WIN_SAVE_UNDER, 0, 0, 63, 9, 8 * 10 + 8},
        {"rows of whole bytes with the shadow", kDialogFlags, 3, 3, 12, 12, 2 * 14 + 8},
    };
    for (const Case& c : cases) {
        // The save-under buffer is the second block a window takes; note its size and retry.
        SetMemFailHook(NoteSizeAndRetry);
        // Cleared for each case, so that a size noted by the previous one cannot pass for this
        // one's.
        lastFailedSize = 0;
        MemFailAfter(2);
        Window* w = OpenWindow(c.flags, c.x1, c.y1, c.x2, c.y2, nullptr);
        EXPECT_EQ(lastFailedSize, c.wantSize) << c.text;
        CloseWindow(w);
    }
}

TEST_F(Windows, NoRecordMeansNoWindowAndNothingDrawn)
{
    FillScreen(0x33);
    const std::vector<uint8_t> before = Snapshot();
    SetMemFailHook(GiveUp);
    // The first block is the window's record. Its loss is reported by a null window before any
    // drawing, whereas the loss of the second, the save-under buffer, ends the program.
    MemFailAfter(1);
    EXPECT_EQ(OpenWindow(kDialogFlags, 10, 10, 200, 100, "T"), nullptr);
    EXPECT_EQ(Snapshot(), before);
}

using WindowsDeathTest = Windows;

TEST_F(WindowsDeathTest, NoSaveUnderBufferIsFatal)
{
    // In this style the child process runs the test again from its start, fixture included, and
    // executes the statement there. The hook and the countdown are set inside the statement, so
    // the parent's memory state is not touched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetMemFailHook(GiveUp);
            MemFailAfter(2);
            OpenWindow(kDialogFlags, 10, 10, 200, 100, "T");
        },
        ::testing::ExitedWithCode(1), "^Fatal error: Out of memory\n$");
}

}  // namespace

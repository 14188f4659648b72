// The separator bar and text line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog/dialog.h"
#include "gfx/display.h"
#include "gfx/graph.h"
#include "items/button.h"
#include "items/line.h"
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"
#include "keys/keys.h"

namespace {

// Tests IhLine, which fills a bar, writes one line of text on it and refuses the focus. The
// fixture puts a single item at (35, 30) on the screen and sends the graphics through a recorder
// to the framebuffer, so a test can check the calls, with rec, or the pixels, with Count. Make
// sends IM_INIT; drawing comes with Draw, or at once with SetText while the dialog has a window. A
// test that makes several bars destroys each one before the next Make, which overwrites the item
// and its state pointer. The last test runs a whole dialog with the bar between two buttons.
class LineTest : public ::testing::Test {
protected:
    // The client area starts at (30, 20).
    static constexpr int kCX = 30, kCY = 20;

    void SetUp() override
    {
        ResetGraphState();
        ResetKeys();
        ResetDisplayState();
        ASSERT_EQ(GraphicsInit(1), 1);
        TheMachine().SetGraphics(&rec);
        win.clientX = kCX;
        win.clientY = kCY;
        // Both focus fields are -1, since the only item cannot take the focus.
        dlg = Dialog{600, 160, 0, -1, 1, items, DefDialogProc, &win, nullptr, -1};
    }
    void TearDown() override
    {
        if (items[0].state)
            IhLine(IM_DESTROY, 0, 0, &dlg, &items[0]);
        // rec is declared after machine and so is destroyed before it; the machine must let go of
        // the recorder first.
        TheMachine().SetGraphics(nullptr);
    }

    // A null label means no text yet, and null data gives a bar in the background colour. Without
    // ITEM_TEXT_LEFT in flags the text is centred.
    void Make(int16_t w, int16_t h, const char* label, const LineData* data, uint32_t flags = 0)
    {
        items[0] = DialogItem{5, 10, w, h, flags, label, data, IhLine, sizeof(LineState), nullptr};
        ASSERT_EQ(IhLine(IM_INIT, 0, 0, &dlg, &items[0]), 1);
    }
    void Draw() { ASSERT_EQ(IhLine(IM_DRAW, 0, 0, &dlg, &items[0]), 1); }
    int16_t SetText(const char* text) { return IhLine(IM_SET, LN_SETTEXT, ArgPtr(text), &dlg, &items[0]); }

    // Counts the set pixels of a rectangle whose corners are both inclusive; it relies on Pixel
    // giving 1 for a set pixel.
    int Count(int x1, int y1, int x2, int y2)
    {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                n += TheMachine().Screen().Pixel(x, y);
        return n;
    }

    ScopedMachine machine;
    RecordingGraphics rec{&TheMachine().Screen()};
    Window win{};
    DialogItem items[1]{};
    Dialog dlg{};
};

TEST_F(LineTest, A487By5ForegroundBar)
{
    const LineData separator{1, FONT_10X11};
    Make(487, 5, "", &separator);
    Draw();
    const int x = kCX + 5, y = kCY + 10;
    // Unlike the button, the bar covers exactly its item's size, so the last column is 487 - 1 and
    // the last row 5 - 1 from the corner.
    EXPECT_EQ(Count(x, y, x + 486, y + 4), 487 * 5);
    EXPECT_EQ(Count(0, 0, 639, 199), 487 * 5) << "nothing outside the bar";
}

TEST_F(LineTest, LeftAlignedTextOnePixelBelowTheTop)
{
    // The whole screen is set first, so a count of 0 in the bar proves that drawing it cleared the
    // background.
    FillBox(0, 0, 639, 199, 1);
    Make(446, 14, nullptr, nullptr, ITEM_TEXT_LEFT);
    rec.Clear();
    Draw();
    // No text yet: only the cleared bar.
    const int x = kCX + 5, y = kCY + 10;
    EXPECT_EQ(Count(x, y, x + 445, y + 13), 0);
    EXPECT_EQ(rec.Count("Text("), 0) << rec.Joined();
    rec.Clear();
    // Seven characters of 10 pixels fill columns x to x + 69, so the bar has to be clear from x +
    // 70 on.
    EXPECT_EQ(SetText("C:\\_DAT"), 1);
    EXPECT_TRUE(rec.Contains("Text(35,31,\"C:\\_DAT\")")) << rec.Joined();
    // The text's cells are rows y + 1 to y + 11; the rows above and below stay clear.
    EXPECT_GT(Count(x, y + 1, x + 69, y + 11), 0);
    EXPECT_EQ(Count(x, y, x + 445, y), 0);
    EXPECT_EQ(Count(x, y + 12, x + 445, y + 13), 0);
    EXPECT_EQ(Count(x + 70, y, x + 445, y + 13), 0);
}

TEST_F(LineTest, ACentredTenCharacterText)
{
    Make(446, 14, nullptr, nullptr);
    SetText("0123456789");
    // (446 - 100) / 2 = 173 from the left edge.
    EXPECT_TRUE(rec.Contains("Text(208,31,\"0123456789\")")) << rec.Joined();
}

TEST_F(LineTest, TextPlacementEdges)
{
    struct Case {
        const char* text;
        int16_t w, h;
        const char* label;
        const char* want;
    };
    // The offset is half the difference in size and may be negative. Eight characters in 50 pixels
    // give (50 - 80) / 2 = -15, so x is 35 - 15 = 20; a height of 5 gives (5 - 11) / 2 = -3, so y
    // is 30 - 3 = 27. The & takes a cell like any other character: 30 pixels in 100 start at 35 +
    // 35 = 70.
    const Case cases[] = {
        {"a text wider than the bar starts left of it", 50, 14, "abcdefgh", "Text(20,31,\"abcdefgh\")"},
        {"a bar lower than the font starts the text above it", 100, 5, "ab", "Text(75,27,\"ab\")"},
        {"an & is a character", 100, 14, "a&b", "Text(70,31,\"a&b\")"},
    };
    for (const Case& c : cases) {
        Make(c.w, c.h, c.label, nullptr);
        rec.Clear();
        Draw();
        EXPECT_TRUE(rec.Contains(c.want)) << c.text << ": " << rec.Joined();
        IhLine(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

// A deep directory in the selector's 446-pixel line ran past the window, where closing it left
// the text on the screen; a text wider than its bar is cut at the bar's edges.
TEST_F(LineTest, AWideTextStaysWithinTheBar)
{
    struct Case {
        const char* text;
        uint32_t flags;
    };
    const Case cases[] = {
        {"left-aligned", ITEM_TEXT_LEFT},
        {"centred", 0},
    };
    // 72 characters make 720 pixels, more than the bar and even the screen. Left-aligned the text
    // would run past the right edge; centred it would start at 35 - 137 = -102 and run out on both
    // sides.
    const char* wide = "Directory: C:\\_DAT\\DEEPDIR1\\DEEPDIR2\\DEEPDIR3\\DEEPDIR4\\DEEPDIR5\\DEEPDIR6";
    const int x = kCX + 5, y = kCY + 10;
    for (const Case& c : cases) {
        // The counts below take in the whole screen, so pixels from the round before would spoil
        // them.
        TheMachine().Screen().SetMode(0x06);
        Make(446, 14, nullptr, nullptr, c.flags);
        SetText(wide);
        // Without this check a blank screen would pass the next one, with 0 on both sides.
        EXPECT_GT(Count(x, y, x + 445, y + 13), 0) << c.text << ": the text inside the bar";
        EXPECT_EQ(Count(0, 0, 639, 199), Count(x, y, x + 445, y + 13)) << c.text << ": nothing outside the bar";
        IhLine(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
    rec.Clear();
    Make(446, 14, nullptr, nullptr, ITEM_TEXT_LEFT);
    SetText("C:\\");
    // If the clip stayed at the bar, whatever is drawn next would be cut to it. A text that fits
    // must leave the full screen set as well.
    EXPECT_TRUE(rec.Contains("SetClip(0,0,639,199)")) << "the full screen again after the text: " << rec.Joined();
}

TEST_F(LineTest, AShorterTextLeavesNoTrace)
{
    Make(446, 14, nullptr, nullptr, ITEM_TEXT_LEFT);
    SetText("C:\\A VERY LONG DIRECTORY");
    SetText("C:\\");
    // A copy and not a reference, because the same screen is reset and drawn on again below.
    const Framebuffer after = TheMachine().Screen();
    TheMachine().Screen().SetMode(0x06);
    IhLine(IM_DESTROY, 0, 0, &dlg, &items[0]);
    Make(446, 14, nullptr, nullptr, ITEM_TEXT_LEFT);
    SetText("C:\\");
    // Compares the whole screen with one on which only the short text was ever drawn, so remains
    // of the longer one would show up anywhere, not just inside the bar.
    EXPECT_EQ(0, std::memcmp(after.Bits(), TheMachine().Screen().Bits(), Framebuffer::kStride * Framebuffer::kHeight));
}

TEST_F(LineTest, OnAForegroundBarTheTextIsBackground)
{
    const LineData bar{1, FONT_10X11};
    Make(100, 14, "X", &bar);
    Draw();
    const int x = kCX + 5, y = kCY + 10;
    // The solid bar has 100 * 14 = 1400 set pixels; fewer means that the X was cut out of it in
    // the background colour.
    EXPECT_LT(Count(x, y, x + 99, y + 13), 1400);
    // One character is centred at (100 - 10) / 2 = 45, which leaves columns 0 to 44 untouched by
    // the text.
    EXPECT_EQ(Count(x, y, x + 44, y + 13), 45 * 14) << "left of the text stays solid";
}

TEST_F(LineTest, NeverTakesTheFocusAndHasNoValue)
{
    Make(100, 14, "&Dir", nullptr);
    rec.Clear();
    EXPECT_EQ(IhLine(IM_SETFOCUS, 0, 0, &dlg, &items[0]), 0);
    EXPECT_EQ(IhLine(IM_KILLFOCUS, 0, 0, &dlg, &items[0]), 1);
    // 'd' is among the keys because the label is "&Dir": the & gives the bar no hotkey.
    for (uint16_t key : {KEY_TAB, KEY_ENTER, KEY_SPACE, static_cast<uint16_t>('d')})
        EXPECT_EQ(IhLine(IM_KEY, key, 0, &dlg, &items[0]), KEY_IGNORED) << key;
    // 3 is a marker that IM_GET must leave alone while it returns 0.
    int16_t value = 3;
    EXPECT_EQ(IhLine(IM_GET, 0, ArgPtr(&value), &dlg, &items[0]), 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(IhLine(IM_SET, 1, ArgPtr("x"), &dlg, &items[0]), 0);
    EXPECT_TRUE(rec.Equals({})) << rec.Joined();
    // Setting the text still succeeds without a window; only the drawing is left out.
    dlg.window = nullptr;
    EXPECT_EQ(SetText("later"), 1);
    EXPECT_TRUE(rec.Equals({})) << "no window, no drawing: " << rec.Joined();
}

// Tab, the arrows and the bar's hotkey pass over it.
TEST_F(LineTest, FocusMovesSkipTheBar)
{
    // The bar lies between the buttons in the item order and right below the first one on the
    // screen, so both Tab and Down would reach it if it were not passed over.
    DialogItem three[3] = {
        {0, 0, 60, 16, 0, "&A", nullptr, IhButton, 0, nullptr},
        {0, 30, 200, 14, 0, "&Dir", nullptr, IhLine, sizeof(LineState), nullptr},
        {100, 0, 60, 16, 0, "&B", nullptr, IhButton, 0, nullptr},
    };
    Dialog d{600, 160, 0, 0, 3, three, DefDialogProc, &win, nullptr, 0};
    ASSERT_EQ(InitDialog(&d), 1);
    struct Case {
        const char* text;
        uint16_t key;
        int16_t from, focus;
    };
    // The hotkey row starts and ends at 0: the letter of "&Dir" must neither reach the bar nor
    // move the focus to the other button.
    const Case cases[] = {
        {"Tab", KEY_TAB, 0, 2},       {"Shift+Tab", KEY_SHIFT_TAB, 2, 0}, {"Down", KEY_DOWN, 0, 2},
        {"Up", KEY_UP, 2, 0},         {"hotkey", 'd', 0, 0},
    };
    for (const Case& c : cases) {
        // Each row sets its own starting focus, so no row depends on where the one before it
        // ended.
        SetDialogFocus(&d, c.from);
        TheMachine().Keys().Push(c.key);
        uint16_t key = 0;
        HandleDialog(&d, &key);
        EXPECT_EQ(GetDialogFocus(&d), c.focus) << c.text;
    }
    // Detached before closing because the window belongs to the fixture and not to the dialog.
    d.window = nullptr;
    CloseDialog(&d);
}

}  // namespace

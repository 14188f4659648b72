// The push button: its picture pixel for pixel on the framebuffer, and its keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog/dialog.h"
#include "gfx/display.h"
#include "gfx/graph.h"
#include "items/button.h"
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"
#include "keys/keys.h"
#include "sys/mem.h"

namespace {

// Tests IhButton mostly by sending it messages directly, with a one-item dialog and a window set
// up by hand. Make fills the item and sends IM_INIT, Draw and Key send their own messages, and the
// result is read from the framebuffer, through Picture and Extent, or from a recorder of graphics
// calls that a test puts in front of it. A button has to be destroyed before the item is filled
// again, or the pointer to its state is lost. The last test goes through HandleDialog instead,
// with two buttons in a dialog of its own.
class ButtonTest : public ::testing::Test {
protected:
    // The client area starts at (20, 30).
    static constexpr int kCX = 20, kCY = 30;

    void SetUp() override
    {
        ResetGraphState();
        ResetKeys();
        ResetDisplayState();
        ASSERT_EQ(GraphicsInit(1), 1);
        win.clientX = kCX;
        win.clientY = kCY;
        win.clientWidth = 600;
        win.clientHeight = 160;
        dlg = Dialog{600, 160, 0, 0, 1, items, DefDialogProc, &win, nullptr, 0};
    }
    void TearDown() override
    {
        // The state is null when a test never initialised this item or when its IM_INIT failed,
        // and then there is nothing to release.
        if (items[0].state)
            IhButton(IM_DESTROY, 0, 0, &dlg, &items[0]);
        TheMachine().SetGraphics(nullptr);
    }

    // Fills the item afresh with a null state, so a button made earlier must already be destroyed.
    // The initial focus travels as the argument of IM_INIT. A failed ASSERT in here ends only this
    // helper, not the test that called it.
    void Make(int16_t x, int16_t y, int16_t w, int16_t h, const char* label, uint32_t flags = 0, uint16_t focused = 0)
    {
        items[0] = DialogItem{x, y, w, h, flags, label, nullptr, IhButton, 0, nullptr};
        ASSERT_EQ(IhButton(IM_INIT, focused, 0, &dlg, &items[0]), 1);
    }
    void Draw() { ASSERT_EQ(IhButton(IM_DRAW, 0, 0, &dlg, &items[0]), 1); }
    int16_t Key(uint16_t key) { return IhButton(IM_KEY, key, 0, &dlg, &items[0]); }

    const Framebuffer& Screen() { return TheMachine().Screen(); }
    // Rows y1..y2 from x1 to x2, '#' for colour 1.
    std::vector<std::string> Picture(int x1, int y1, int x2, int y2)
    {
        std::vector<std::string> rows;
        for (int y = y1; y <= y2; ++y) {
            std::string s;
            for (int x = x1; x <= x2; ++x)
                s += Screen().Pixel(x, y) ? '#' : '.';
            rows.push_back(s);
        }
        return rows;
    }
    // The smallest rectangle holding every set pixel, as "x1,y1-x2,y2".
    std::string Extent()
    {
        // The start values lie beyond the opposite edges, so the first set pixel replaces all
        // four. A blank screen gives "640,200--1,-1".
        int x1 = 640, y1 = 200, x2 = -1, y2 = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x)
                if (Screen().Pixel(x, y)) {
                    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
                }
        return std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," + std::to_string(y2);
    }

    ScopedMachine machine;
    Window win{};
    DialogItem items[1]{};
    Dialog dlg{};
};

TEST_F(ButtonTest, An84By25ButtonCovers86By28Pixels)
{
    // The picture is 2 columns and 3 rows larger than the item, 84 + 2 by 25 + 3, and neither the
    // default flag nor the focus may change that.
    for (uint32_t flags : {0u, ITEM_DEFAULT}) {
        for (uint16_t focused : {0, 1}) {
            // Extent takes in every set pixel on the screen, so anything left from an earlier
            // round would widen the rectangle.
            TheMachine().Screen().SetMode(0x06);
            Make(395, 5, 84, 25, "&OK", flags, focused);
            Draw();
            // (395, 5)-(480, 32) of the client area.
            EXPECT_EQ(Extent(), "415,35-500,62") << "flags " << flags << " focused " << focused;
            IhButton(IM_DESTROY, 0, 0, &dlg, &items[0]);
        }
    }
}

// One look of the button: focused is handed on with IM_INIT, and want holds the rows from top to
// bottom as Picture returns them.
struct PictureCase {
    const char* text;
    uint32_t flags;
    uint16_t focused;
    std::vector<std::string> want;
};

// A 12 x 9 button without text: 14 x 12 pixels.
TEST_F(ButtonTest, FramesAndFaces)
{
    // The two focused pictures are the same, because a face filled with the foreground hides the
    // difference between the ordinary and the default frame. Only the unfocused pair tells the two
    // frames apart.
    const PictureCase cases[] = {
        {"ordinary, unfocused: 1 pixel top and left, 3 right and bottom", 0, 0,
         {"..##########..",
          ".##.......###.",
          "##.........###",
          "#..........###",
          "#..........###",
          "#..........###",
          "#..........###",
          "#..........###",
          "##........####",
          "##############",
          ".############.",
          "..##########.."}},
        {"ordinary, focused: the face in the foreground", 0, 1,
         {"..##########..",
          ".############.",
          "##############",
          "##############",
          "##############",
          "##############",
          "##############",
          "##############",
          "##############",
          "##############",
          ".############.",
          "..##########.."}},
        {"default, unfocused: 3 pixels on every side", ITEM_DEFAULT, 0,
         {"..##########..",
          ".############.",
          "##############",
          "#####.....####",
          "####.......###",
          "###........###",
          "###........###",
          "###........###",
          "####......####",
          "##############",
          ".############.",
          "..##########.."}},
        {"default, focused", ITEM_DEFAULT, 1,
         {"..##########..",
          ".############.",
          "##############",
          "##############",
          "##############",
          "##############",
          "##############",
          "##############",
          "##############",
          "##############",
          ".############.",
          "..##########.."}},
    };
    for (const PictureCase& c : cases) {
        // Drawn over a dark screen: the rounded corners are cleared, the rest is the button's.
        TheMachine().Screen().SetMode(0x06);
        FillBox(0, 0, 639, 199, 1);
        Make(100, 50, 12, 9, nullptr, c.flags, c.focused);
        Draw();
        // Both corners are inclusive: 12 + 2 columns end at 100 + 13, and 9 + 3 rows end at 50 +
        // 11.
        EXPECT_EQ(Picture(kCX + 100, kCY + 50, kCX + 113, kCY + 61), c.want) << c.text;
        IhButton(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

// The text is drawn inverting: background on a focused face, foreground on an unfocused one,
// with the hotkey underlined one row below the cells.
TEST_F(ButtonTest, TextShowsAgainstTheFace)
{
    // The label is two characters of 10 pixels, as the & is not drawn. That puts the text (84 -
    // 20) / 2 = 32 from the left, and 8 from the top is one more than (25 - 11) / 2 = 7.
    Make(395, 5, 84, 25, "&OK");
    Draw();
    // tw = 20, th = 11: the text at (X + 32, Y + 8), its underline at row Y + 19 under the O.
    const int tx = kCX + 395 + 32, ty = kCY + 5 + 8;
    const std::vector<std::string> unfocused = Picture(tx, ty, tx + 19, ty + 11);
    // Row 11 is the one after the 11 rows of text, so it holds only the underline: 10 pixels under
    // the O and none under the K.
    EXPECT_EQ(unfocused[11], "##########..........");
    int inked = 0;
    for (int r = 0; r < 11; ++r)
        inked += static_cast<int>(std::count(unfocused[r].begin(), unfocused[r].end(), '#'));
    // Makes sure that letters were drawn at all; with a blank text area the inverted comparison
    // below could still hold. The underline row is left out of the count.
    EXPECT_GT(inked, 20);

    // No IM_DRAW follows, so the focus messages have to redraw the button themselves.
    IhButton(IM_SETFOCUS, 0, 0, &dlg, &items[0]);
    std::vector<std::string> focused = Picture(tx, ty, tx + 19, ty + 11);
    // Swaps the two colours in place, so that equality below means each pixel of the text area,
    // underline included, is the exact inverse.
    for (std::string& row : focused)
        for (char& p : row)
            p = p == '#' ? '.' : '#';
    EXPECT_EQ(focused, unfocused);
    // Focus back off: the same picture as before.
    IhButton(IM_KILLFOCUS, 0, 0, &dlg, &items[0]);
    EXPECT_EQ(Picture(tx, ty, tx + 19, ty + 11), unfocused);
}

TEST_F(ButtonTest, SetTextReplacesTheLabel)
{
    // The recorder is given the screen to draw on; this test looks only at the recorded calls.
    RecordingGraphics rec(&TheMachine().Screen());
    TheMachine().SetGraphics(&rec);
    Make(10, 10, 64, 19, " &Yes ");
    Draw();
    EXPECT_TRUE(rec.Contains("Text(37,45,\" Yes \")")) << rec.Joined();
    rec.Clear();
    // The new label must be drawn by this message alone. The text starts at 20 + 10 + 17 = 47, so
    // the o, its second character, is underlined from 57 to 66, on row 45 + 11 = 56.
    EXPECT_EQ(IhButton(IM_SET, BN_SETTEXT, ArgPtr("N&ow"), &dlg, &items[0]), 1);
    // "Now" is 30 pixels wide: (64 - 30) / 2 = 17; the o is underlined.
    EXPECT_TRUE(rec.InOrder({"Text(47,45,\"Now\")", "Move(57,56)", "Line(66,56)"})) << rec.Joined();
    rec.Clear();
    // A code other than BN_SETTEXT is refused with 0 and must not cause a redraw.
    EXPECT_EQ(IhButton(IM_SET, 1, ArgPtr("x"), &dlg, &items[0]), 0);
    EXPECT_TRUE(rec.Equals({}));
    // Without a window the text changes but nothing is drawn.
    dlg.window = nullptr;
    EXPECT_EQ(IhButton(IM_SET, BN_SETTEXT, ArgPtr("Later"), &dlg, &items[0]), 1);
    EXPECT_TRUE(rec.Equals({}));
    // With the window back, the next drawing shows that the text set without one was kept.
    dlg.window = &win;
    Draw();
    EXPECT_TRUE(rec.Contains("Text(37,45,\"Later\")")) << rec.Joined();
}

struct KeyCase {
    const char* text;
    uint16_t key;
    int16_t want;
};

TEST_F(ButtonTest, EnterAndSpacePressOtherKeysAreIgnored)
{
    RecordingGraphics rec(&TheMachine().Screen());
    TheMachine().SetGraphics(&rec);
    // The recording is not cleared after this, so the check for no calls at the end covers IM_INIT
    // as well as the keys.
    Make(10, 10, 64, 19, "&Go", 0, 1);
    // Enter and Space are each tried with two codes, and both must press. The button's own letter,
    // plain or with Alt, is ignored here because hotkeys are handled by the dialog, as
    // HotkeyPressesThroughTheDialog shows.
    const KeyCase cases[] = {
        {"Enter", 0x1C0D, KEY_PRESSED}, {"bare Enter", KEY_ENTER, KEY_PRESSED},
        {"Space", 0x3920, KEY_PRESSED}, {"bare Space", KEY_SPACE, KEY_PRESSED},
        {"Tab", KEY_TAB, KEY_IGNORED},  {"Shift+Tab", KEY_SHIFT_TAB, KEY_IGNORED},
        {"Left", KEY_LEFT, KEY_IGNORED}, {"Right", KEY_RIGHT, KEY_IGNORED},
        {"Up", KEY_UP, KEY_IGNORED},    {"Down", KEY_DOWN, KEY_IGNORED},
        {"a letter", 'g', KEY_IGNORED}, {"Alt+G", 0x2200, KEY_IGNORED},
        {"Esc", KEY_ESC, KEY_IGNORED},  {"F10", KEY_F10, KEY_IGNORED},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(Key(c.key), c.want) << c.text;
    EXPECT_TRUE(rec.Equals({})) << "keys redraw nothing: " << rec.Joined();
}

TEST_F(ButtonTest, InitSetsHotkeyPressAndGetHasNothing)
{
    Make(10, 10, 64, 19, "&Go", ITEM_DEFAULT);
    // IM_INIT adds its flag to those the item came with; ITEM_DEFAULT must survive.
    EXPECT_EQ(items[0].flags, ITEM_DEFAULT | ITEM_HOTKEY_PRESS);
    const ButtonState* s = static_cast<const ButtonState*>(items[0].state);
    EXPECT_EQ(s->font, FONT_10X11);
    // The label given in the item is not placed in the state's text, which is still null after
    // IM_INIT.
    EXPECT_EQ(s->text, nullptr);
    EXPECT_EQ(s->focused, 0);
    // 7 is an arbitrary marker: a button has no value, so IM_GET must return 0 and leave the
    // caller's variable as it was.
    int16_t value = 7;
    EXPECT_EQ(IhButton(IM_GET, 0, ArgPtr(&value), &dlg, &items[0]), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(IhButton(42, 0, 0, &dlg, &items[0]), 0);
}

// Takes the place of OrbMemFail while an allocation is made to fail, so that the failure reaches
// IhButton and the test can see what it returns.
int16_t GiveUp(uint16_t) { return 0; }

TEST_F(ButtonTest, AllocationFailureAtInit)
{
    SetMemFailHook(GiveUp);
    MemFailAfter(1);
    // Filled in by hand because Make asserts that IM_INIT succeeds, and here it has to return 0.
    items[0] = DialogItem{10, 10, 64, 19, 0, "&Go", nullptr, IhButton, 0, nullptr};
    EXPECT_EQ(IhButton(IM_INIT, 0, 0, &dlg, &items[0]), 0);
    EXPECT_EQ(items[0].state, nullptr);
    // The failure setting and the hook outlive this test, so both are put back. The checks above
    // are EXPECTs, which let the test run on to this point even when they fail.
    MemFailAfter(0);
    SetMemFailHook(OrbMemFail);
}

// Through the dialog: the hotkey letter from an item that does not use letters, and Alt+letter,
// move the focus to the button and press it.
TEST_F(ButtonTest, HotkeyPressesThroughTheDialog)
{
    // The fixture's dialog has room for one item only, so this test brings its own pair; items[0]
    // stays unused and TearDown finds no state in it.
    DialogItem two[2] = {
        {10, 10, 64, 19, 0, "&One", nullptr, IhButton, 0, nullptr},
        {90, 10, 64, 19, 0, "&Two", nullptr, IhButton, 0, nullptr},
    };
    Dialog d{600, 160, 0, 0, 2, two, DefDialogProc, &win, nullptr, 0};
    ASSERT_EQ(InitDialog(&d), 1);
    for (uint16_t key : {static_cast<uint16_t>('t'), static_cast<uint16_t>(0x1400)}) {
        // The previous round left the focus on the second button, so it goes back to the first;
        // otherwise the check on the focus would prove nothing.
        SetDialogFocus(&d, 0);
        TheMachine().Keys().Push(key);
        EXPECT_EQ(HandleDialog(&d, nullptr), 1) << "key " << key;
        EXPECT_EQ(GetDialogFocus(&d), 1);
    }
    // The window is the fixture's member and not a heap block, so it is detached before
    // CloseDialog can deal with it.
    d.window = nullptr;
    CloseDialog(&d);
}

}  // namespace

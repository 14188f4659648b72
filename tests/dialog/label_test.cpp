// Hotkey labels: what DrawLabel hands to the text hook, where it underlines, LabelWidth and
// StripHotkey.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog/text.h"
#include "gfx/graph.h"
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"

namespace {

// These tests check hotkey labels from two sides: the text DrawLabel passes on and the pixels it
// sets itself. A recording function takes the place of the text hook and stores each call in the
// shared `drawn`, so the ink left on the screen is the underline alone and can be counted row by
// row. The fixture resets the graph state and the record before a test and restores the three
// global hooks after it. Other tests run the default hooks, WindowText and StripHotkey directly.
struct DrawnText {
    int calls = 0;
    int16_t x = 0, y = 0, rule = 0;
    uint16_t font = 0;
    std::string text;
};
DrawnText drawn;

// Stands in for the text drawing so that only the underline reaches the screen.
int16_t RecordText(int16_t x, int16_t y, int16_t rule, uint16_t font, const char* text)
{
    // The right side is built from the old count before the assignment, so calls keeps adding up
    // while the other members show the latest call. The text is copied into a string and stays
    // readable after DrawLabel returns.
    drawn = DrawnText{drawn.calls + 1, x, y, rule, font, text};
    return DefTextWidth(font, text);
}

// A proportional font: every character 3 pixels, plus 1 for the text.
int16_t NarrowWidth(uint16_t, const char* text) { return static_cast<int16_t>(3 * std::strlen(text) + 1); }
int16_t SevenHigh(uint16_t) { return 7; }

class Labels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGraphState();
        SetColor(1);
        SetRule(0);
        SetLineStyle(0xFFFF);
        drawn = DrawnText{};
    }
    void TearDown() override
    {
        // The hooks are globals that outlive the fixture, so a replacement left in place would
        // reach the next test.
        DrawTextHook = DefDrawText;
        TextWidthHook = DefTextWidth;
        TextHeightHook = DefTextHeight;
    }

    const Framebuffer& Screen() { return machine->Screen(); }
    // Set pixels in a row from x1 to x2, and in the whole screen.
    int RowInk(int y, int x1, int x2)
    {
        int n = 0;
        for (int x = x1; x <= x2; ++x)
            n += Screen().Pixel(x, y);
        return n;
    }
    int ScreenInk() { return RowsInk(0, Framebuffer::kHeight - 1); }
    int RowsInk(int y1, int y2)
    {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            n += RowInk(y, 0, Framebuffer::kWidth - 1);
        return n;
    }

    ScopedMachine machine;
};

TEST_F(Labels, DrawLabelAndLabelWidth)
{
    const std::string a78(78, 'a');
    const std::string a79(79, 'a');
    struct Case {
        const char* text;
        std::string label;
        const char* wantDrawn;    // null: nothing drawn at all
        int16_t underlineAt;      // offset of the underline from x, -1 for none
        int16_t wantWidth;
    };
    // At 10 pixels a character, "B&rowse" has the prefix "B", so its underline starts at 10, and
    // its width is 7 x 10 less 10 for one marker, 60. The length limit counts the marker: "&" with
    // 78 letters is 79 characters and is drawn, with 79 letters it is 80 and is not, though
    // LabelWidth still answers 800 - 10 = 790.
    const Case cases[] = {
        {"no &: no underline", "Browse", "Browse", -1, 60},
        {"& marks the next character", "B&rowse", "Browse", 10, 60},
        {"& first", "&OK", "OK", 0, 20},
        {"a trailing &: underline right after the text", "OK&", "OK", 20, 20},
        {"& alone", "&", "", 0, 0},
        {"two &: the second is shown, one subtracted", "&A&B", "A&B", 0, 30},
        {"character 19 is shown as & and marks nothing", "Fish \x13 Chips", "Fish & Chips", -1, 120},
        {"character 19 before the marker counts in the prefix", "\x13&X", "&X", 10, 20},
        {"79 characters are drawn", "&" + a78, a78.c_str(), 0, 780},
        {"79 characters without &", a79, a79.c_str(), -1, 790},
        {"80 characters draw nothing", "&" + a79, nullptr, -1, 790},
        {"an empty label", "", "", -1, 0},
    };
    DrawTextHook = RecordText;
    for (const Case& c : cases) {
        // Setting the mode gives each case a blank screen; ink from the case before would spoil
        // the whole-screen counts.
        machine->Screen().SetMode(0x06);
        drawn = DrawnText{};
        DrawLabel(100, 50, 8, FONT_10X11, c.label.c_str());
        EXPECT_EQ(LabelWidth(FONT_10X11, c.label.c_str()), c.wantWidth) << c.text;
        if (!c.wantDrawn) {
            EXPECT_EQ(drawn.calls, 0) << c.text;
            EXPECT_EQ(ScreenInk(), 0) << c.text;
            continue;
        }
        EXPECT_EQ(drawn.calls, 1) << c.text;
        EXPECT_EQ(drawn.text, c.wantDrawn) << c.text;
        EXPECT_EQ(drawn.x, 100) << c.text;
        EXPECT_EQ(drawn.y, 50) << c.text;
        EXPECT_EQ(drawn.rule, 8) << c.text;
        EXPECT_EQ(drawn.font, FONT_10X11) << c.text;
        if (c.underlineAt < 0) {
            EXPECT_EQ(ScreenInk(), 0) << c.text;
            continue;
        }
        // One character wide, on the first row below the 11-pixel cell.
        const int x = 100 + c.underlineAt;
        EXPECT_EQ(RowInk(61, x, x + 9), 10) << c.text;
        EXPECT_EQ(ScreenInk(), 10) << c.text;
    }
}

TEST_F(Labels, DrawLabelMeasuresThroughTheHooks)
{
    machine->Screen().SetMode(0x06);
    DrawTextHook = RecordText;
    TextWidthHook = NarrowWidth;
    TextHeightHook = SevenHigh;
    DrawLabel(100, 50, 0, FONT_8X8, "ab&cd");
    EXPECT_EQ(drawn.text, "abcd");
    // Prefix "ab" is 7 pixels, one character ("&") 4 pixels, the cell 7 pixels high.
    EXPECT_EQ(RowInk(57, 107, 110), 4);
    EXPECT_EQ(ScreenInk(), 4);
    // Only one "&" width is taken off the whole measure, so with a font that adds a pixel per text
    // the marked label gives 12 and the plain one 13.
    EXPECT_EQ(LabelWidth(FONT_8X8, "ab&cd"), 16 - 4);
    EXPECT_EQ(LabelWidth(FONT_8X8, "abcd"), 13);
}

TEST_F(Labels, DefaultDrawTextLeavesItsRuleAndFontCurrent)
{
    machine->Screen().SetMode(0x06);
    SetFont(FONT_10X11);
    EXPECT_EQ(DrawTextHook(20, 30, 8, FONT_8X8, "Hi"), 16);
    EXPECT_EQ(graphState.Rule, 8);
    EXPECT_EQ(graphState.Font, FONT_8X8);
    EXPECT_GT(RowsInk(30, 37), 0);
    EXPECT_EQ(RowsInk(0, 29) + RowsInk(38, 199), 0);
    EXPECT_EQ(TextWidthHook(FONT_8X8, "abc"), 24);
    // The width it answers is its own measure, not the width hook's.
    TextWidthHook = NarrowWidth;
    // NarrowWidth would answer 3 x 2 + 1 = 7 here; 16 is two 8-pixel characters.
    EXPECT_EQ(DefDrawText(20, 30, 0, FONT_8X8, "Hi"), 16);
    EXPECT_EQ(TextHeightHook(FONT_10X11), 11);
}

TEST_F(Labels, WindowTextIsRelativeToTheClientArea)
{
    machine->Screen().SetMode(0x06);
    SetFont(FONT_8X8);
    // The client area starts at (40, 60), so the text lands at (45, 66). The window carries
    // FONT_10X11, yet the ink must fill only rows 66 to 73: the 8-pixel font set above is the one
    // used.
    Window w{nullptr, 0, FONT_10X11, 0, 0, 100, 100, 40, 60, 50, 30};
    WindowText(&w, 5, 6, "X");
    EXPECT_GT(RowsInk(66, 73), 0);
    EXPECT_EQ(RowsInk(0, 65) + RowsInk(74, 199), 0);
    int left = 0;
    for (int y = 66; y <= 73; ++y)
        left += RowInk(y, 0, 44);
    EXPECT_EQ(left, 0);
}

TEST_F(Labels, StripHotkey)
{
    struct Case {
        const char* text;
        const char* src;
        const char* want;
    };
    // Trailing blanks are trimmed after the markers are gone, which is why "a& " gives "a", but a
    // label of nothing but blanks keeps them.
    const Case cases[] = {
        {"the marker and trailing blanks go", "&Yes ", "Yes"},
        {"all blanks stay as they are", "  ", "  "},
        {"leading blanks stay", " &No  ", " No"},
        {"every & goes", "&A&B&", "AB"},
        {"character 19 becomes &", "Fish \x13 Chips", "Fish & Chips"},
        {"an empty label", "", ""},
        {"& alone", "&", ""},
        {"a blank after the last &", "a& ", "a"},
    };
    for (const Case& c : cases) {
        char out[32];
        EXPECT_EQ(StripHotkey(out, c.src), out) << c.text;
        EXPECT_STREQ(out, c.want) << c.text;
        // Source and destination may be the same buffer, as the result is never longer than the
        // label.
        char inPlace[32];
        std::strcpy(inPlace, c.src);
        EXPECT_STREQ(StripHotkey(inPlace, inPlace), c.want) << c.text << " (in place)";
    }
}

}  // namespace

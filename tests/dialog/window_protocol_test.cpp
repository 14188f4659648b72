// The graphics service calls of windows, in order, through the recording service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/window.h"
#include "gfx/graph.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"
#include "sys/mem.h"

namespace {

int16_t GiveUp(uint16_t) { return 0; }

class WindowCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine->SetGraphics(&rec);
        ResetGraphState();
        SetColor(1);
        SetRule(0);
        SetLineStyle(0xFFFF);
        SetFont(FONT_10X11);
        SetPos(0, 0);
        rec.Clear();
    }
    void TearDown() override
    {
        MemFailAfter(0);
        SetMemFailHook(OrbMemFail);
        machine->SetGraphics(nullptr);
    }

    // What the outermost EndDraw sends: the whole record again.
    static std::vector<std::string> Resend(const std::string& pos, const std::string& rule)
    {
        return {pos, "FontLookup(0A0B)", "FontSelect(0A0B0008)", "LineStyle(FFFF)", "Color(1)",
                "SetFillPattern(55AA55AA55AA55AA)", rule};
    }

    ScopedMachine machine;
    RecordingGraphics rec;
};

TEST_F(WindowCalls, DialogWindowDrawingOrder)
{
    Window* w = OpenWindow(0x0052, 100, 40, 300, 120, "Title");
    std::vector<std::string> want = {
        // Save-under first, with the shadow's 6 x 4 pixels.
        "SaveImage(100,40,306,124)",
        "SetFillPattern(55AA55AA55AA55AA)", "Rule(0)",
        // The shadow: both strips cleared, then both patterned.
        "Color(0)", "Move(301,44)", "Box(1,306,124)", "Move(105,121)", "Box(1,306,124)",
        "Color(1)", "Move(301,44)", "Box(2,306,124)", "Move(106,121)", "Box(2,306,124)",
        // The cleared area, then the border from the inside out.
        "Color(0)", "Move(100,40)", "Box(1,300,120)",
        "Color(1)", "Move(101,41)", "Box(0,299,119)", "Move(100,40)", "Box(0,300,120)",
        // The bar and the title inverted on it.
        "FontLookup(0A0B)", "FontSelect(0A0B0008)", "Move(100,40)", "Box(1,300,51)", "Rule(3)",
        "Text(175,41,\"Title\")",
    };
    for (const std::string& call : Resend("Move(100,40)", "Rule(3)"))
        want.push_back(call);
    EXPECT_TRUE(rec.Equals(want));

    rec.Clear();
    CloseWindow(w);
    EXPECT_TRUE(rec.Equals({"PutImage(0,100,40)"}));
}

TEST_F(WindowCalls, SaveAreaStopsAtTheScreenEdges)
{
    struct Case {
        const char* text;
        uint16_t flags;
        int16_t x1, y1, x2, y2;
        const char* wantSave;
    };
    const Case cases[] = {
        {"past the right and bottom edges", 0x0052, 600, 180, 660, 215, "SaveImage(600,180,639,199)"},
        {"the shadow alone past the edges", 0x0052, 400, 100, 635, 197, "SaveImage(400,100,639,199)"},
        {"never clipped at the left or top", 0x0040, -5, -3, 20, 10, "SaveImage(-5,-3,20,10)"},
    };
    for (const Case& c : cases) {
        rec.Clear();
        Window* w = OpenWindow(c.flags, c.x1, c.y1, c.x2, c.y2, nullptr);
        EXPECT_EQ(rec.Calls().at(0), c.wantSave) << c.text;
        rec.Clear();
        CloseWindow(w);
        EXPECT_TRUE(rec.Equals({"PutImage(0," + std::to_string(c.x1) + "," + std::to_string(c.y1) + ")"}))
            << c.text;
    }
}

TEST_F(WindowCalls, WithoutTitleOrSaveUnder)
{
    SetFont(FONT_8X8);
    rec.Clear();
    Window* w = OpenWindow(WIN_SHADOW, 10, 20, 110, 70, nullptr);
    std::vector<std::string> want = {
        "SetFillPattern(55AA55AA55AA55AA)", "Rule(0)",
        "Color(0)", "Move(111,24)", "Box(1,116,74)", "Move(15,71)", "Box(1,116,74)",
        "Color(1)", "Move(111,24)", "Box(2,116,74)", "Move(16,71)", "Box(2,116,74)",
        "Color(0)", "Move(10,20)", "Box(1,110,70)", "Color(1)",
        // No border, no bar: the font stays 8 x 8 and the rule paint.
        "Move(10,20)", "FontLookup(0808)", "FontSelect(08080008)", "LineStyle(FFFF)", "Color(1)",
        "SetFillPattern(55AA55AA55AA55AA)", "Rule(0)",
    };
    EXPECT_TRUE(rec.Equals(want));
    rec.Clear();
    CloseWindow(w);
    EXPECT_TRUE(rec.Equals({}));
}

TEST_F(WindowCalls, NoRecordDrawsNothingButClosesTheGuard)
{
    SetMemFailHook(GiveUp);
    MemFailAfter(1);
    EXPECT_EQ(OpenWindow(0x0052, 10, 10, 200, 100, "T"), nullptr);
    // The record as it stood, sent once more by EndDraw: no drawing at all.
    std::vector<std::string> want = {"Move(0,0)", "FontLookup(0A0B)", "FontSelect(0A0B0008)", "LineStyle(FFFF)",
                                     "Color(1)", "SetFillPattern(0000000000000000)", "Rule(0)"};
    EXPECT_TRUE(rec.Equals(want));
}

// x1 + ((x2 - x1) - width) / 2, on the corners' difference rather than the window's width, the
// division truncating toward zero: an odd difference shows either mistake by one pixel, and so
// does a title wider than the window.
TEST_F(WindowCalls, TheTitleIsPlacedByTheCornersDifference)
{
    struct Case {
        int16_t x1, x2;
        uint16_t flags;
        const char* title;
        const char* text;   // the call that draws it
    };
    const Case cases[] = {
        {100, 300, 0x0052, "Title", "Text(175,1,\"Title\")"},      // even difference: 200 - 50
        {100, 301, 0x0052, "Title", "Text(175,1,\"Title\")"},      // odd: 201 - 50 = 151, halved 75
        {0, 101, 0x0000, "ab", "Text(40,1,\"ab\")"},                // 101 - 20 = 81, halved 40
        {10, 21, 0x0000, "ab", "Text(6,1,\"ab\")"},                 // 11 - 20 = -9, halved -4
        {10, 22, WIN_SMALL_FONT, "abcd", "Text(0,1,\"abcd\")"},     // 12 - 32 = -20, halved -10
        {10, 20, WIN_SMALL_FONT, "abc", "Text(3,1,\"abc\")"},       // 10 - 24 = -14, halved -7
        {10, 23, WIN_SMALL_FONT, "abc", "Text(5,1,\"abc\")"},       // 13 - 24 = -11, halved -5
    };
    for (const Case& c : cases) {
        rec.Clear();
        Window* w = OpenWindow(c.flags, c.x1, 0, c.x2, 60, c.title);
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_TRUE(rec.Contains(c.text)) << c.text << ": " << rec.Joined();
        CloseWindow(w);
    }
}

}  // namespace

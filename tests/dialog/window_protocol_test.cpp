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

}  // namespace

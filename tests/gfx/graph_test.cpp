/*
 * Checks the drawing functions by the text of the calls that reach a recording graphics service,
 * and by the graphState record they leave behind. Setters write the record and call the service;
 * BeginDraw and EndDraw bracket a drawing, and the outermost EndDraw sends the whole record again.
 * The tests therefore look at both sides: the order of the calls and the values that remain. The
 * fixture resets the global graph and key state before each of its tests, as both would carry
 * over. Image sizes and buffers, and the effect of reading a key, are covered too.
 */
#include <gtest/gtest.h>

#include "gfx/graph.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"
#include "keys/keys.h"
#include "sys/mem.h"

namespace {

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGraphState();
        ResetKeys();
        // Attached after the resets, so the recording holds what the test itself causes.
        machine->SetGraphics(&rec);
    }
    ScopedMachine machine;
    RecordingGraphics rec;
};

// What sending a freshly reset record produces: all its values are zero, so the calls carry zeros.
const std::vector<std::string> kApplyDefaults = {
    "Move(0,0)", "FontLookup(0000)", "FontSelect(00000000)", "LineStyle(0000)", "Color(0)",
    "SetFillPattern(0000000000000000)", "Rule(0)"};

TEST_F(GraphTest, SettersCallTheServiceEveryTime)
{
    SetColor(1);
    // The same colour again must give a second call: an unchanged value is not skipped.
    SetColor(1);
    SetRule(3);
    SetLineStyle(0xAAAA);
    SetPos(5, 6);
    EXPECT_TRUE(rec.Equals({"Color(1)", "Color(1)", "Rule(3)", "LineStyle(AAAA)", "Move(5,6)"}));
    EXPECT_EQ(graphState.Color, 1);
    EXPECT_EQ(graphState.Rule, 3);
    EXPECT_EQ(graphState.LineStyle, 0xAAAA);
    EXPECT_EQ(graphState.PosX, 5);
    EXPECT_EQ(graphState.PosY, 6);
}

TEST_F(GraphTest, SetFontHandsTheLookedUpAddressToSelect)
{
    SetFont(FONT_8X8);
    // The size is asserted because the next lines index the calls; a shorter list would be read
    // past its end.
    ASSERT_EQ(rec.Calls().size(), 2u) << rec.Joined();
    EXPECT_EQ(rec.Calls()[0], "FontLookup(0808)");
    // rfind with position 0 tests for a prefix. The address after it is left open.
    EXPECT_EQ(rec.Calls()[1].rfind("FontSelect(", 0), 0u) << rec.Joined();
    EXPECT_EQ(graphState.Font, FONT_8X8);
}

TEST_F(GraphTest, OnlyTheOutermostEndDrawResendsTheState)
{
    BeginDraw();
    BeginDraw();
    // Two BeginDraw calls are open, so this one leaves the outer drawing running and sends
    // nothing.
    EndDraw();
    EXPECT_TRUE(rec.Calls().empty()) << rec.Joined();
    EndDraw();
    // The whole record in the fixed order: position, font, line style, colour, pattern, rule.
    ASSERT_EQ(rec.Calls().size(), 7u) << rec.Joined();
    EXPECT_TRUE(rec.InOrder({"Move(0,0)", "FontLookup(0000)", "FontSelect(00000000)", "LineStyle(0000)", "Color(0)",
                             "SetFillPattern(0000000000000000)", "Rule(0)"}));
}

TEST_F(GraphTest, GuardedPrimitivesLeaveRuleZeroAndColourOne)
{
    struct Case {
        const char* text;
        void (*draw)();
    };
    const Case cases[] = {
        {"InvertBox", [] { InvertBox(1, 2, 3, 4); }},
        {"FillBox in colour 0", [] { FillBox(1, 2, 3, 4, 0); }},
        {"FillBox in colour 1", [] { FillBox(1, 2, 3, 4, 1); }},
    };
    for (const Case& c : cases) {
        // Rule 8 and colour 0 differ from the values expected afterwards, so a draw that left the
        // state alone would fail. The recording is cleared next to drop these two setters.
        SetRule(8);
        SetColor(0);
        rec.Clear();
        c.draw();
        EXPECT_EQ(graphState.Rule, 0) << c.text;
        EXPECT_EQ(graphState.Color, 1) << c.text;
        EXPECT_TRUE(rec.Contains("Box(1,3,4)")) << c.text << ": " << rec.Joined();
        // The guard re-sends the record last, ending with rule 0.
        EXPECT_EQ(rec.Calls().back(), "Rule(0)") << c.text;
    }
}

TEST_F(GraphTest, InvertBoxDrawsSolidWithRuleThree)
{
    InvertBox(10, 20, 30, 40);
    // Move gives one corner and Box the opposite one; the closing Rule(0) shows that rule 3 does
    // not outlast the call.
    EXPECT_TRUE(rec.InOrder({"Rule(3)", "Color(1)", "Move(10,20)", "Box(1,30,40)", "Rule(0)"})) << rec.Joined();
}

TEST_F(GraphTest, ScrollBoxStartsAtTheUpperLeftCorner)
{
    ScrollBox(2, 11, 0, 100, 50, 300, 150);
    EXPECT_TRUE(rec.InOrder({"Move(100,50)", "Scroll(2,11,0,300,150)"})) << rec.Joined();
}

TEST_F(GraphTest, FKeyBarBoxesLabelsAndFinalState)
{
    const char* labels[10] = {"Help", nullptr, "Yes", nullptr, nullptr, "No", nullptr, nullptr, "Cancel", "OK"};
    DrawFKeyBar(labels);
    // Boxes stand 60 apart, with 4 more between groups: 211 + 60 + 4 = 275 and 455 + 60 + 4 = 519.
    const int16_t lefts[10] = {31, 91, 151, 211, 275, 335, 395, 455, 519, 579};
    size_t at = 0;
    for (int i = 0; i < 10; ++i) {
        // The right edge is the left one plus 57, so the first box runs from 31 to 88.
        std::string box = "Box(1," + std::to_string(lefts[i] + 57) + ",199)";
        int found = rec.Find("Move(" + std::to_string(lefts[i]) + ",190)", at);
        ASSERT_GE(found, 0) << "box " << i + 1 << ": " << rec.Joined();
        EXPECT_EQ(rec.Calls()[found + 1], box) << "box " << i + 1;
        // The next search starts behind this box's Move, which makes the loop check the order from
        // left to right as well.
        at = found + 1;
    }
    // Centred in the 57-pixel box: (57 - 8 * length) / 2, truncated toward zero.
    EXPECT_TRUE(rec.Contains("Text(43,191,\"Help\")")) << rec.Joined();
    // Three characters are 24 pixels: (57 - 24) / 2 = 16, and 151 + 16 = 167.
    EXPECT_TRUE(rec.Contains("Text(167,191,\"Yes\")"));
    EXPECT_TRUE(rec.Contains("Text(355,191,\"No\")"));
    EXPECT_TRUE(rec.Contains("Text(523,191,\"Cancel\")"));
    EXPECT_TRUE(rec.Contains("Text(599,191,\"OK\")"));
    // Five of the ten labels are null; their boxes are drawn without any text call.
    EXPECT_EQ(rec.Count("Text("), 5);
    EXPECT_EQ(graphState.Color, 1);
    // The bar leaves rule 3 set, unlike InvertBox and FillBox, which end with rule 0.
    EXPECT_EQ(graphState.Rule, 3);
    EXPECT_EQ(graphState.Font, FONT_8X8);
}

TEST_F(GraphTest, FKeyLabelWiderThanItsBoxStartsLeftOfIt)
{
    // The nine entries not given are null.
    const char* labels[10] = {"TooLongLabel"};
    DrawFKeyBar(labels);
    // 12 characters are 96 pixels: (57 - 96) / 2 = -19, so the text starts at 31 - 19, cut at
    // the box's edges; the whole screen is drawable again afterwards.
    EXPECT_TRUE(rec.InOrder({"SetClip(31,190,88,199)", "Text(12,191,\"TooLongLabel\")", "SetClip(0,0,639,199)"}))
        << rec.Joined();
}

TEST_F(GraphTest, SaveImageAllocatesOnlyWithoutABuffer)
{
    // The image needs 8 + 1 * 4 = 12 bytes, so 64 are ample.
    uint8_t own[64];
    MemFailAfter(1, -1);  // any allocation would now fail
    EXPECT_EQ(SaveImage(0, 0, 7, 3, own), own);
    EXPECT_EQ(rec.Count("SaveImage("), 1);
    // With this hook in place the failed allocation comes back as a null result. The hook it
    // replaces is kept and put back at the end, since it would otherwise be lost to later tests.
    auto hook = SetMemFailHook([](uint16_t) -> int16_t { return 0; });
    EXPECT_EQ(SaveImage(0, 0, 7, 3, nullptr), nullptr);
    // Nothing is saved when the buffer cannot be had.
    EXPECT_EQ(rec.Count("SaveImage("), 1);
    MemFailAfter(0);
    uint8_t* buffer = SaveImage(0, 0, 7, 3, nullptr);
    ASSERT_NE(buffer, nullptr);
    // The buffer SaveImage allocates belongs to its caller, who frees it.
    MemFree(buffer);
    SetMemFailHook(hook);
}

TEST(ImageSize, Formula)
{
    struct Case {
        const char* text;
        int16_t x1, y1, x2, y2;
        uint16_t want;
    };
    // The size is 8 bytes plus the rows times the bytes in a row, at eight pixels a byte, rounded
    // up. The strip from 31 to 639 is 609 pixels wide, which takes 77 bytes; ten rows make 778 in
    // all.
    const Case cases[] = {
        {"one pixel wide", 5, 0, 5, 9, 8 + 1 * 10},
        {"eight pixels", 0, 0, 7, 0, 8 + 1},
        {"nine pixels", 0, 0, 8, 0, 8 + 2},
        {"the function-key strip", 31, 190, 639, 199, 8 + 77 * 10},
        {"the whole screen", 0, 0, 639, 199, 8 + 80 * 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageSize(c.x1, c.y1, c.x2, c.y2), c.want) << c.text;
}

TEST_F(GraphTest, BiosKeysResynchroniseTheServiceInjectedKeysDoNot)
{
    // The zero ends the list of injected keys.
    static const uint16_t injected[] = {'a', 0};
    PushKeys(injected);
    machine->Keys().Push('b');
    EXPECT_EQ(GetKey(), 'a');
    EXPECT_TRUE(rec.Calls().empty()) << rec.Joined();
    EXPECT_EQ(GetKey(), 'b');
    // Reading the key that came through the machine's keyboard sends the record again, and it
    // still holds the zeros of the reset.
    EXPECT_TRUE(rec.Equals(kApplyDefaults)) << rec.Joined();
}

}  // namespace

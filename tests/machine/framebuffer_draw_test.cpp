// Pixel tests of the graphics service: modes, write rules, boxes, lines, patterns, clipping.
#include <cstring>
#include <functional>
#include <vector>

#include "framebuffer_test_util.h"

namespace {

// Draws shapes through the fixture's framebuffer and reads the pixels back, either as a count of
// set pixels in a rectangle or as a row of # and dots. All coordinates are inclusive, so the
// expected numbers come from last minus first plus one. Move sets the starting point that Box and
// Line work from. SetMode(0x06) clears the picture and widens the clip rectangle to the whole
// screen, so loops call it before each case, and a SetClip must come after it.
TEST_F(FramebufferTest, GraphicsModeClearsTheScreenAndTheClipRectangle)
{
    Scribble();
    fb.SetClip(10, 10, 20, 20);
    // Leaving graphics mode first makes the later InGraphicsMode check depend on the second
    // SetMode.
    fb.SetMode(0x03);
    EXPECT_FALSE(fb.InGraphicsMode());
    uint64_t before = fb.Generation();
    EXPECT_EQ(fb.SetMode(0x06), 0x06);
    EXPECT_TRUE(fb.InGraphicsMode());
    EXPECT_GT(fb.Generation(), before);
    EXPECT_EQ(CountSet(0, 0, 639, 199), 0);
    // Had the old clip rectangle survived, this box could fill no more than the 11 x 11 pixels
    // from (10, 10) to (20, 20).
    SolidBox(0, 0, 639, 199);
    EXPECT_EQ(CountSet(0, 0, 639, 199), 640 * 200) << "the clip rectangle is the whole screen again";
}

TEST_F(FramebufferTest, TextModeKeepsThePicture)
{
    SolidBox(0, 0, 7, 0);
    fb.SetMode(0x03);
    EXPECT_EQ(CountSet(0, 0, 7, 0), 8);
}

// Each rule on a clear and on a set pixel, with both colours, for every kind of shape.
TEST_F(FramebufferTest, WriteRulesOnSetAndClearPixels)
{
    struct Case {
        const char* text;
        uint8_t rule, colour;
        // The state of the pixel under the shape before drawing, and the state expected after it.
        int before, want;
    };
    // Rule 3 flips the pixel whatever the colour is. Rules 0 and 8 give the same results here, as
    // each shape has nothing but set bits; they part ways where a shape has clear bits, as in
    // text.
    const Case cases[] = {
        {"rule 0 colour 1 on clear", 0, 1, 0, 1}, {"rule 0 colour 1 on set", 0, 1, 1, 1},
        {"rule 0 colour 0 on clear", 0, 0, 0, 0}, {"rule 0 colour 0 on set", 0, 0, 1, 0},
        {"rule 3 colour 1 on clear", 3, 1, 0, 1}, {"rule 3 colour 1 on set", 3, 1, 1, 0},
        {"rule 3 colour 0 on clear", 3, 0, 0, 1}, {"rule 3 colour 0 on set", 3, 0, 1, 0},
        {"rule 8 colour 1 on clear", 8, 1, 0, 1}, {"rule 8 colour 1 on set", 8, 1, 1, 1},
        {"rule 8 colour 0 on clear", 8, 0, 0, 0}, {"rule 8 colour 0 on set", 8, 0, 1, 0},
    };
    struct Shape {
        const char* name;
        std::function<void(Framebuffer&)> draw;
    };
    // Every shape covers (21, 5)..(35, 5), so the unaligned span crosses byte boundaries.
    const Shape shapes[] = {
        {"solid box", [](Framebuffer& f) { f.Move(21, 5); f.Box(1, 35, 5); }},
        {"pattern box", [](Framebuffer& f) { uint8_t p[8]; std::memset(p, 0xFF, 8); f.SetFillPattern(p); f.Move(21, 5); f.Box(2, 35, 5); }},
        {"outline", [](Framebuffer& f) { f.Move(21, 5); f.Box(0, 35, 5); }},
        {"line", [](Framebuffer& f) { f.Move(21, 5); f.Line(35, 5); }},
        {"points", [](Framebuffer& f) { for (int16_t x = 21; x <= 35; ++x) f.Point(x, 5); }},
    };
    for (const Shape& shape : shapes) {
        for (const Case& c : cases) {
            fb.SetMode(0x06);
            // The box fills rows 4 to 6, so the shape on row 5 has set neighbours on all sides and
            // a stray write next to it would show.
            if (c.before)
                SolidBox(0, 4, 639, 6);
            fb.Color(c.colour);
            fb.Rule(c.rule);
            shape.draw(fb);
            // Pixels 21 to 35 make 15; one more on either side, 20 and 36, must keep its old
            // state.
            std::string want(15, c.want ? '#' : '.');
            std::string around(1, c.before ? '#' : '.');
            EXPECT_EQ(Row(5, 20, 36), around + want + around) << shape.name << ": " << c.text;
            // Row 4 lies directly above the shape and must stay full or empty over its whole
            // width.
            EXPECT_EQ(CountSet(0, 4, 639, 4), c.before ? 640 : 0) << shape.name << ": " << c.text;
        }
    }
}

TEST_F(FramebufferTest, BoxFromTheCurrentPositionInAnyCorner)
{
    fb.Move(30, 12);
    fb.Box(1, 10, 2);   // the opposite corner lies up and left
    // Columns 10 to 30 are 21 and rows 2 to 12 are 11. The second count, over the whole screen,
    // shows that nothing fell outside.
    EXPECT_EQ(CountSet(10, 2, 30, 12), 21 * 11);
    EXPECT_EQ(CountSet(0, 0, 639, 199), 21 * 11);
}

TEST_F(FramebufferTest, OutlineDrawsEachPixelOnceSoInvertingLeavesAFrame)
{
    // Under the inverting rule a pixel drawn twice goes back to clear, so a corner shared by two
    // sides would leave a hole.
    fb.Rule(3);
    fb.Move(10, 10);
    fb.Box(0, 20, 15);
    EXPECT_EQ(Row(10, 9, 21), ".###########.");
    EXPECT_EQ(Row(12, 9, 21), ".#.........#.");
    EXPECT_EQ(Row(15, 9, 21), ".###########.");
    // Top and bottom have 11 pixels each; the two sides add rows 11 to 14 only, 4 each, which
    // makes 30.
    EXPECT_EQ(CountSet(0, 0, 639, 199), 2 * 11 + 2 * 4);
}

TEST_F(FramebufferTest, DottedOutlineStartsEachSideOnItsCorner)
{
    // The style AAAAh is on, off, on, off from its highest bit, so a side that starts on its
    // corner has that corner set.
    fb.LineStyle(0xAAAA);
    fb.Move(10, 10);
    fb.Box(0, 16, 14);
    EXPECT_EQ(Row(10, 10, 16), "#.#.#.#");
    EXPECT_EQ(Row(14, 10, 16), "#.#.#.#");
    // The sides start at row 10 with a set bit, so row 11 gets the clear second bit and row 12 is
    // set again.
    EXPECT_EQ(Row(11, 10, 16), ".......");
    EXPECT_EQ(Row(12, 10, 16), "#.....#");
}

TEST_F(FramebufferTest, LineStylesAdvanceOnePixelAtATimeFromBit15)
{
    struct Case {
        const char* text;
        uint16_t style;
        int x1, x2;
        const char* want;   // pixels 10..29 of row 3
    };
    // F000h is four pixels on and twelve off. From 10 that sets 10 to 13 and, after 16 pixels, 26
    // to 29. Drawn from 29 leftwards it sets 29 to 26 and then 13 to 10, which is the same
    // picture.
    const Case cases[] = {
        {"solid", 0xFFFF, 10, 29, "####################"},
        {"AAAA starts on", 0xAAAA, 10, 29, "#.#.#.#.#.#.#.#.#.#."},
        {"5555 starts off", 0x5555, 10, 29, ".#.#.#.#.#.#.#.#.#.#"},
        {"F000 repeats after 16", 0xF000, 10, 29, "####............####"},
        {"right to left starts at the right", 0xF000, 29, 10, "####............####"},
        {"short line", 0xF000, 12, 17, "..####.............."},
    };
    for (const Case& c : cases) {
        fb.SetMode(0x06);
        fb.LineStyle(c.style);
        fb.Move(static_cast<int16_t>(c.x1), 3);
        fb.Line(static_cast<int16_t>(c.x2), 3);
        EXPECT_EQ(Row(3, 10, 29), c.want) << c.text;
    }
}

TEST_F(FramebufferTest, LinesInEveryDirectionTouchOnePixelPerMajorStep)
{
    struct Case {
        const char* text;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"diagonal down right", 10, 10, 40, 40}, {"diagonal up left", 40, 40, 10, 10},
        {"steep", 100, 10, 105, 90},             {"shallow", 100, 100, 300, 110},
        {"vertical up", 50, 150, 50, 120},       {"single point", 7, 7, 7, 7},
    };
    for (const Case& c : cases) {
        fb.SetMode(0x06);
        fb.Move(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1));
        fb.Line(static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2));
        // A line sets one pixel per step along its longer axis, both ends included: the steep one
        // spans 5 by 80 and so has 81. A gap or a doubled step would change the count.
        int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
        EXPECT_EQ(CountSet(0, 0, 639, 199), steps) << c.text;
        EXPECT_TRUE(fb.Pixel(c.x1, c.y1) && fb.Pixel(c.x2, c.y2)) << c.text;
    }
}

TEST_F(FramebufferTest, LineMovesTheCurrentPositionAndBoxDoesNot)
{
    fb.Move(10, 10);
    fb.Line(20, 10);
    fb.Line(20, 20);   // from (20, 10)
    // Rows 10 to 20 of column 20 are set only if the second line began where the first one ended.
    EXPECT_EQ(CountSet(20, 10, 20, 20), 11);
    fb.Move(100, 100);
    fb.Box(0, 110, 110);
    fb.Box(1, 90, 90);  // still from (100, 100)
    EXPECT_EQ(CountSet(90, 90, 100, 100), 11 * 11);
}

TEST_F(FramebufferTest, PatternFillUsesScreenRowAndColumnAndLeavesZeroBits)
{
    const uint8_t pattern[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0x55, 0xAA};
    fb.SetFillPattern(pattern);
    SolidBox(0, 20, 639, 20);           // a set row under the pattern keeps its pixels
    fb.Move(13, 17);
    fb.Box(2, 50, 30);
    for (int y = 17; y <= 30; ++y) {
        for (int x = 13; x <= 50; ++x) {
            // The pattern is tied to the screen, not to the box's corner. At (14, 17) row 17 % 8 =
            // 1 gives 42h and column 14 % 8 = 6 picks bit 1, which is set; at x = 13 bit 2 is
            // clear. The OR keeps row 20 set where the pattern has zero bits.
            int want = ((pattern[y % 8] >> (7 - x % 8)) & 1) | (y == 20);
            ASSERT_EQ(fb.Pixel(x, y), want) << "at " << x << "," << y;
        }
    }
    EXPECT_EQ(CountSet(0, 0, 639, 16) + CountSet(0, 31, 639, 199), 0);
    // Row 20 was set across the screen beforehand: columns 0 to 12 are 13 pixels, columns 51 to
    // 639 are 589.
    EXPECT_EQ(CountSet(0, 17, 12, 30) + CountSet(51, 17, 639, 30), 13 + 589) << "only row 20 outside";
}

TEST_F(FramebufferTest, ShapesClipAtEveryEdgeOfTheClipRectangle)
{
    struct Case {
        const char* text;
        std::function<void(Framebuffer&)> draw;
    };
    const uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Each shape covers more than (100, 50)..(199, 99) on all four sides, so each edge has
    // something to cut off.
    const Case cases[] = {
        {"solid box", [](Framebuffer& f) { f.Move(90, 40); f.Box(1, 210, 110); }},
        {"pattern box", [&](Framebuffer& f) { f.SetFillPattern(ones); f.Move(90, 40); f.Box(2, 210, 110); }},
        {"lines", [](Framebuffer& f) {
             for (int16_t y = 40; y <= 110; ++y) { f.Move(90, y); f.Line(210, y); }
         }},
        {"points", [](Framebuffer& f) {
             for (int16_t y = 40; y <= 110; ++y) for (int16_t x = 90; x <= 210; ++x) f.Point(x, y);
         }},
        {"text", [](Framebuffer& f) {
             // Sixteen cells of 8 pixels would run from 88 to 215, and rows starting at 38 put
             // cells across the top edge at 50 as well.
             f.Rule(8); f.Color(0);   // whole cells in colour 1 where the glyph (space) is clear
             for (int16_t y = 38; y <= 110; y += 8) f.Text(88, y, "                ");
         }},
    };
    for (const Case& c : cases) {
        fb.SetMode(0x06);
        fb.SetClip(100, 50, 199, 99);
        c.draw(fb);
        // The same count inside and over the whole screen means the rectangle is full and all else
        // is clear.
        EXPECT_EQ(CountSet(100, 50, 199, 99), 100 * 50) << c.text;
        EXPECT_EQ(CountSet(0, 0, 639, 199), 100 * 50) << c.text << ": nothing outside the clip rectangle";
    }
}

TEST_F(FramebufferTest, ShapesClipAtTheScreenEdges)
{
    const uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    fb.SetClip(-100, -100, 1000, 1000);   // a clip rectangle larger than the screen
    fb.SetFillPattern(ones);
    for (uint8_t fill : {0, 1, 2}) {
        fb.SetMode(0x06);
        // SetMode has just put back the default clip rectangle, so the oversized one is set again
        // for each fill.
        fb.SetClip(-100, -100, 1000, 1000);
        fb.Move(-20, -30);
        fb.Box(fill, 700, 250);
        // The outline's sides lie at -20, 700, -30 and 250, all off the screen, so fill 0 leaves
        // nothing. The two fills cover all of it.
        EXPECT_EQ(CountSet(0, 0, 639, 199), fill == 0 ? 0 : 640 * 200) << "fill " << int(fill);
    }
    fb.SetMode(0x06);
    fb.Move(-50, -50);
    fb.Line(300, 300);
    // The line runs through points with equal coordinates, and those from (0, 0) to (199, 199) are
    // on the screen.
    EXPECT_EQ(CountSet(0, 0, 639, 199), 200) << "the diagonal crosses 200 rows";
    // Each point is one pixel beyond an edge. Were (640, 0) not dropped, it could wrap to the
    // start of the next row.
    fb.Point(-1, 0);
    fb.Point(640, 0);
    fb.Point(0, 200);
    fb.Point(0, -1);
    EXPECT_EQ(CountSet(0, 0, 639, 199), 200);
}

TEST_F(FramebufferTest, EveryDrawingCallAdvancesTheGeneration)
{
    const std::function<void()> calls[] = {
        [&] { fb.Box(1, 5, 5); },   [&] { fb.Line(5, 5); },      [&] { fb.Point(1, 1); },
        [&] { fb.Text(0, 0, "A"); }, [&] { fb.Scroll(2, 1, 0, 100, 100); },
    };
    for (const auto& call : calls) {
        // Read afresh before each call, so each one has to raise the number by itself.
        uint64_t before = fb.Generation();
        call();
        EXPECT_GT(fb.Generation(), before);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include "gfx/graph.h"
#include "machine/screen/framebuffer.h"
#include "support/golden.h"
#include "support/machine_fixture.h"

namespace {

TEST(FKeyBar, TenLabelsOnTheScreen)
{
    ScopedMachine machine;
    ResetGraphState();
    machine->Screen().SetMode(0x06);
    const char* labels[10] = {"Help", "Find", "Yes", "Edit", "Goto", "No", "Mark", "Menu", "Cancel", "OK"};
    DrawFKeyBar(labels);
    const Framebuffer& fb = machine->Screen();
    // Boxes in groups of 4, 4 and 2; the gaps between them stay clear.
    for (int x : {31, 88, 91, 148, 211, 268, 275, 332, 519, 576, 579, 636})
        EXPECT_EQ(fb.Pixel(x, 190), 1) << "box edge at x " << x;
    for (int x : {30, 89, 90, 269, 274, 513, 518, 637})
        EXPECT_EQ(fb.Pixel(x, 195), 0) << "gap at x " << x;
    EXPECT_TRUE(MatchesGolden(fb, "fkeybar"));
}

// A label wider than its box is cut at the box's edges: nothing of it lands in the gaps, left of
// the bar (where no saved strip would put the screen back) or in the boxes beside it.
TEST(FKeyBar, LabelsWiderThanTheirBoxesStayInThem)
{
    ScopedMachine machine;
    ResetGraphState();
    machine->Screen().SetMode(0x06);
    const char* wide = "TooLongLabel";   // 96 pixels in a 57-pixel box
    const char* labels[10] = {wide, "Clipboard", nullptr, wide, wide, nullptr, nullptr, wide, wide, wide};
    DrawFKeyBar(labels);
    const Framebuffer& fb = machine->Screen();
    const int lefts[10] = {31, 91, 151, 211, 275, 335, 395, 455, 519, 579};
    for (int y = 190; y < 200; ++y) {
        for (int x = 0; x < 640; ++x) {
            int box = -1;
            for (int i = 0; i < 10; ++i)
                if (x >= lefts[i] && x <= lefts[i] + 57)
                    box = i;
            if (box < 0) {
                EXPECT_EQ(fb.Pixel(x, y), 0) << "outside the boxes at (" << x << ", " << y << ")";
            } else if (!labels[box] || y == 190 || y == 199) {
                EXPECT_EQ(fb.Pixel(x, y), 1) << "box " << box + 1 << " without text at (" << x << ", " << y << ")";
            }
        }
    }
    // Inside its box the label still shows: background-coloured dots among the foreground.
    int holes = 0;
    for (int x = 31; x <= 88; ++x)
        for (int y = 191; y < 199; ++y)
            holes += fb.Pixel(x, y) == 0;
    EXPECT_GT(holes, 20);
}

// The bar clips each label to its box, then puts back the clipping rectangle its caller had:
// what the caller draws next stays inside its own.
TEST(FKeyBar, TheCallersClipRectangleComesBack)
{
    ScopedMachine machine;
    ResetGraphState();
    machine->Screen().SetMode(0x06);
    SetClip(100, 50, 300, 120);
    const char* labels[10] = {"Help", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "OK"};
    DrawFKeyBar(labels);
    SetRule(0);
    FillBox(0, 0, 639, 189, 1);
    const Framebuffer& fb = machine->Screen();
    int outside = 0, inside = 0;
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 640; ++x)
            (x >= 100 && x <= 300 && y >= 50 && y <= 120 ? inside : outside) += fb.Pixel(x, y);
    EXPECT_EQ(outside, 0) << "pixels lit outside the caller's clip";
    EXPECT_EQ(inside, 201 * 71);
}

// The bar draws within the caller's clip, labels included: a clip above the bar leaves the whole
// screen dark, one across it lights only what lies inside it.
TEST(FKeyBar, DrawsNothingOutsideTheCallersClip)
{
    struct Case {
        const char* text;
        int16_t x1, y1, x2, y2;
        bool lit;   // some of the bar lies inside
    };
    const Case cases[] = {
        {"a clip above the bar", 100, 50, 300, 120, false},
        {"a clip across three boxes", 100, 192, 300, 197, true},
        {"a clip ending inside the first label", 0, 0, 45, 199, true},
        {"a clip in the gap between two groups", 270, 185, 273, 199, false},
    };
    for (const Case& c : cases) {
        ScopedMachine machine;
        ResetGraphState();
        machine->Screen().SetMode(0x06);
        SetClip(c.x1, c.y1, c.x2, c.y2);
        const char* labels[10] = {"Help", "Find", "Yes", "Edit", "Goto", "No", "Mark", "Menu", "Cancel", "OK"};
        DrawFKeyBar(labels);
        const Framebuffer& fb = machine->Screen();
        int outside = 0, inside = 0, holes = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool in = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                (in ? inside : outside) += fb.Pixel(x, y);
                holes += in && y >= 191 && y <= 198 && x >= 31 && x <= 636 && fb.Pixel(x, y) == 0;
            }
        }
        EXPECT_EQ(outside, 0) << c.text;
        EXPECT_EQ(inside > 0, c.lit) << c.text;
        // Where boxes lie inside the clip their labels show in them.
        if (c.lit) {
            EXPECT_GT(holes, 0) << c.text;
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include "gfx/graph.h"
#include "machine/framebuffer.h"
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

}  // namespace

// A titled dialog window with its shadow over a patterned background, against its golden screen.
#include <gtest/gtest.h>

#include "dialog/text.h"
#include "dialog/window.h"
#include "gfx/graph.h"
#include "machine/screen/framebuffer.h"
#include "support/golden.h"
#include "support/machine_fixture.h"

namespace {

TEST(DialogGolden, TitledDialogWindowOverAPattern)
{
    ScopedMachine machine;
    ResetGraphState();
    machine->Screen().SetMode(0x06);
    SetColor(1);
    SetRule(0);
    SetLineStyle(0xFFFF);
    SetFont(FONT_10X11);
    // Diagonal stripes, so the shadow's checkerboard and its cleared edge stand out.
    static const uint8_t kStripes[8] = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
    SetFillPattern(kStripes);
    DrawBox(0, 0, 639, 199, 2);

    Window* w = OpenWindow(0x0052, 170, 50, 470, 150, "Envtune");
    ASSERT_NE(w, nullptr);
    SetRule(0);
    WindowText(w, 8, 10, "Last file:");
    DrawLabel(static_cast<int16_t>(w->clientX + 8), static_cast<int16_t>(w->clientY + 40), 0, FONT_10X11,
              "B&rowse");
    EXPECT_TRUE(MatchesGolden(machine->Screen(), "dialog_window"));
    CloseWindow(w);
}

}  // namespace

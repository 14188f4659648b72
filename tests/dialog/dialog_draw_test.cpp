// What the dialog operations send to the graphics service: the dialog window, the guards,
// values set before the dialog is shown.
#include <gtest/gtest.h>

#include "dialog/dialog.h"
#include "gfx/graph.h"
#include "probe_item.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"
#include "keys/keys.h"

namespace {

class DialogCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine->SetGraphics(&rec);
        ResetGraphState();
        ResetKeys();
        probeLog.clear();
        for (int i = 0; i < 2; ++i) {
            probes[i] = Probe{};
            items[i] = DialogItem{4, static_cast<int16_t>(2 + 14 * i), 80, 12, 0, nullptr, &probes[i], IhProbe, 0,
                                  nullptr};
        }
        dialog = Dialog{300, 100, 0, 0, 2, items, DefDialogProc, nullptr, nullptr, -1};
    }
    void TearDown() override
    {
        if (dialog.window)
            CloseWindow(dialog.window);
        machine->SetGraphics(nullptr);
    }

    int Drawing() { return rec.Count("Box(") + rec.Count("Text(") + rec.Count("Line(") + rec.Count("SaveImage("); }

    ScopedMachine machine;
    RecordingGraphics rec;
    Probe probes[2];
    DialogItem items[2];
    Dialog dialog{};
};

TEST_F(DialogCalls, ValuesSetBeforeShowingAreDrawnWithTheDialog)
{
    InitDialog(&dialog);
    rec.Clear();
    EXPECT_EQ(SetItem(&dialog, 1, 1, 42), 1);
    EXPECT_EQ(probes[1].value, 42);
    EXPECT_EQ(Drawing(), 0) << rec.Joined();

    rec.Clear();
    EXPECT_EQ(ShowDialog(&dialog, 170, 50, "Values"), 1);
    // The dialog window spans x to x + width and y to y + height; the client area starts at
    // (172, 62), so the second item's value lands at (176, 78).
    EXPECT_EQ(rec.Calls().at(0), "SaveImage(170,50,476,154)");
    EXPECT_TRUE(rec.Contains("Text(176,78,\"42\")")) << rec.Joined();
    // Once shown, a value is drawn at once.
    rec.Clear();
    SetItem(&dialog, 0, 1, 7);
    EXPECT_TRUE(rec.Contains("Text(176,64,\"7\")")) << rec.Joined();
}

TEST_F(DialogCalls, OneResendForTheOutermostGuard)
{
    InitDialog(&dialog);
    rec.Clear();
    ShowDialog(&dialog, 10, 10, "Guard");
    // The window opens inside ShowDialog's guard: only ShowDialog's EndDraw re-sends the record.
    EXPECT_EQ(rec.Count("LineStyle"), 1) << rec.Joined();
    EXPECT_EQ(rec.Calls().back(), "Rule(3)");

    rec.Clear();
    SetItem(&dialog, 0, 1, 3);
    EXPECT_EQ(rec.Count("LineStyle"), 1) << rec.Joined();
    rec.Clear();
    int16_t value = 0;
    GetItem(&dialog, 0, 1, &value);
    EXPECT_TRUE(rec.Equals({}));
}

TEST_F(DialogCalls, CloseOfADialogNeverShownClosesNoWindow)
{
    InitDialog(&dialog);
    rec.Clear();
    EXPECT_EQ(CloseDialog(&dialog), 1);
    EXPECT_EQ(probeLog, "I0:1 I1:0 X0 X1");
    EXPECT_EQ(rec.Count("PutImage"), 0);
    EXPECT_EQ(dialog.window, nullptr);
}

TEST_F(DialogCalls, CloseOfAShownDialogPutsTheScreenBack)
{
    InitDialog(&dialog);
    ShowDialog(&dialog, 30, 40, "Back");
    rec.Clear();
    EXPECT_EQ(CloseDialog(&dialog), 1);
    EXPECT_TRUE(rec.Equals({"PutImage(0,30,40)"}));
    EXPECT_EQ(dialog.window, nullptr);
}

}  // namespace

// The dialog operations a client calls in order, and the default procedure's init, draw,
// set-focus and close steps, seen through the probe item kind.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog/dialog.h"
#include "gfx/graph.h"
#include "probe_item.h"
#include "support/machine_fixture.h"
#include "keys/keys.h"
#include "sys/mem.h"

namespace {

int16_t GiveUp(uint16_t) { return 0; }

class DialogOps : public ::testing::Test {
protected:
    static constexpr int kMax = 4;

    void SetUp() override { ResetGraphState(); }
    void TearDown() override
    {
        // Allocation is put back to normal first, even when a test stopped early at a failed
        // assertion, so that neither the cleanup nor the next test meets a forced failure.
        MemFailAfter(0);
        SetMemFailHook(OrbMemFail);
        if (dialog.window)
            CloseWindow(dialog.window);
        // CloseDialog nulls both window and userData, so nothing it has released is released again
        // here.
        MemFree(dialog.userData);
    }

    // Make overwrites the whole dialog, window pointer included, so a shown dialog must be closed
    // before Make is called again.
    void Make(const char* kinds, int16_t initialFocus)
    {
        ResetKeys();
        probeLog.clear();
        const int16_t n = static_cast<int16_t>(std::strlen(kinds));
        for (int16_t i = 0; i < n; ++i) {
            probes[i] = Probe{};
            probes[i].kind = kinds[i];
            items[i] = DialogItem{4, static_cast<int16_t>(i * 12), 80, 12, 0, nullptr, &probes[i], IhProbe, 0,
                                  nullptr};
        }
        // The current focus starts at -1, so a focus seen after InitDialog must have come from
        // initialFocus.
        dialog = Dialog{300, 120, 0, initialFocus, n, items, DefDialogProc, nullptr, nullptr, -1};
    }

    ScopedMachine machine;
    Probe probes[kMax];
    DialogItem items[kMax];
    Dialog dialog{};
};

TEST_F(DialogOps, InitTellsTheFocusItemAndStopsAtAFailure)
{
    Make("yyy", 1);
    EXPECT_EQ(InitDialog(&dialog), 1);
    EXPECT_EQ(probeLog, "I0:0 I1:1 I2:0");
    EXPECT_EQ(GetDialogFocus(&dialog), 1);

    Make("yyy", -1);
    probes[1].init = 0;
    EXPECT_EQ(InitDialog(&dialog), 0);
    EXPECT_EQ(probeLog, "I0:0 I1:0");
    EXPECT_EQ(GetDialogFocus(&dialog), -1);
}

TEST_F(DialogOps, ShowOpensTheWindowThenDrawsAndFocuses)
{
    Make("yyy", 2);
    InitDialog(&dialog);
    probeLog.clear();
    EXPECT_EQ(ShowDialog(&dialog, 170, 40, "Title"), 1);
    // Items draw with the window already in place.
    EXPECT_EQ(probeLog, "D0 D1 D2 S2");
    // An assertion that ends the test, because the pointer is dereferenced next.
    ASSERT_NE(dialog.window, nullptr);
    const Window& w = *dialog.window;
    EXPECT_EQ(w.flags, 0x0052);
    EXPECT_EQ(w.x1, 170);
    EXPECT_EQ(w.y1, 40);
    // The far corner is the position plus the size: 170 + 300 = 470 and 40 + 120 = 160.
    EXPECT_EQ(w.x2, 470);
    EXPECT_EQ(w.y2, 160);

    // Shown again: the same window, only redrawn.
    Window* first = dialog.window;
    probeLog.clear();
    // The new position is ignored for an open window, so x1 stays 170.
    EXPECT_EQ(ShowDialog(&dialog, 0, 0, "Other"), 1);
    EXPECT_EQ(dialog.window, first);
    EXPECT_EQ(dialog.window->x1, 170);
    EXPECT_EQ(probeLog, "D0 D1 D2 S2");
}

TEST_F(DialogOps, DrawStopsAtAFailureAndSkipsTheFocusWithoutOne)
{
    Make("yyy", 0);
    InitDialog(&dialog);
    // The failed draw ends the pass: item 2 is not drawn, and item 0 is not offered the focus
    // although it is the initial one.
    probes[1].draw = 0;
    probeLog.clear();
    EXPECT_EQ(ShowDialog(&dialog, 10, 10, nullptr), 0);
    EXPECT_EQ(probeLog, "D0 D1");

    // The window was opened before the draw failed, and the next Make would lose its pointer.
    CloseDialog(&dialog);
    Make("yy", -1);
    InitDialog(&dialog);
    probeLog.clear();
    EXPECT_EQ(ShowDialog(&dialog, 10, 10, nullptr), 1);
    EXPECT_EQ(probeLog, "D0 D1");
}

TEST_F(DialogOps, ShowWithoutAWindowRecordDrawsNothing)
{
    Make("yy", 0);
    InitDialog(&dialog);
    probeLog.clear();
    SetMemFailHook(GiveUp);
    // Armed only after InitDialog, so that the failure falls on ShowDialog.
    MemFailAfter(1);
    EXPECT_EQ(ShowDialog(&dialog, 10, 10, "T"), 0);
    EXPECT_EQ(dialog.window, nullptr);
    EXPECT_EQ(probeLog, "");
}

TEST_F(DialogOps, SetDialogFocus)
{
    struct Case {
        const char* text;
        const char* kinds;
        int16_t focus;
        int16_t index;
        int16_t want;
        int16_t wantFocus;
        const char* wantLog;
    };
    // Only the requested item is tried. With "yny", item 1 refuses and the focus goes back to 0,
    // without a search on to item 2 as Tab would make. Asking for the current focus item still
    // sends F and S, and an index outside 0 to 2 sends nothing.
    const Case cases[] = {
        {"moves the focus", "yyy", 0, 2, 1, 2, "F0 S2"},
        {"from no focus", "yyy", -1, 2, 1, 2, "S2"},
        {"to the focus item itself", "yyy", 1, 1, 1, 1, "F1 S1"},
        {"an item that keeps the focus", "kyy", 0, 2, 0, 0, "F0"},
        {"an item that refuses gets it back to the old one", "yny", 0, 1, 0, 0, "F0 S1 S0"},
        {"refused from no focus", "yny", -1, 1, 0, -1, "S1"},
        {"an index past the items", "yyy", 0, 3, 0, 0, ""},
        {"a negative index", "yyy", 0, -1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Make(c.kinds, c.focus);
        // Written directly, so the log holds only the messages of the call under test.
        dialog.focus = c.focus;
        EXPECT_EQ(SetDialogFocus(&dialog, c.index), c.want) << c.text;
        EXPECT_EQ(GetDialogFocus(&dialog), c.wantFocus) << c.text;
        EXPECT_EQ(probeLog, c.wantLog) << c.text;
    }
}

TEST_F(DialogOps, SetAndGetItemPassTheirArgumentsAndGuardTheIndex)
{
    Make("yy", 0);
    InitDialog(&dialog);
    // An answer of 7 shows that SetItem passes on the item's own result and not a plain success
    // value.
    probes[1].setResult = 7;
    probeLog.clear();
    EXPECT_EQ(SetItem(&dialog, 1, 1, 42), 7);
    int16_t value = 0;
    EXPECT_EQ(GetItem(&dialog, 1, 1, &value), 1);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(probeLog, "T1:1=42 G1:1");

    probeLog.clear();
    // Index 2 equals the item count and is the first one out of range. A refused GetItem leaves
    // value at 42.
    EXPECT_EQ(SetItem(&dialog, 2, 1, 5), 0);
    EXPECT_EQ(SetItem(&dialog, -1, 1, 5), 0);
    EXPECT_EQ(GetItem(&dialog, 2, 1, &value), 0);
    EXPECT_EQ(GetItem(&dialog, -1, 1, &value), 0);
    EXPECT_EQ(probeLog, "");
    EXPECT_EQ(value, 42);
}

TEST_F(DialogOps, CloseDestroysEveryItemAndFreesUserData)
{
    Make("yyy", 0);
    InitDialog(&dialog);
    ShowDialog(&dialog, 20, 20, "T");
    // CloseDialog frees this block, so it has to come from MemAlloc.
    dialog.userData = MemAlloc(16);
    probeLog.clear();
    EXPECT_EQ(CloseDialog(&dialog), 1);
    EXPECT_EQ(probeLog, "X0 X1 X2");
    EXPECT_EQ(dialog.window, nullptr);
    EXPECT_EQ(dialog.userData, nullptr);
}

TEST_F(DialogOps, CloseStopsAtAFailingItemAndStillClosesEverything)
{
    Make("yyy", 0);
    InitDialog(&dialog);
    ShowDialog(&dialog, 20, 20, "T");
    dialog.userData = MemAlloc(16);
    // Item 2 gets no destroy message after the failure, but the window and userData are released
    // all the same; the 0 only reports it.
    probes[1].destroy = 0;
    probeLog.clear();
    EXPECT_EQ(CloseDialog(&dialog), 0);
    EXPECT_EQ(probeLog, "X0 X1");
    EXPECT_EQ(dialog.window, nullptr);
    EXPECT_EQ(dialog.userData, nullptr);
}

TEST_F(DialogOps, CloseOfADialogNeverShownDestroysTheItems)
{
    Make("yy", 0);
    InitDialog(&dialog);
    probeLog.clear();
    EXPECT_EQ(CloseDialog(&dialog), 1);
    EXPECT_EQ(probeLog, "X0 X1");
    EXPECT_EQ(dialog.window, nullptr);
}

TEST_F(DialogOps, TheSameTemplateRunsAgain)
{
    Make("yyb", 0);
    items[2].flags = ITEM_DEFAULT;
    // Make is not called between runs, so the second run starts with the focus left on item 2.
    // I0:1 in its log shows that InitDialog sets the focus back to 0.
    for (int run = 0; run < 2; ++run) {
        probeLog.clear();
        EXPECT_EQ(InitDialog(&dialog), 1) << run;
        EXPECT_EQ(ShowDialog(&dialog, 100, 30, "Again"), 1) << run;
        machine->Keys().Push(KEY_TAB);
        machine->Keys().Push(KEY_ENTER);
        // Tab moves from 0 to 1, Enter moves on to default item 2, and the queued Enter makes that
        // item answer 2.
        EXPECT_EQ(HandleDialog(&dialog, nullptr), 2) << run;
        EXPECT_EQ(CloseDialog(&dialog), 1) << run;
        EXPECT_EQ(probeLog, "I0:1 I1:0 I2:0 D0 D1 D2 S0 K0:0009 F0 S1 K1:000D F1 S2 K2:000D X0 X1 X2") << run;
    }
}

TEST_F(DialogOps, UnknownDialogMessagesAnswerZero)
{
    Make("y", 0);
    // Messages the procedure does not know must not be passed on to the items.
    EXPECT_EQ(DefDialogProc(5, 0, 0, &dialog), 0);
    EXPECT_EQ(DefDialogProc(0xFFFF, 0, 0, &dialog), 0);
    EXPECT_EQ(probeLog, "");
}

}  // namespace

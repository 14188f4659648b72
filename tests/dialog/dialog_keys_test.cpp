// The default dialog procedure's key handling, seen through a probe item kind that logs what
// it gets: focus moves, Enter and Esc, F9 and F10, hotkeys, radio groups and the run loop.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog/dialog.h"
#include "gfx/graph.h"
#include "probe_item.h"
#include "support/machine_fixture.h"
#include "keys/keys.h"

namespace {

// Sends single keys through HandleDialog to a dialog of logging probe items and checks the return
// value, dialog.focus and the order of item messages in probeLog. Most tests are tables: Make
// builds a fresh dialog from a string of kind letters, Press feeds it one key, and RunInjected
// then runs a key that the dialog queued for itself. In the log, K is a key offered to an item, F
// asks an item to give up the focus, S offers it the focus and T sets a value. None of these tests
// calls InitDialog or ShowDialog, so the focus is set directly in the structure.
constexpr uint16_t kAltB = 0x3000;
// An Alt key has its scan code in the high byte and 0 in the low byte. Alt+B is 0x3000 while a
// plain b with its scan code is 0x3062, so an Alt hotkey can be matched only by the high byte.
constexpr uint16_t kAltO = 0x1800;
constexpr uint16_t kAlt1 = 0x7800;

class DialogKeys : public ::testing::Test {
protected:
    // The Hotkeys test uses all ten slots. Make does not check the length of its string, so a
    // longer one would write past both arrays.
    static constexpr int kMax = 10;

    void SetUp() override { ResetGraphState(); }

    // One item a kind letter (see Probe); the focus is put in place without any message.
    void Make(const char* kinds, int16_t focus, const uint32_t* flags = nullptr,
              const char* const* labels = nullptr)
    {
        // Table tests call Make once a row, so key state and log are emptied here and not in
        // SetUp. A key left over from one row would otherwise be read ahead of the next row's key.
        ResetKeys();
        machine->Keys().Clear();
        probeLog.clear();
        const int16_t n = static_cast<int16_t>(std::strlen(kinds));
        for (int16_t i = 0; i < n; ++i) {
            // The fresh Probe also drops usedKey and changedKey, so a test must set those after
            // Make.
            probes[i] = Probe{};
            probes[i].kind = kinds[i];
            // A null flags or labels array gives every item 0 or no label. An array that is passed
            // needs at least as many entries as there are kind letters.
            items[i] = DialogItem{0, static_cast<int16_t>(i * 12), 80, 12, flags ? flags[i] : 0,
                                  labels ? labels[i] : nullptr, &probes[i], IhProbe, 0, nullptr};
        }
        // The focus index goes in twice, as the initial focus that InitDialog would apply and, in
        // the last field, as the current focus. With no InitDialog call, the last one is what the
        // keys act on.
        dialog = Dialog{300, 120, 0, focus, n, items, DefDialogProc, nullptr, nullptr, focus};
    }

    // One key through the run loop; keyOut makes every key return.
    int16_t Press(uint16_t key)
    {
        machine->Keys().Push(key);
        // Starting from 0xFFFF shows up a HandleDialog that returns without writing keyOut.
        uint16_t got = 0xFFFF;
        int16_t result = HandleDialog(&dialog, &got);
        EXPECT_EQ(got, key);
        return result;
    }

    // The key the last step injected (0 for none) and what the dialog made of it.
    uint16_t RunInjected(int16_t* result)
    {
        // The dialogs that reach this point wait for keys, so calling HandleDialog with nothing
        // queued would not return. The caller's result stays as it was, which is why callers start
        // it at 0.
        if (!KeyReady())
            return 0;
        uint16_t got = 0;
        *result = HandleDialog(&dialog, &got);
        return got;
    }

    ScopedMachine machine;
    Probe probes[kMax];
    DialogItem items[kMax];
    Dialog dialog{};
};

// The search starts one step from the focus, wraps at the ends and offers the focus to each item
// at most once, the old focus item last. With "nyn" and focus 1, Tab logs F1, then S2 and S0,
// which refuse, then S1, which takes it back. With no focus, a forward search starts at item 0 and
// a backward one at the last item.
TEST_F(DialogKeys, MoveFocusSearch)
{
    struct Case {
        const char* text;
        const char* kinds;
        int16_t focus;
        uint16_t key;
        int16_t wantFocus;
        const char* wantLog;
    };
    // The log shows the key as it arrived, in four hex digits. 0x0F09 and Shift+Tab, 0x0F00, share
    // a high byte, so the direction has to come from the low byte.
    const Case cases[] = {
        {"Tab skips an item that refuses", "yny", 0, KEY_TAB, 2, "K0:0009 F0 S1 S2"},
        {"Tab with its scan code", "yny", 0, 0x0F09, 2, "K0:0F09 F0 S1 S2"},
        {"Tab from the last item wraps to the first", "yyy", 2, KEY_TAB, 0, "K2:0009 F2 S0"},
        {"Right moves forward", "yyy", 0, KEY_RIGHT, 1, "K0:4D00 F0 S1"},
        {"Down moves forward", "yyy", 1, KEY_DOWN, 2, "K1:5000 F1 S2"},
        {"Shift+Tab from the first wraps to the last", "yyy", 0, KEY_SHIFT_TAB, 2, "K0:0F00 F0 S2"},
        {"Left skips backward", "yny", 2, KEY_LEFT, 0, "K2:4B00 F2 S1 S0"},
        {"Up moves backward", "yyy", 1, KEY_UP, 0, "K1:4800 F1 S0"},
        {"forward from no focus offers the first item first", "nny", -1, KEY_TAB, 2, "S0 S1 S2"},
        {"backward from no focus offers the last item first", "ynn", -1, KEY_SHIFT_TAB, 0, "S2 S1 S0"},
        {"forward from no focus stops at the first taker", "yyy", -1, KEY_DOWN, 0, "S0"},
        {"backward from no focus stops at the last taker", "yyy", -1, KEY_UP, 2, "S2"},
        {"the only taker gets the focus back after one turn", "nyn", 1, KEY_TAB, 1, "K1:0009 F1 S2 S0 S1"},
        {"backward too", "nyn", 1, KEY_SHIFT_TAB, 1, "K1:0F00 F1 S0 S2 S1"},
        {"no item takes the focus: every one is offered once", "nnn", -1, KEY_DOWN, -1, "S0 S1 S2"},
        {"the focus item refusing it back leaves none", "nnn", 1, KEY_TAB, -1, "K1:0009 F1 S2 S0 S1"},
        {"an item that keeps the focus stops the move", "kyy", 0, KEY_TAB, 0, "K0:0009 F0"},
        {"no items: nothing moves", "", -1, KEY_TAB, -1, ""},
    };
    for (const Case& c : cases) {
        Make(c.kinds, c.focus);
        EXPECT_EQ(Press(c.key), DLG_CONTINUE) << c.text;
        EXPECT_EQ(dialog.focus, c.wantFocus) << c.text;
        EXPECT_EQ(probeLog, c.wantLog) << c.text;
        // Moving the focus must not queue a key, or the next item would receive input that nobody
        // typed.
        EXPECT_FALSE(KeyReady()) << c.text;
    }
}

// The focus item is offered the key first. If it leaves it, the dialog moves the focus to the
// first item with the matching flag, queues an Enter and returns DLG_CONTINUE, so the press itself
// happens on the next key. Esc in "ebb" moves from 0 to 2, and the queued Enter then makes button
// 2 answer 2.
TEST_F(DialogKeys, EnterAndEscGoToFlaggedItems)
{
    struct Case {
        const char* text;
        const char* kinds;
        // Rows with fewer than three flags get zeros for the rest, and Make reads only as many as
        // there are kinds.
        uint32_t flags[3];
        int16_t focus;
        uint16_t key;
        int16_t want;
        int16_t wantFocus;
        uint16_t wantInjected;   // 0: nothing injected
        int16_t wantPressed;     // the dialog's answer to the injected key
    };
    // The fallbacks differ: without a default item Enter acts as Tab, or accepts if there are no
    // items, while without a cancel item Esc cancels and leaves the focus alone. A flagged item
    // that exists but cannot get the focus gives DLG_UNHANDLED and queues nothing.
    const Case cases[] = {
        {"Enter from an edit field presses the default button", "eyb", {0, 0, ITEM_DEFAULT}, 0, KEY_ENTER,
         DLG_CONTINUE, 2, KEY_ENTER, 2},
        {"Enter with its scan code", "eyb", {0, 0, ITEM_DEFAULT}, 0, 0x1C0D, DLG_CONTINUE, 2, KEY_ENTER, 2},
        {"Enter from no focus", "yb", {0, ITEM_DEFAULT}, -1, KEY_ENTER, DLG_CONTINUE, 1, KEY_ENTER, 1},
        {"the first default item wins", "ybb", {0, ITEM_DEFAULT, ITEM_DEFAULT}, 0, KEY_ENTER, DLG_CONTINUE, 1,
         KEY_ENTER, 1},
        {"Enter on the default button presses it at once", "yb", {0, ITEM_DEFAULT}, 1, KEY_ENTER, 1, 1, 0, 0},
        {"Enter without a default item moves on as Tab", "eyb", {0, 0, 0}, 0, KEY_ENTER, DLG_CONTINUE, 1, 0, 0},
        {"Enter without a default item skips refusing items", "yny", {0, 0, 0}, 0, KEY_ENTER, DLG_CONTINUE, 2,
         0, 0},
        {"Enter in a dialog without items accepts", "", {0, 0, 0}, -1, KEY_ENTER, DLG_ACCEPT, -1, 0, 0},
        {"a default item that refuses the focus", "yn", {0, ITEM_DEFAULT}, 0, KEY_ENTER, DLG_UNHANDLED, 0, 0, 0},
        {"Esc presses the cancel button with an Enter", "ebb", {0, ITEM_DEFAULT, ITEM_CANCEL}, 0, KEY_ESC,
         DLG_CONTINUE, 2, KEY_ENTER, 2},
        {"Esc with its scan code", "ebb", {0, ITEM_DEFAULT, ITEM_CANCEL}, 0, 0x011B, DLG_CONTINUE, 2, KEY_ENTER,
         2},
        {"Esc without a cancel item cancels", "eyb", {0, 0, ITEM_DEFAULT}, 0, KEY_ESC, DLG_CANCEL, 0, 0, 0},
        {"Esc in a dialog without items cancels", "", {0, 0, 0}, -1, KEY_ESC, DLG_CANCEL, -1, 0, 0},
        {"a cancel item that refuses the focus", "yn", {0, ITEM_CANCEL}, 0, KEY_ESC, DLG_UNHANDLED, 0, 0, 0},
        {"a focus item that keeps the focus", "kb", {0, ITEM_CANCEL}, 0, KEY_ESC, DLG_UNHANDLED, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Make(c.kinds, c.focus, c.flags);
        EXPECT_EQ(Press(c.key), c.want) << c.text;
        // This is checked before the injected key runs, so it shows the move made by the first key
        // alone.
        EXPECT_EQ(dialog.focus, c.wantFocus) << c.text;
        int16_t pressed = 0;
        EXPECT_EQ(RunInjected(&pressed), c.wantInjected) << c.text;
        EXPECT_EQ(pressed, c.wantPressed) << c.text;
    }
}

TEST_F(DialogKeys, EscInjectsEnterForTheCancelItem)
{
    const uint32_t flags[] = {0, ITEM_CANCEL};
    Make("eb", 0, flags);
    machine->Keys().Push(KEY_ESC);
    // With no keyOut the loop continues past DLG_CONTINUE, so one call handles both the Esc and
    // the Enter it queued. The button sees 000D and never 001B, so a button needs to know only
    // Enter.
    EXPECT_EQ(HandleDialog(&dialog, nullptr), 1);
    EXPECT_EQ(probeLog, "K0:001B F0 S1 K1:000D");
}

TEST_F(DialogKeys, RefusedFlaggedItemGivesTheFocusBack)
{
    const uint32_t flags[] = {0, ITEM_DEFAULT};
    Make("yn", 0, flags);
    EXPECT_EQ(Press(KEY_ENTER), DLG_UNHANDLED);
    // The old item has already given up the focus when item 1 refuses, so it has to be offered it
    // again. Without S0 the dialog would be left with no focus.
    EXPECT_EQ(probeLog, "K0:000D F0 S1 S0");
}

TEST_F(DialogKeys, Hotkeys)
{
    // The label for item 6 is split in two because a hex escape takes every hex digit that
    // follows: "\x13C" would be read as one character.
    const char* const labels[] = {
        "&Name",            // 0 edit field
        "&OK",              // 1 button, pressed by its hotkey
        "&Browse",          // 2
        "Second &browse",   // 3 the same hotkey as 2
        "&-",               // 4 no Alt code
        "Tail&",            // 5 marks no character
        "A\x13" "C &D",     // 6 character 19 is a literal "&"
        "&1st",             // 7
        nullptr,            // 8 no label
        "&Zed",             // 9 refuses the focus, though pressed by its hotkey
    };
    // Items 1 and 9 are pressed by their hotkey, which queues a Space after the focus has moved.
    // Item 9 refuses the focus, so no Space may be queued for it.
    const uint32_t flags[] = {0, ITEM_HOTKEY_PRESS, 0, 0, 0, 0, 0, 0, 0, ITEM_HOTKEY_PRESS};
    struct Case {
        const char* text;
        int16_t focus;
        uint16_t key;
        int16_t want;
        int16_t wantFocus;
        uint16_t wantInjected;
        int16_t wantPressed;
    };
    // A plain character reaches the labels only if the focus item leaves it: b typed in edit field
    // 0 stays there, while Alt+B goes on to item 2. Labels are searched from index 0, so 2 wins
    // over 3 even when 3 has the focus. Key 0x0000 must not match items 4, 5 and 8, which have no
    // Alt code or no hotkey at all.
    const Case cases[] = {
        {"a lower-case letter", 1, 'b', DLG_CONTINUE, 2, 0, 0},
        {"an upper-case letter", 1, 'B', DLG_CONTINUE, 2, 0, 0},
        {"a letter with its scan code", 1, 0x3062, DLG_CONTINUE, 2, 0, 0},
        {"Alt+letter", 1, kAltB, DLG_CONTINUE, 2, 0, 0},
        {"Alt+letter reaches past an edit field", 0, kAltB, DLG_CONTINUE, 2, 0, 0},
        {"a letter goes into the edit field", 0, 'b', DLG_CONTINUE, 0, 0, 0},
        {"two items with one hotkey: the lower index wins", 4, 'b', DLG_CONTINUE, 2, 0, 0},
        {"the lower index wins from the other one too", 3, 'B', DLG_CONTINUE, 2, 0, 0},
        {"a hotkey that presses injects a Space", 2, 'o', DLG_CONTINUE, 1, KEY_SPACE, 1},
        {"Alt+letter presses from an edit field", 0, kAltO, DLG_CONTINUE, 1, KEY_SPACE, 1},
        {"a hotkey without an Alt code", 1, '-', DLG_CONTINUE, 4, 0, 0},
        {"a digit", 1, '1', DLG_CONTINUE, 7, 0, 0},
        {"Alt+digit", 0, kAlt1, DLG_CONTINUE, 7, 0, 0},
        {"character 19 marks nothing", 1, 'c', DLG_UNHANDLED, 1, 0, 0},
        {"the & after character 19 marks", 1, 'd', DLG_CONTINUE, 6, 0, 0},
        {"a letter no label has", 1, 'q', DLG_UNHANDLED, 1, 0, 0},
        {"Alt of a letter no label has", 0, 0x1000, DLG_UNHANDLED, 0, 0, 0},
        {"an unknown function key", 1, 0x3B00, DLG_UNHANDLED, 1, 0, 0},
        {"Ctrl+Break's code 0 matches no label", 1, 0x0000, DLG_UNHANDLED, 1, 0, 0},
        {"an item that refuses the focus", 1, 'z', DLG_UNHANDLED, 1, 0, 0},
        {"from no focus", -1, 'n', DLG_CONTINUE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Make("ebyyyyyyyn", c.focus, flags, labels);
        EXPECT_EQ(Press(c.key), c.want) << c.text;
        EXPECT_EQ(dialog.focus, c.wantFocus) << c.text;
        int16_t pressed = 0;
        EXPECT_EQ(RunInjected(&pressed), c.wantInjected) << c.text;
        EXPECT_EQ(pressed, c.wantPressed) << c.text;
    }
}

// F9 and F10 end the dialog only when the focus item has not used them, and no other item is
// asked.
TEST_F(DialogKeys, FunctionKeysNineAndTen)
{
    struct Case {
        const char* text;
        const char* kinds;
        int16_t focus;
        uint16_t used;   // the key the focus item uses, if any
        uint16_t key;
        int16_t want;
    };
    const Case cases[] = {
        {"F9 cancels from an edit field", "ey", 0, 0, KEY_F9, DLG_CANCEL},
        {"F10 accepts from an edit field", "ey", 0, 0, KEY_F10, DLG_ACCEPT},
        {"F9 with no focus item", "ny", -1, 0, KEY_F9, DLG_CANCEL},
        {"F10 in a dialog without items", "", -1, 0, KEY_F10, DLG_ACCEPT},
        {"F9 the focus item uses", "ey", 0, KEY_F9, KEY_F9, DLG_CONTINUE},
        {"F10 the focus item uses", "ey", 0, KEY_F10, KEY_F10, DLG_CONTINUE},
    };
    for (const Case& c : cases) {
        Make(c.kinds, c.focus);
        // A focus of -1 would index in front of the array. The key is set after Make, which clears
        // it.
        if (c.focus >= 0)
            probes[c.focus].usedKey = c.used;
        EXPECT_EQ(Press(c.key), c.want) << c.text;
        EXPECT_EQ(dialog.focus, c.focus) << c.text;
    }
}

// The group number is in the item's flags, and 0 means no group. Moving from 0 to 1 turns off 0
// and 3, then turns on 1; item 2 is in another group and gets no message. In T3:1=0 the numbers
// are the item, the id passed to SetItem and the value.
TEST_F(DialogKeys, RadioGroups)
{
    // Items 0, 1 and 3 form group 1, item 2 is group 2 alone, item 4 belongs to no group.
    const uint32_t flags[] = {1, 1, 2, 1, 0};
    const char* const labels[] = {"&a", "&b", "&c", "&d", "&e"};
    struct Case {
        const char* text;
        const char* kinds;
        int16_t focus;
        uint16_t key;
        const char* wantLog;
    };
    // Arrows and hotkeys select as they move, but Tab and Shift+Tab only pass through. The group
    // is applied to whichever item has the focus afterwards, so an item that keeps the focus is
    // selected too, and with no focus nothing is set.
    const Case cases[] = {
        {"Down into a group: the others off, then it on", "yyyyy", 0, KEY_DOWN,
         "K0:5000 F0 S1 T0:1=0 T3:1=0 T1:1=1"},
        {"Up into a group", "yyyyy", 2, KEY_UP, "K2:4800 F2 S1 T0:1=0 T3:1=0 T1:1=1"},
        {"Right into a group of one", "yyyyy", 1, KEY_RIGHT, "K1:4D00 F1 S2 T2:1=1"},
        {"Left into no group", "yyyyy", 0, KEY_LEFT, "K0:4B00 F0 S4"},
        {"Tab applies no group", "yyyyy", 0, KEY_TAB, "K0:0009 F0 S1"},
        {"Shift+Tab applies no group", "yyyyy", 1, KEY_SHIFT_TAB, "K1:0F00 F1 S0"},
        {"a changed value applies the group to the focus item", "ycycy", 3, 'x',
         "K3:0078 T0:1=0 T1:1=0 T3:1=1"},
        {"a hotkey into a group", "yyyyy", 4, 'd', "K4:0064 F4 S3 T0:1=0 T1:1=0 T3:1=1"},
        {"no item takes the focus: no group", "nnnnn", -1, KEY_DOWN, "S0 S1 S2 S3 S4"},
        {"a kept focus applies the group to the focus item", "kyyyy", 0, KEY_DOWN,
         "K0:5000 F0 T1:1=0 T3:1=0 T0:1=1"},
    };
    for (const Case& c : cases) {
        Make(c.kinds, c.focus, flags, labels);
        // The loop reads five letters, so every row needs exactly five kinds, in line with flags
        // and labels.
        for (int i = 0; i < 5; ++i) {
            if (c.kinds[i] == 'c')
                probes[i].changedKey = 'x';
        }
        EXPECT_EQ(Press(c.key), DLG_CONTINUE) << c.text;
        EXPECT_EQ(probeLog, c.wantLog) << c.text;
    }
}

TEST_F(DialogKeys, RunLoopReturnsOnlyOutcomesWithoutKeyOut)
{
    const uint32_t flags[] = {0, ITEM_DEFAULT};
    Make("yb", 0, flags);
    // An unknown key and a Tab come back only to a caller that asks for every key.
    for (uint16_t key : {uint16_t{0x3B00}, uint16_t{KEY_TAB}, uint16_t{KEY_ENTER}})
        machine->Keys().Push(key);
    // Tab has already put the focus on the button, so the Enter is pressed directly. The single
    // K1:000D shows that no second Enter was queued.
    EXPECT_EQ(HandleDialog(&dialog, nullptr), 1);
    EXPECT_EQ(probeLog, "K0:3B00 K0:0009 F0 S1 K1:000D");
    EXPECT_FALSE(KeyReady());
}

// Used and unused keys come back through keyOut alike; only the return value tells a caller
// whether it may act on the key itself.
TEST_F(DialogKeys, KeyOutReportsEveryKey)
{
    struct Case {
        const char* text;
        uint16_t key;
        int16_t want;
    };
    const Case cases[] = {
        {"a key the dialog used", KEY_TAB, DLG_CONTINUE},
        {"a key the item used", 'a', DLG_CONTINUE},
        {"a key nobody used", 0x3B00, DLG_UNHANDLED},
        {"an outcome", KEY_F10, DLG_ACCEPT},
    };
    for (const Case& c : cases) {
        Make("ey", 0);
        EXPECT_EQ(Press(c.key), c.want) << c.text;
    }
}

TEST_F(DialogKeys, NoWaitReturnsAtOnceWithoutAKey)
{
    Make("ey", 0);
    // Set after Make, which rebuilds the dialog with flags 0.
    dialog.flags = DLG_NOWAIT;
    uint16_t got = 0xFFFF;
    EXPECT_EQ(HandleDialog(&dialog, &got), DLG_CONTINUE);
    // A key of 0 tells the caller that nothing was read, since DLG_CONTINUE alone could also mean
    // a used key.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(probeLog, "");
    // Without keyOut it reads what is waiting and then returns as soon as nothing is.
    machine->Keys().Push(0x3B00);
    machine->Keys().Push(KEY_TAB);
    EXPECT_EQ(HandleDialog(&dialog, nullptr), DLG_CONTINUE);
    EXPECT_EQ(probeLog, "K0:3B00 K0:0009 F0 S1");
}

// After the Enter is read, the only key left is the one the dialog queued. If that did not count
// as waiting, the loop would return DLG_CONTINUE with the button focused but not pressed.
TEST_F(DialogKeys, NoWaitCountsInjectedKeys)
{
    const uint32_t flags[] = {0, ITEM_DEFAULT};
    Make("yb", 0, flags);
    dialog.flags = DLG_NOWAIT;
    machine->Keys().Push(KEY_ENTER);
    EXPECT_EQ(HandleDialog(&dialog, nullptr), 1);
    EXPECT_EQ(probeLog, "K0:000D F0 S1 K1:000D");
}

}  // namespace

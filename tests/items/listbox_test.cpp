// The list box's behaviour: geometry, entries and their order, selection and keys, focus,
// the list operations, an owner's text source and allocation failures.
#include <cstring>
#include <string>

#include "listbox_fixture.h"

namespace {

// Gives these tests a suite name of their own; all helpers come from the fixture.
class ListBox : public ListBoxTest {};

// In the default font 15 lines of the height go to title and frame: (114 - 15) / 11 gives 9 rows,
// 124 leaves 109 lines and still 9, 125 leaves 110 and gives 10. A rest too small for a whole row
// stays unused.
TEST_F(ListBox, RowsAreTheWholeRowsInsideTheFrame)
{
    static const ListData kSmall{FONT_8X8};
    struct Case {
        const char* text;
        int16_t height;
        const ListData* data;
        int16_t rows;
    };
    const Case cases[] = {
        {"114 pixels in the default font", 114, nullptr, 9},
        {"one row short of ten", 124, nullptr, 9},
        {"ten rows", 125, nullptr, 10},
        {"a single row", 26, nullptr, 1},
        {"114 pixels in the small font", 114, &kSmall, 12},
    };
    for (const Case& c : cases) {
        // Remake() takes no ListData, so the test closes the old dialog itself. It never calls
        // Show(), so there is no window of its own to detach first.
        if (initialised) {
            CloseDialog(&dlg);
            initialised = false;
        }
        Make(c.height, true, c.data);
        EXPECT_EQ(St()->rows, c.rows) << c.text;
        // Without ListData the list falls back to FONT_10X11.
        EXPECT_EQ(St()->font, c.data ? c.data->font : FONT_10X11) << c.text;
    }
}

TEST_F(ListBox, FrameStartsThirteenPixelsBelowTheItem)
{
    Make();
    Show();
    ASSERT_EQ(Draw(), 1);
    EXPECT_TRUE(rec.InOrder({"Move(110,25)", "Box(1,309,37)", "Move(110,38)", "Box(0,309,138)"})) << rec.Joined();
}

TEST_F(ListBox, SortedInsertsKeepTheEntriesInOrder)
{
    struct Case {
        const char* text;
        const char* inserts;   // blank-separated
        const char* want;
    };
    // The order is by unsigned byte value: "B" comes before "a", a text comes before its own
    // extensions, and 0xE9 comes after "z". Compared as signed characters, 0xE9 would be negative
    // and sort first.
    const Case cases[] = {
        {"b a c", "b a c", "a b c"},
        {"capitals first", "b a c B", "B a b c"},
        {"into an empty list", "x", "x"},
        {"longer and shorter", "ab a abc b", "a ab abc b"},
        {"beyond ASCII sorts after", "\xe9 z a", "a z \xe9"},
    };
    for (const Case& c : cases) {
        Remake();
        char buffer[64];
        // strtok writes into the text it splits, so it works on a copy; a new inserts text must
        // fit in 64 bytes with its end mark.
        std::strcpy(buffer, c.inserts);
        for (char* name = std::strtok(buffer, " "); name; name = std::strtok(nullptr, " "))
            Insert(LB_SORTED, name);
        EXPECT_EQ(Entries(), c.want) << c.text;
    }
}

// Where the caller's order does not hold, the sorted place is the binary search's, also for a
// text after the last entry.
TEST_F(ListBox, ASortedInsertIntoUnsortedEntriesGoesWhereTheSearchEnds)
{
    struct Case {
        const char* entries;   // appended, blank-separated
        const char* text;
        const char* want;
    };
    // For "c a" and "b", the search meets "c" first, goes left and ends at place 0. A shortcut
    // that compared with the last entry "a" would append instead and give "c a b". For "b c a" and
    // "bb", it goes left of "c", then right of "b", and ends at place 1.
    const Case cases[] = {
        {"c a", "b", "b c a"},
        {"c a", "d", "c a d"},
        {"b c a", "bb", "b bb c a"},
    };
    for (const Case& c : cases) {
        Remake();
        char buffer[64];
        std::strcpy(buffer, c.entries);
        // Appending keeps the entries in the unsorted order given, which sorted inserts would not.
        for (char* name = std::strtok(buffer, " "); name; name = std::strtok(nullptr, " "))
            Insert(LB_APPEND, name);
        Insert(LB_SORTED, c.text);
        EXPECT_EQ(Entries(), c.want) << c.entries << " + " << c.text;
    }
}

TEST_F(ListBox, AnEqualTextGoesAfterTheEntriesItEquals)
{
    struct Case {
        const char* text;
        const char* const* entries;
        int16_t equal;   // where the entry equal to "b" stands before the insert
        const char* want;
    };
    static const char* const kLast[] = {"a", "b", nullptr};
    // Sorted inserts turn this into B a b c, so "b" stands at 2. "B" is a different text and does
    // not count as equal.
    static const char* const kMiddle[] = {"b", "a", "c", "B", nullptr};
    static const char* const kFirst[] = {"b", "c", "d", nullptr};
    const Case cases[] = {
        {"equal to the last entry", kLast, 1, "a b b"},
        {"equal in the middle", kMiddle, 2, "B a b b c"},
        {"equal to the first entry", kFirst, 0, "b b c d"},
    };
    for (const Case& c : cases) {
        Remake();
        for (const char* const* name = c.entries; *name; ++name)
            Insert(LB_SORTED, *name);
        // Equal texts look the same in Entries(), so the test follows the stored pointer: the old
        // entry must keep its place and pointer, and the new one must follow it.
        const char* first = ListGetText(&dlg, 0, c.equal);
        ASSERT_STREQ(first, "b") << c.text;
        Insert(LB_SORTED, "b");
        EXPECT_EQ(Entries(), c.want) << c.text;
        EXPECT_EQ(ListGetText(&dlg, 0, c.equal), first) << c.text;
        EXPECT_NE(ListGetText(&dlg, 0, c.equal + 1), first) << c.text;
    }
}

// The selection belongs to an entry, not to a number. With "c" selected at 2, inserts at 0 and 2
// and the sorted one, which lands at 1, move it to 3; inserts at 3 and at the end leave it at 2.
TEST_F(ListBox, InsertsKeepTheSameEntrySelected)
{
    struct Case {
        const char* text;
        int16_t pos;
    };
    const Case cases[] = {
        {"at the start", 0}, {"just before", 2}, {"just after", 3}, {"at the end", LB_APPEND}, {"sorted", LB_SORTED},
    };
    for (const Case& c : cases) {
        Remake();
        // -1 is the selection of an empty list.
        EXPECT_EQ(ListGetSelection(&dlg, 0), -1) << c.text;
        Insert(LB_APPEND, "a");
        EXPECT_EQ(ListGetSelection(&dlg, 0), 0) << c.text << ": the first insert selects";
        for (const char* name : {"b", "c", "d"})
            Insert(LB_APPEND, name);
        ListSelect(&dlg, 0, 2);
        Insert(c.pos, "aa");
        // Compares the selected text, since the right number differs from case to case.
        EXPECT_EQ(Text(ListGetSelection(&dlg, 0)), "c") << c.text;
        EXPECT_EQ(ListGetCount(&dlg, 0), 5) << c.text;
    }
}

TEST_F(ListBox, SelectingEntryZeroBringsItBackAfterSortedInserts)
{
    Make();
    Show();
    // Each text sorts before all earlier ones, so every insert goes to place 0 and pushes "m",
    // selected by the first insert, down to 3. The top moves along to keep the rows as they are,
    // which leaves the new entries above the view.
    for (const char* name : {"m", "k", "d", "a"})
        Insert(LB_SORTED, name);
    EXPECT_EQ(Entries(), "a d k m");
    EXPECT_GT(St()->top, 0);
    EXPECT_EQ(Text(ListGetSelection(&dlg, 0)), "m");
    // A selection above the view has to bring the top back, or "a" could not be seen.
    ListSelect(&dlg, 0, 0);
    EXPECT_EQ(St()->top, 0);
    EXPECT_EQ(ListGetSelection(&dlg, 0), 0);
    EXPECT_TRUE(rec.Contains("Text(111,39,\"a\")")) << rec.Joined();
}

TEST_F(ListBox, ThePointerArrayGrowsAndShrinksInStepsOfFifty)
{
    Make();
    Fill(50);
    // Exactly 50 entries still fit; only the next insert adds a step.
    EXPECT_EQ(St()->capacity, 50);
    Insert(LB_APPEND, "51st");
    EXPECT_EQ(St()->capacity, 100);
    ListDelete(&dlg, 0, 0);
    // Back at 50 entries the second step is given up at once, and the entries must survive the
    // move: the old number 1 is first and "51st" is last.
    EXPECT_EQ(St()->capacity, 50);
    EXPECT_EQ(Text(0), "entry001");
    EXPECT_EQ(Text(49), "51st");
    ListClear(&dlg, 0);
    EXPECT_EQ(St()->capacity, 0);
    // An empty list keeps no array at all, whether it was emptied by a clear or by single deletes.
    EXPECT_EQ(St()->strings, nullptr);
    EXPECT_EQ(ListGetCount(&dlg, 0), 0);
    EXPECT_EQ(ListGetSelection(&dlg, 0), -1);

    Insert(LB_APPEND, "only");
    // As a place to delete from, LB_APPEND means the last entry, here also the only one.
    ListDelete(&dlg, 0, LB_APPEND);
    EXPECT_EQ(St()->capacity, 0);
    EXPECT_EQ(St()->strings, nullptr);
    EXPECT_EQ(ListGetSelection(&dlg, 0), -1);
    EXPECT_EQ(St()->top, 0);
}

TEST_F(ListBox, KeysMoveTheSelectionWithinRangeAndView)
{
    struct Case {
        const char* text;
        int16_t select;
        uint16_t key;
        int16_t result, selection, top;
    };
    // A page is one row less than the view, so eight entries here: PgDn takes 0 to 8, and from 15
    // it stops at 19 instead of 23. A move at either end of the list still answers KEY_USED. The
    // top changes only as far as needed to show the selection: PgUp from 19 lands on 11, already
    // in row 0, and keeps the top at 11.
    const Case cases[] = {
        {"Up on the first entry", 0, KEY_UP, KEY_USED, 0, 0},
        {"Down on the last entry", 19, KEY_DOWN, KEY_USED, 19, 11},
        {"Down", 3, KEY_DOWN, KEY_USED, 4, 0},
        {"Down from the last row", 8, KEY_DOWN, KEY_USED, 9, 1},
        {"PgDn", 0, KEY_PGDN, KEY_USED, 8, 0},
        {"PgDn close to the end", 15, KEY_PGDN, KEY_USED, 19, 11},
        {"PgUp close to the start", 5, KEY_PGUP, KEY_USED, 0, 0},
        {"PgUp from the end", 19, KEY_PGUP, KEY_USED, 11, 11},
        {"Home", 19, KEY_HOME, KEY_USED, 0, 0},
        {"End", 0, KEY_END, KEY_USED, 19, 11},
        {"Enter", 4, KEY_ENTER, KEY_PRESSED, 4, 0},
        {"Enter with its scan code", 4, 0x1C0D, KEY_PRESSED, 4, 0},
        {"Tab", 4, KEY_TAB, KEY_IGNORED, 4, 0},
        {"Left", 4, KEY_LEFT, KEY_IGNORED, 4, 0},
        {"Right", 4, KEY_RIGHT, KEY_IGNORED, 4, 0},
        {"Alt+E", 4, 0x1200, KEY_IGNORED, 4, 0},
        {"F10", 4, KEY_F10, KEY_IGNORED, 4, 0},
    };
    for (const Case& c : cases) {
        Remake();
        Show();
        Fill(20);
        ListSelect(&dlg, 0, c.select);
        rec.Clear();
        EXPECT_EQ(Key(c.key), c.result) << c.text;
        EXPECT_EQ(ListGetSelection(&dlg, 0), c.selection) << c.text;
        EXPECT_EQ(St()->top, c.top) << c.text;
        // Enter and the ignored keys must not draw, as nothing in the list changed.
        if (c.result != KEY_USED) {
            EXPECT_TRUE(rec.Calls().empty()) << c.text << ": " << rec.Joined();
        }
    }
}

// The search starts after the selected entry, wraps round at the end and ignores case. From
// "apple" the letter a finds "avocado" at 2, and a second one wraps back to 0.
TEST_F(ListBox, LettersJumpToTheNextEntryStartingWithThem)
{
    struct Step {
        uint16_t key;
        int16_t result;
        int16_t selection;
    };
    // The steps build on each other, each starting from the selection the last one left. A letter
    // without a match is still used and moves nothing, while '-', the blank and 0xE9 are left to
    // the dialog. 0x1E41 carries a scan code above the letter A and works like the plain letter.
    const Step steps[] = {
        {'a', KEY_USED, 2}, {'a', KEY_USED, 0}, {'b', KEY_USED, 1}, {'B', KEY_USED, 1},
        {'z', KEY_USED, 1}, {'-', KEY_IGNORED, 1}, {' ', KEY_IGNORED, 1}, {0x1E41, KEY_USED, 2},
        {'1', KEY_USED, 3}, {0xE9, KEY_IGNORED, 3},
    };
    Make();
    Show();
    for (const char* name : {"apple", "Banana", "avocado", "1st"})
        Insert(LB_APPEND, name);
    for (const Step& s : steps) {
        EXPECT_EQ(Key(s.key), s.result) << "key " << std::hex << s.key;
        EXPECT_EQ(ListGetSelection(&dlg, 0), s.selection) << "key " << std::hex << s.key;
    }
}

TEST_F(ListBox, ListsTooSmallOrWithoutTheFocusUseNoLetters)
{
    struct Case {
        const char* text;
        int entries;
        bool focused;
        uint16_t key;
    };
    // An ignored key stays free for the rest of the dialog, so a list that cannot move its
    // selection takes no letters, and an empty one not even Enter or Down.
    const Case cases[] = {
        {"one entry", 1, true, 'e'},
        {"empty", 0, true, 'e'},
        {"empty, Enter", 0, true, KEY_ENTER},
        {"empty, Down", 0, true, KEY_DOWN},
        {"without the focus", 5, false, 'e'},
        {"without the focus, Down", 5, false, KEY_DOWN},
    };
    for (const Case& c : cases) {
        Remake(114, c.focused);
        Show();
        // All entries start with "e", so with five of them a letter that was wrongly used would
        // move the selection off 0.
        for (int i = 0; i < c.entries; ++i)
            Insert(LB_APPEND, "entry");
        EXPECT_EQ(Key(c.key), KEY_IGNORED) << c.text;
        EXPECT_EQ(ListGetSelection(&dlg, 0), c.entries ? 0 : -1) << c.text;
    }
}

TEST_F(ListBox, AnEmptyListRefusesTheFocusUntilEntriesArrive)
{
    Make(114, false);
    Show();
    // The answer 0 refuses the focus, and the dialog then looks further. With two items, Tab from
    // the button comes round to the button again.
    EXPECT_EQ(IhListBox(IM_SETFOCUS, 0, 0, &dlg, &items[0]), 0);
    machine->Keys().Push(KEY_TAB);
    uint16_t key = 0;
    EXPECT_EQ(HandleDialog(&dlg, &key), DLG_CONTINUE);
    EXPECT_EQ(GetDialogFocus(&dlg), 1) << "Tab passes over the empty list";
    EXPECT_EQ(St()->focused, 0);

    // One entry is enough for the next Tab to stop at the list.
    Insert(LB_APPEND, "first");
    machine->Keys().Push(KEY_TAB);
    EXPECT_EQ(HandleDialog(&dlg, &key), DLG_CONTINUE);
    EXPECT_EQ(GetDialogFocus(&dlg), 0);
    EXPECT_EQ(St()->focused, 1);
}

TEST_F(ListBox, EnterPressesTheList)
{
    Make();
    Show();
    Fill(3);
    machine->Keys().Push(KEY_DOWN);
    machine->Keys().Push(KEY_ENTER);
    // With nullptr the call goes on through both keys and ends only with the pressed item's
    // number, 0 for the list. Called with a key pointer, as in the test before, it returned
    // DLG_CONTINUE after Tab.
    EXPECT_EQ(HandleDialog(&dlg, nullptr), 0) << "Down stays in the list, Enter presses it";
    EXPECT_EQ(ListGetSelection(&dlg, 0), 1);
}

TEST_F(ListBox, DeletingTheSelectedLastEntrySelectsTheOneBefore)
{
    Make();
    Fill(5);
    ListSelect(&dlg, 0, 4);
    // -1 deletes the last entry, number 4. No entry follows it to take over the selection, so the
    // selection drops to 3.
    EXPECT_EQ(ListDelete(&dlg, 0, -1), 1);
    EXPECT_EQ(ListGetSelection(&dlg, 0), 3);
    EXPECT_EQ(ListGetCount(&dlg, 0), 4);
    EXPECT_EQ(Entries(), "entry000 entry001 entry002 entry003");
}

TEST_F(ListBox, IndexesOutOfRangeChangeNothing)
{
    struct Case {
        const char* text;
        int16_t (*op)(Dialog*);
    };
    // The first numbers that are refused differ. With three entries an insert may still go to 3,
    // so 4 is the first too large, while replace and delete stop at 3. Below zero, an insert gives
    // -1 and -2 a meaning, a delete only -1, and a replace neither.
    const Case cases[] = {
        {"insert past the end", [](Dialog* d) { return ListInsert(d, 0, 4, "x"); }},
        {"insert below -2", [](Dialog* d) { return ListInsert(d, 0, -3, "x"); }},
        {"replace at count", [](Dialog* d) { return ListReplace(d, 0, 3, "x"); }},
        {"replace at -1", [](Dialog* d) { return ListReplace(d, 0, -1, "x"); }},
        {"delete at count", [](Dialog* d) { return ListDelete(d, 0, 3); }},
        {"delete at -2", [](Dialog* d) { return ListDelete(d, 0, -2); }},
    };
    for (const Case& c : cases) {
        Remake();
        Show();
        Fill(3);
        ListSelect(&dlg, 0, 1);
        rec.Clear();
        // A refused index is still answered with 1, so the result alone does not tell; the
        // entries, the selection and the missing drawing do.
        EXPECT_EQ(c.op(&dlg), 1) << c.text;
        EXPECT_EQ(Entries(), "entry000 entry001 entry002") << c.text;
        EXPECT_EQ(ListGetSelection(&dlg, 0), 1) << c.text;
        EXPECT_EQ(rec.Count("Box("), 0) << c.text;
    }
}

TEST_F(ListBox, GetTextAndSelectPullIndexesIntoRange)
{
    Make();
    Fill(5);
    struct Case {
        const char* text;
        int16_t pos;
        const char* want;
    };
    // Reading does not clamp: a number outside the list gives null, which Text() shows as
    // "(null)".
    const Case texts[] = {{"-1", -1, "(null)"}, {"count", 5, "(null)"}, {"0", 0, "entry000"}, {"last", 4, "entry004"}};
    for (const Case& c : texts)
        EXPECT_EQ(Text(c.pos), c.want) << c.text;

    struct Sel {
        const char* text;
        int16_t pos, want;
    };
    // Selecting does clamp: 40 becomes the last entry, 4. -1 is a request for the last entry and
    // not a value too small, while -5 becomes 0.
    const Sel selects[] = {{"beyond the end", 40, 4}, {"-1 for the last", -1, 4}, {"below -1", -5, 0}, {"in range", 2, 2}};
    for (const Sel& c : selects) {
        EXPECT_EQ(ListSelect(&dlg, 0, c.pos), 1) << c.text;
        EXPECT_EQ(ListGetSelection(&dlg, 0), c.want) << c.text;
    }
}

TEST_F(ListBox, ReplaceCopiesTheNewText)
{
    Make();
    Fill(3);
    char text[] = "renamed";
    EXPECT_EQ(ListReplace(&dlg, 0, 1, text), 1);
    // Changes the caller's buffer after the call; a list that kept the pointer would now show
    // "Xenamed".
    text[0] = 'X';
    EXPECT_EQ(Entries(), "entry000 renamed entry002");
}

TEST_F(ListBox, ReadsOnAnItemWithoutValuesGiveTheirPresets)
{
    Make();
    // The button does not answer the list's questions, so the callers get the values set before
    // asking: -1, -1 and null.
    EXPECT_EQ(ListGetSelection(&dlg, 1), -1) << "a push button";
    EXPECT_EQ(ListGetCount(&dlg, 1), -1) << "a push button";
    EXPECT_EQ(ListGetText(&dlg, 1, 0), nullptr) << "a push button";
    int16_t v = 7;
    // A read that the list does not know answers 0 and leaves v at 7, so a caller can rely on what
    // it put there.
    EXPECT_EQ(IhListBox(IM_GET, 9, ArgPtr(&v), &dlg, &items[0]), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(IhListBox(IM_SET, 8, ArgPtr(&v), &dlg, &items[0]), 0);
    EXPECT_EQ(IhListBox(99, 0, 0, &dlg, &items[0]), 0);
}

// A text source for places from 0 up. The null at 3 tests entries without a text, and places from
// 6 on all give "later", so the count can grow beyond the table.
const char* OwnerText(int16_t index)
{
    static const char* const names[] = {"alpha", "beta", "gamma", nullptr, "delta", "bravo"};
    return index < 6 ? names[index] : "later";
}

TEST_F(ListBox, AnOwnersTextSourceWithItsCount)
{
    Make();
    Show();
    // Without a source there would be no text to show for a counted entry, so the count stays 0.
    EXPECT_EQ(ListSetCount(&dlg, 0, 4), 0) << "no count without a text source";
    EXPECT_EQ(ListGetCount(&dlg, 0), 0);
    EXPECT_EQ(ListSetTextSource(&dlg, 0, OwnerText), 1);
    // Setting a count on an empty list also selects entry 0, as a first insert does.
    EXPECT_EQ(ListSetCount(&dlg, 0, 6), 1);
    EXPECT_EQ(ListGetCount(&dlg, 0), 6);
    EXPECT_EQ(ListGetSelection(&dlg, 0), 0);
    EXPECT_EQ(Text(2), "gamma");
    EXPECT_EQ(Text(3), "(null)") << "the owner's own answer";
    EXPECT_TRUE(rec.Contains("Text(111,61,\"gamma\")")) << rec.Joined();
    EXPECT_TRUE(rec.Contains("Text(111,72,\"\")")) << "a null text is drawn empty";

    EXPECT_EQ(Key('b'), KEY_USED);
    EXPECT_EQ(ListGetSelection(&dlg, 0), 1);
    // From 1 the search passes "gamma", the null text and "delta" before it finds "bravo" at 5.
    EXPECT_EQ(Key('b'), KEY_USED) << "past the null text";
    EXPECT_EQ(ListGetSelection(&dlg, 0), 5);
    // The source cannot be exchanged while the list has entries, not even for the same one.
    EXPECT_EQ(ListSetTextSource(&dlg, 0, OwnerText), 0) << "only while empty";

    // The insert is answered 1 but adds nothing.
    EXPECT_EQ(ListInsert(&dlg, 0, LB_SORTED, "x"), 1);
    EXPECT_EQ(ListGetCount(&dlg, 0), 6) << "no sorted place without owned texts";
    // Only the count changes. The text "x" is not used, because entry 6 is whatever the source
    // gives for 6, which is "later".
    EXPECT_EQ(ListInsert(&dlg, 0, LB_APPEND, "x"), 1);
    EXPECT_EQ(ListGetCount(&dlg, 0), 7);
    EXPECT_EQ(Text(6), "later");
    // A delete likewise lowers the count without moving any of the owner's texts.
    EXPECT_EQ(ListDelete(&dlg, 0, 0), 1);
    EXPECT_EQ(ListGetCount(&dlg, 0), 6);

    // Number 3 and up no longer exist, so the selection is pulled to the new last entry, 2.
    ListSetCount(&dlg, 0, 3);
    EXPECT_EQ(ListGetSelection(&dlg, 0), 2) << "the selection follows a shrinking count";
    ListClear(&dlg, 0);
    EXPECT_EQ(ListSetCount(&dlg, 0, 2), 1) << "the text source stays through a clear";
    EXPECT_EQ(Text(1), "beta");
}

// An empty list shows entry 0 in row 0 once entries arrive, after any drawing switch.
TEST_F(ListBox, EmptyListsKeepTheirFirstRowAtTheTop)
{
    struct Case {
        const char* text;
        void (*empty)(Dialog*);
    };
    // Both cases recompute the view while there is no entry to select. A top worked out from the
    // selection -1 must still end at 0.
    const Case cases[] = {
        {"drawing on while empty", [](Dialog* d) { ListSetRedraw(d, 0, 0); ListSetRedraw(d, 0, 1); }},
        {"count set to 0", [](Dialog* d) { ListSetTextSource(d, 0, OwnerText); ListSetCount(d, 0, 0); }},
    };
    for (const Case& c : cases) {
        Remake();
        Show();
        c.empty(&dlg);
        EXPECT_EQ(St()->top, 0) << c.text;
        EXPECT_EQ(ListGetSelection(&dlg, 0), -1) << c.text;
        // In the second case the row shows the owner's "alpha", not "x", so the checks below look
        // only at positions.
        Insert(LB_APPEND, "x");
        rec.Clear();
        ASSERT_EQ(Draw(), 1);
        EXPECT_EQ(rec.Find("Text(111,39,"), rec.Find("Text(111,")) << c.text << ": " << rec.Joined();
        EXPECT_EQ(rec.Count("Box(1,308,49)"), 1) << c.text << ": row 0 filled once";
    }
}

// Takes the place of OrbMemFail while a test makes allocations fail: it gives up with 0, so the
// failure comes back to the operation under test.
int16_t GiveUp(uint16_t) { return 0; }

TEST_F(ListBox, AFailedAllocationLeavesTheListAsItWas)
{
    struct Case {
        const char* text;
        int entries;
        long failAt;   // counted from the operation's first allocation
        int16_t (*op)(Dialog*);
    };
    // The position of the failure follows the order of the work: an insert copies the text first
    // and grows the array second. With 50 entries the array is full, so failAt 2 hits the growth
    // after the copy succeeded; with 3 entries there is no growth.
    const Case cases[] = {
        {"copy of an insert", 3, 1, [](Dialog* d) { return ListInsert(d, 0, 1, "new"); }},
        {"growth of a full array", 50, 2, [](Dialog* d) { return ListInsert(d, 0, 1, "new"); }},
        {"copy of an insert into a full array", 50, 1, [](Dialog* d) { return ListInsert(d, 0, LB_SORTED, "a"); }},
        {"copy of a replace", 3, 1, [](Dialog* d) { return ListReplace(d, 0, 1, "new"); }},
    };
    for (const Case& c : cases) {
        Remake();
        Show();
        Fill(c.entries);
        ListSelect(&dlg, 0, 1);
        const std::string before = Entries();
        // A plain copy of the state. Its strings pointer is only compared later, to show that the
        // array was not moved.
        const ListState kept = *St();
        rec.Clear();
        SetMemFailHook(GiveUp);
        MemFailAfter(c.failAt);
        EXPECT_EQ(c.op(&dlg), 0) << c.text;
        // The normal handling has to be back before the next Remake(), which allocates a new list
        // state.
        MemFailAfter(0);
        SetMemFailHook(OrbMemFail);
        EXPECT_EQ(Entries(), before) << c.text;
        EXPECT_EQ(St()->count, kept.count) << c.text;
        EXPECT_EQ(St()->capacity, kept.capacity) << c.text;
        EXPECT_EQ(St()->strings, kept.strings) << c.text;
        EXPECT_EQ(St()->selection, kept.selection) << c.text;
        EXPECT_EQ(St()->top, kept.top) << c.text;
        // A change that failed must not leave a redraw behind either.
        EXPECT_EQ(rec.Count("Box("), 0) << c.text;
    }
}

// A list holds as many entries as a capacity in steps of 50 can number in 16 bits, 32,750; an
// insert past them is given up, answered 1 as the table answers every insert; a delete steps
// the array back down by 50; PgDn near the end selects the last entry and PgUp near the start
// the first, without the sum wrapping round.
TEST_F(ListBox, AListHoldsEntriesUpToItsSixteenBitCount)
{
    Make();
    Show();
    // 32750 is 655 steps of 50. One more step would be 32800, beyond the 32767 that a signed
    // 16-bit number can hold.
    constexpr int16_t most = 32750;
    // Keeps the thousands of inserts from drawing one by one.
    ListSetRedraw(&dlg, 0, 0);
    for (int i = 0; i < most; ++i)
        ASSERT_EQ(Insert(LB_APPEND, i == most - 1 ? "last" : "e"), 1) << i;
    ListSetRedraw(&dlg, 0, 1);
    EXPECT_EQ(ListGetCount(&dlg, 0), most);
    EXPECT_EQ(St()->capacity, most);
    EXPECT_EQ(Insert(LB_APPEND, "one more"), 1);
    // Were it accepted, this insert would change entry 0 and the one before it the last entry; the
    // texts below show that neither did.
    EXPECT_EQ(Insert(0, "one more"), 1);
    EXPECT_EQ(Insert(LB_SORTED, "a"), 1);
    EXPECT_EQ(ListGetCount(&dlg, 0), most);
    EXPECT_EQ(Text(most - 1), "last");
    EXPECT_EQ(Text(0), "e");
    EXPECT_EQ(Key(KEY_END), KEY_USED);
    EXPECT_EQ(ListGetSelection(&dlg, 0), most - 1);
    // 32750 - 9 = 32741, so the last entry stands in the last row.
    EXPECT_EQ(St()->top, most - St()->rows);
    // A page down from 32747 would reach 32755, past the last entry, so it stops at 32749. A page
    // up from 2 would reach -6 and stops at 0.
    ListSelect(&dlg, 0, most - 3);
    EXPECT_EQ(Key(KEY_PGDN), KEY_USED);
    EXPECT_EQ(ListGetSelection(&dlg, 0), most - 1) << "PgDn close to the end";
    ListSelect(&dlg, 0, 2);
    EXPECT_EQ(Key(KEY_PGUP), KEY_USED);
    EXPECT_EQ(ListGetSelection(&dlg, 0), 0) << "PgUp close to the start";
    // Fifty deletes from the front make one whole step free, so the array shrinks to 32700 while
    // "last" moves down with the rest.
    for (int i = 0; i < 50; ++i)
        ListDelete(&dlg, 0, 0);
    EXPECT_EQ(St()->capacity, 32700);
    EXPECT_EQ(Text(static_cast<int16_t>(ListGetCount(&dlg, 0) - 1)), "last");
    ListClear(&dlg, 0);
    EXPECT_EQ(St()->capacity, 0);
    EXPECT_EQ(St()->strings, nullptr);
}

TEST_F(ListBox, AFailedStateAllocationFailsTheDialog)
{
    // The item is filled by hand and InitDialog is not called, so initialised stays false and
    // TearDown closes no dialog.
    items[0] = DialogItem{10, 5, kW, 114, 0, nullptr, nullptr, IhListBox, sizeof(ListState), nullptr};
    SetMemFailHook(GiveUp);
    // The first allocation fails, which is the one for the state of the list.
    MemFailAfter(1);
    EXPECT_EQ(IhListBox(IM_INIT, 0, 0, &dlg, &items[0]), 0);
    EXPECT_EQ(items[0].state, nullptr);
    // Destroying an item whose init failed must cope with the null state and still answer 1.
    EXPECT_EQ(IhListBox(IM_DESTROY, 0, 0, &dlg, &items[0]), 1) << "nothing to give back";
}

}  // namespace

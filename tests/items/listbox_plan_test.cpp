// The list box's redraw plans, seen as graphics calls: which rows each change draws, which
// band it scrolls, and when title and frame come along.
#include <functional>

#include "listbox_fixture.h"

namespace {

// Keeps the recorder of the fixture installed, so each test reads the redraw plan from the calls
// it caused.
class ListBoxPlan : public ListBoxTest {};

// Each case starts from a drawn list, clears the recorder, makes one change and compares rows,
// scroll, title and frame with the table.
TEST_F(ListBoxPlan, EachChangeDrawsOnlyWhatItMoved)
{
    struct Case {
        const char* text;
        // Number of entries before the change; more than nine means that some lie outside the
        // rows.
        int fill;
        // Selected before the change. It also sets the view: with 20 entries, 8 leaves the top at
        // 0 and 19 moves it to 11.
        int16_t select;
        std::function<void(ListBoxPlan*)> act;
        // Row numbers counted from the top of the view, not entry numbers, in the order drawn.
        std::vector<int> rows;
        const char* scroll;   // the move placing the band and the scroll call, or ""
        bool title;
    };
    const Case cases[] = {
        {"one row down", 20, 0, [](ListBoxPlan* t) { t->Key(KEY_DOWN); }, {0, 1}, "", false},
        {"one row up", 20, 3, [](ListBoxPlan* t) { t->Key(KEY_UP); }, {2, 3}, "", false},
        {"select the next entry", 20, 4, [](ListBoxPlan* t) { ListSelect(&t->dlg, 0, 5); }, {4, 5}, "", false},
        {"down past the last row", 20, 8, [](ListBoxPlan* t) { t->Key(KEY_DOWN); }, {7, 8},
         "Move(111,39) Scroll(2,11,0,308,126)", false},
        {"up past the first row", 20, 11,
         [](ListBoxPlan* t) { ListSelect(&t->dlg, 0, 19); ListSelect(&t->dlg, 0, 11); t->rec.Clear(); t->Key(KEY_UP); },
         {0, 1}, "Move(111,50) Scroll(3,11,0,308,137)", false},
        {"insert in view", 5, 0, [](ListBoxPlan* t) { t->Insert(2, "new"); }, {2},
         "Move(111,61) Scroll(3,11,0,308,137)", true},
        {"insert pushing the selection below the last row", 20, 8, [](ListBoxPlan* t) { t->Insert(3, "new"); },
         {2}, "Move(111,39) Scroll(2,11,0,308,71)", true},
        {"insert into the first row", 5, 0, [](ListBoxPlan* t) { t->Insert(0, "new"); }, {}, "", false},
        {"insert below the view", 20, 0, [](ListBoxPlan* t) { t->Insert(15, "new"); }, {}, "", false},
        {"delete in view", 20, 0, [](ListBoxPlan* t) { ListDelete(&t->dlg, 0, 4); }, {3, 4, 8},
         "Move(111,83) Scroll(2,11,0,308,137)", true},
        {"delete the first row", 20, 0, [](ListBoxPlan* t) { ListDelete(&t->dlg, 0, 0); }, {0, 8},
         "Move(111,39) Scroll(2,11,0,308,137)", true},
        {"delete the selected last entry", 5, 4, [](ListBoxPlan* t) { ListDelete(&t->dlg, 0, -1); }, {3, 4, 8},
         "Move(111,83) Scroll(2,11,0,308,137)", true},
        {"delete below the view", 20, 0, [](ListBoxPlan* t) { ListDelete(&t->dlg, 0, 15); }, {}, "", false},
        {"delete just above the view", 20, 19, [](ListBoxPlan* t) { ListDelete(&t->dlg, 0, 10); }, {}, "", false},
        {"delete the only entry", 1, 0, [](ListBoxPlan* t) { ListDelete(&t->dlg, 0, 0); }, {0}, "", true},
        {"replace in view", 20, 0, [](ListBoxPlan* t) { ListReplace(&t->dlg, 0, 6, "new"); }, {6}, "", true},
        {"replace out of view", 20, 0, [](ListBoxPlan* t) { ListReplace(&t->dlg, 0, 12, "new"); }, {}, "", false},
        {"a jump of a page", 20, 0, [](ListBoxPlan* t) { t->Key(KEY_PGDN); }, {0, 1, 2, 3, 4, 5, 6, 7, 8}, "", true},
        {"losing the focus", 20, 3,
         [](ListBoxPlan* t) { IhListBox(IM_KILLFOCUS, 0, 0, &t->dlg, &t->items[0]); }, {3}, "", true},
        {"clear", 20, 0, [](ListBoxPlan* t) { ListClear(&t->dlg, 0); }, {0, 1, 2, 3, 4, 5, 6, 7, 8}, "", true},
    };
    for (const Case& c : cases) {
        Remake();
        Show();
        Fill(c.fill);
        // This may draw or scroll by itself, so the recorder is cleared after it; otherwise its
        // calls would count as the change's.
        ListSelect(&dlg, 0, c.select);
        rec.Clear();
        c.act(this);
        EXPECT_EQ(DrawnRows(), c.rows) << c.text << ": " << rec.Joined();
        EXPECT_EQ(ScrollCall(), c.scroll) << c.text;
        EXPECT_EQ(DrewTitle(), c.title) << c.text;
        // Title and frame share one expectation because they are redrawn together or not at all.
        EXPECT_EQ(DrewFrame(), c.title) << c.text;
        // Rows are drawn clipped to the inside of the frame, and the clip must go back to the
        // whole screen afterwards. Cases that draw no row are not held to this.
        if (!c.rows.empty()) {
            EXPECT_TRUE(rec.InOrder({"SetClip(111,39,308,137)", "SetClip(0,0,639,199)"})) << c.text;
        }
        // Every drawing leaves the full plan behind.
        EXPECT_EQ(St()->firstRow, 0) << c.text;
        EXPECT_EQ(St()->lastRow, 8) << c.text;
        EXPECT_EQ(St()->extraRow, -1) << c.text;
        EXPECT_EQ(St()->scrollDir, -1) << c.text;
        EXPECT_EQ(St()->fullRedraw, 1) << c.text;
    }
}

// Deleting the entry just above the first row leaves the rows showing the same entries.
TEST_F(ListBoxPlan, DeleteAboveTheViewKeepsTheRowsTrue)
{
    Make();
    Show();
    Fill(20);
    ListSelect(&dlg, 0, 19);
    // Entry 19 sits in the last of nine rows, so the top is 19 - 8 = 11.
    ASSERT_EQ(St()->top, 11);
    ListDelete(&dlg, 0, 10);
    // The entry that was number 11 is now number 10, so the top has to go down by one to keep it
    // in row 0.
    EXPECT_EQ(St()->top, 10);
    rec.Clear();
    ASSERT_EQ(Draw(), 1);
    EXPECT_TRUE(rec.Contains("Text(111,39,\"entry011\")")) << rec.Joined();
    EXPECT_TRUE(rec.Contains("Text(111,127,\"entry019\")")) << rec.Joined();
}

TEST_F(ListBoxPlan, BulkChangesWithDrawingOffEndInOneFullDrawing)
{
    Make();
    Show();
    Fill(5);
    ListSetRedraw(&dlg, 0, 0);
    ListClear(&dlg, 0);
    // Twelve entries, more than the nine rows, so the later drawing has every row filled with a
    // text.
    for (const char* name : {"m", "c", "x", "a", "q", "b", "z", "k", "d", "e", "f", "g"})
        Insert(LB_SORTED, name);
    ListSelect(&dlg, 0, 0);
    // Selects "b", which the next line deletes. With "zz" appended the list is a c d e f g k m q x
    // z zz, and its first nine entries fit the rows.
    Key(KEY_DOWN);
    ListDelete(&dlg, 0, 1);
    Insert(LB_APPEND, "zz");
    EXPECT_EQ(rec.Count("Box("), 0) << rec.Joined();
    EXPECT_EQ(rec.Count("Text("), 0) << rec.Joined();
    EXPECT_EQ(rec.Count("Scroll("), 0) << rec.Joined();

    ListSetRedraw(&dlg, 0, 1);
    EXPECT_EQ(DrawnRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << rec.Joined();
    EXPECT_EQ(rec.Count("Scroll("), 0) << rec.Joined();
    // Column 111 is where the rows' texts start, so this counts one text for each row.
    EXPECT_EQ(rec.Count("Text(111,"), 9) << rec.Joined();
    EXPECT_TRUE(rec.Contains("Text(111,39,\"a\")")) << rec.Joined();
}

// A refused drawing has to answer 0, make no graphics call and keep the pending plan for a later
// drawing.
TEST_F(ListBoxPlan, DrawIsRefusedWithoutWindowOrWhileDrawingIsOff)
{
    struct Case {
        const char* text;
        bool window;
        int16_t redrawOn;
    };
    const Case cases[] = {{"no window", false, 1}, {"drawing off", true, 0}, {"neither", false, 0}};
    for (const Case& c : cases) {
        Remake();
        Fill(3);
        dlg.window = c.window ? &win : nullptr;
        St()->redrawOn = static_cast<uint16_t>(c.redrawOn);
        // A partial plan set by hand. A drawing that ran would replace it with the full plan, so
        // the unchanged values below prove that nothing was carried out.
        St()->firstRow = 2;
        St()->lastRow = 2;
        St()->fullRedraw = 0;
        rec.Clear();
        EXPECT_EQ(Draw(), 0) << c.text;
        EXPECT_TRUE(rec.Calls().empty()) << c.text << ": " << rec.Joined();
        EXPECT_EQ(St()->firstRow, 2) << c.text;
        EXPECT_EQ(St()->fullRedraw, 0) << c.text;
        // The refusal also reaches the caller of the whole dialog's drawing, which gets 0 in all
        // three cases.
        EXPECT_EQ(DefDialogProc(DM_DRAW, 0, 0, &dlg), c.window && c.redrawOn ? 1 : 0) << c.text;
        St()->redrawOn = 1;
    }
}

// Without a window every change keeps the full plan, so the first drawing draws everything.
TEST_F(ListBoxPlan, ChangesBeforeShowingLeaveTheFullPlan)
{
    // Make() without Show() leaves the dialog without a window, yet the inserts, the selection,
    // the key and the delete still change the entries.
    Make();
    for (const char* name : {"a", "b", "c", "d"})
        Insert(LB_APPEND, name);
    ListSelect(&dlg, 0, 1);
    Key(KEY_DOWN);
    ListDelete(&dlg, 0, 0);
    EXPECT_EQ(rec.Count("Box("), 0);
    EXPECT_EQ(St()->fullRedraw, 1);
    EXPECT_EQ(St()->scrollDir, -1);
    EXPECT_EQ(St()->extraRow, -1);
    dlg.window = &win;
    ASSERT_EQ(Draw(), 1);
    // Only three entries are left, but all nine rows are drawn, the empty ones included.
    EXPECT_EQ(DrawnRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(DrewTitle());
    EXPECT_TRUE(DrewFrame());
}

// A key's redraw is one compound drawing: the drawing state goes out again once, at its end.
TEST_F(ListBoxPlan, AKeysRedrawResendsTheDrawingStateOnce)
{
    Make();
    Fill(20);
    Show();
    // Each key moves the selection, so each one draws: 0 to 1, by a page of eight to 9, back to 0,
    // and by letter to entry001.
    const uint16_t keys[] = {KEY_DOWN, KEY_PGDN, KEY_HOME, 'e'};
    for (uint16_t k : keys) {
        rec.Clear();
        EXPECT_EQ(Key(k), KEY_USED) << "key " << k;
        // Only the re-sent record sets the fill pattern.
        EXPECT_EQ(rec.Count("SetFillPattern("), 1) << "key " << k << ": " << rec.Joined();
        // rfind with position 0 tests for a prefix, so the last call must be a "Rule(" one and
        // nothing may be drawn after the state went out.
        EXPECT_EQ(rec.Calls().back().rfind("Rule(", 0), 0u) << "key " << k;
    }
}

}  // namespace

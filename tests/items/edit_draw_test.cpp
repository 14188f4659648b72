// The edit field's geometry, its drawing steps and when it draws.
#include <string>
#include <vector>

#include "edit_fixture.h"

namespace {

// Runs the edit item procedure through init, focus, key and draw messages and checks three things:
// the sizes it works out, the calls it sends to the recorder and the pixels that reach the
// framebuffer. The geometry and init tests read the item state directly and need no window. The
// drawing tests first create the field and then show it, clear the recorder, send one message and
// compare what that message alone drew. Insert mode and the memory-failure hook are globals, so a
// test that changes them relies on a reset afterwards.
int16_t GiveUp(uint16_t) { return 0; }

struct GeometryCase {
    const char* text;
    int16_t width;
    const char* label;
    bool record;
    int16_t length;   // of the record
    int16_t labelWidth, fieldWidth, visible, wantLength, holds;
};

TEST_F(EditTest, FieldGeometry)
{
    // Ten pixels make one character. In the first row the label takes 12 * 10 = 120 of 162 pixels,
    // which leaves 42 and so 4 visible characters. A negative width counts characters of the text
    // area alone, so a label adds to it. Without a record the length is one less than the visible
    // count but at least 1, and the field holds one character less than its length, for the
    // terminator.
    const GeometryCase cases[] = {
        {"162 pixels with a 120-pixel label", 162, "&Page Length ", true, 4, 120, 42, 4, 4, 3},
        {"-20 characters", -20, nullptr, true, 41, 0, 200, 20, 41, 40},
        {"-20 characters with a label in front", -20, "&Top", true, 41, 30, 200, 20, 41, 40},
        {"no record: the length follows the area", -31, nullptr, false, 0, 0, 310, 31, 30, 29},
        {"no record, pixel width", 100, "ab", false, 0, 20, 80, 8, 7, 6},
        {"a label wider than the item leaves no room", 20, "&A very long lab", false, 0, 150, -130, 0, 1, 0},
    };
    // Longer than the largest field in the table, so every row has to cut it.
    const std::string sixty(60, '7');
    for (const GeometryCase& c : cases) {
        EditState* s = c.record
                           ? Make(c.width, c.length, "", c.label)
                           : MakeItem(DialogItem{10, 5, c.width, 11, 0, c.label, nullptr, IhEdit, sizeof(EditState), nullptr});
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_EQ(s->labelWidth, c.labelWidth) << c.text;
        EXPECT_EQ(s->fieldWidth, c.fieldWidth) << c.text;
        EXPECT_EQ(s->visible, c.visible) << c.text;
        EXPECT_EQ(s->length, c.wantLength) << c.text;
        EXPECT_EQ(s->font, FONT_10X11) << c.text;
        EXPECT_EQ(Text(), "") << c.text;
        Set(sixty.c_str());
        EXPECT_EQ(Text().size(), static_cast<size_t>(c.holds)) << c.text;
        // The next case overwrites items[0] along with its state pointer, and TearDown could then
        // release only the last one.
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

TEST_F(EditTest, InitialState)
{
    data[0] = EditData{"init", 11, FONT_10X11};
    items[0] = DialogItem{10, 5, -10, 11, 0, nullptr, &data[0], IhEdit, sizeof(EditState), nullptr};
    dlg = Dialog{400, 140, 0, 0, 1, items, DefDialogProc, nullptr, nullptr, 0};
    // The 1 passed with IM_INIT arrives as the focused flag. It neither selects the text nor takes
    // the copy for Esc.
    ASSERT_EQ(IhEdit(IM_INIT, 1, 0, &dlg, &items[0]), 1);
    EXPECT_EQ(St()->focused, 1);
    EXPECT_EQ(St()->selected, 0);
    EXPECT_EQ(St()->restore, nullptr);
    EXPECT_EQ(St()->cursor, 4);
    EXPECT_EQ(St()->scroll, 0);
    EXPECT_NE(St()->text, data[0].text);   // a copy of its own
}

TEST_F(EditTest, AllocationFailuresAtInit)
{
    SetMemFailHook(GiveUp);
    // Either failure must leave the item without a state, so a half-built field never stays
    // behind.
    for (long attempt : {1L, 2L}) {
        data[0] = EditData{"x", 11, FONT_10X11};
        items[0] = DialogItem{10, 5, -10, 11, 0, nullptr, &data[0], IhEdit, sizeof(EditState), nullptr};
        MemFailAfter(attempt);
        EXPECT_EQ(IhEdit(IM_INIT, 0, 0, &dlg, &items[0]), 0) << "attempt " << attempt;
        EXPECT_EQ(items[0].state, nullptr) << "attempt " << attempt;
        MemFailAfter(0);
        // Destroying an item that never got its state is harmless.
        EXPECT_EQ(IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]), 1);
    }
    // The fixture does not reset this hook. The loop uses EXPECT and not ASSERT, so a failed check
    // still gets here.
    SetMemFailHook(OrbMemFail);
}

class EditDraw : public EditTest {
protected:
    // "&Name" at item (10, 5): X = 110, Y = 45, the text area from x0 = 150, 6 characters.
    void MakeNamed(const char* text)
    {
        // Make assigns the whole dialog with a null window, so Show has to come after it.
        Make(-6, 21, text, "&Name");
        Show();
    }
    // The count calls from the first match on, fewer if the recording ends earlier and none
    // without a match. Comparing them as a whole proves that nothing came in between, which
    // InOrder does not.
    std::vector<std::string> From(const std::string& first, size_t count)
    {
        int i = rec.Find(first);
        if (i < 0)
            return {};
        auto begin = rec.Calls().begin() + i;
        auto end = rec.Calls().size() - i < count ? rec.Calls().end() : begin + static_cast<long>(count);
        return std::vector<std::string>(begin, end);
    }
    // Both ends are included: a set pixel gives '#', a clear one '.'.
    std::string Row(int y, int x1, int x2)
    {
        std::string s;
        for (int x = x1; x <= x2; ++x)
            s += TheMachine().Screen().Pixel(x, y) ? '#' : '.';
        return s;
    }
};

TEST_F(EditDraw, FocusedSelectedField)
{
    MakeNamed("abc");
    rec.Clear();
    Focus();
    // The label is drawn without its &, and the N is underlined in row 45 + 11 = 56, just below
    // its cell.
    EXPECT_TRUE(rec.InOrder({"Color(1)", "Text(110,45,\"Name\")", "Move(110,56)", "Line(119,56)"})) << rec.Joined();
    // The frame lies two pixels outside the text area: 150 - 2 = 148 and 209 + 2 = 211 across, 45
    // - 2 = 43 and 55 + 2 = 57 down.
    const std::vector<std::string> want = {
        "LineStyle(AAAA)", "Color(1)", "Move(148,43)", "Box(0,211,57)", "LineStyle(FFFF)", "Rule(8)",
    };
    EXPECT_EQ(From("LineStyle(AAAA)", want.size()), want) << rec.Joined();
    // The order matters at column 180. The selection box reaches one column past the text, the
    // clearing that follows takes that column back, and the cursor is inverted last on a clean
    // cell.
    EXPECT_TRUE(rec.InOrder({"Text(150,45,\"abc\")",
                             // the selection
                             "Rule(3)", "Move(150,45)", "Box(1,180,55)", "Rule(8)",
                             // the area behind the text
                             "Color(0)", "Move(180,45)", "Box(1,209,55)", "Color(1)",
                             // a full-height cursor after the text
                             "Rule(3)", "Color(1)", "Move(180,45)", "Box(1,189,55)", "Rule(0)"}))
        << rec.Joined();
    // On the screen: the dotted frame, the inverted text, the block cursor and a clear rest.
    EXPECT_EQ(Row(43, 148, 153), "#.#.#.");
    EXPECT_EQ(Row(50, 180, 189), "##########");
    EXPECT_EQ(Row(50, 190, 209), std::string(20, '.'));
    EXPECT_EQ(Row(45, 150, 179), std::string(30, '#'));   // the cells' top rows, inverted
}

TEST_F(EditDraw, OverwriteCursorCoversTheLowerHalf)
{
    MakeNamed("abc");
    // Drawn without the focus, so the rows kept here show the bare letter with no selection or
    // cursor.
    IhEdit(IM_DRAW, 0, 0, &dlg, &items[0]);
    std::vector<std::string> plain;
    for (int y = 45; y <= 55; ++y)
        plain.push_back(Row(y, 150, 159));
    EditInsertMode = 0;
    Focus();
    // Focus has drawn the selection, which would spoil the count of zero below.
    rec.Clear();
    // Home ends the selection and puts the cursor on the a.
    Key(KEY_HOME);
    EXPECT_TRUE(rec.InOrder({"Text(150,45,\"abc\")", "Rule(3)", "Color(1)", "Move(150,50)", "Box(1,159,55)", "Rule(0)"}))
        << rec.Joined();
    EXPECT_EQ(rec.Count("Box(1,180,55)"), 0) << "no selection once a key has ended it";
    // The a's upper half as it was, its lower half inverted (H / 2 = 5 rows down).
    for (int y = 45; y <= 55; ++y) {
        std::string want = plain[y - 45];
        if (y >= 50)
            for (char& p : want)
                p = p == '#' ? '.' : '#';
        EXPECT_EQ(Row(y, 150, 159), want) << "row " << y;
    }
}

TEST_F(EditDraw, ScrolledTextShowsAtMostTheVisibleCharacters)
{
    // With 6 visible characters the cursor at 10 needs scroll 10 - 6 + 1 = 5 to stand in the last
    // column.
    MakeNamed("abcdefghij");
    Focus();
    // Cursor at 10, scroll 5: five characters and the cursor in the sixth column.
    EXPECT_TRUE(rec.InOrder({"Text(150,45,\"fghij\")", "Move(150,45)", "Box(1,200,55)", "Move(200,45)",
                             "Box(1,209,55)", "Move(200,45)", "Box(1,209,55)"}))
        << rec.Joined();
    rec.Clear();
    Key(KEY_HOME);
    // Six characters fill the area: nothing to clear; the cursor covers the a.
    EXPECT_TRUE(rec.Contains("Text(150,45,\"abcdef\")")) << rec.Joined();
    // 6 * 10 pixels fill columns 150 to 209 completely.
    EXPECT_EQ(rec.Count("Color(0)"), 0) << rec.Joined();
    EXPECT_TRUE(rec.InOrder({"Move(150,45)", "Box(1,159,55)", "Rule(0)"})) << rec.Joined();
}

TEST_F(EditDraw, UnfocusedFieldHasNoCursor)
{
    MakeNamed("abc");
    Focus();
    rec.Clear();
    Unfocus();
    EXPECT_TRUE(rec.Contains("Text(150,45,\"abc\")")) << rec.Joined();
    EXPECT_EQ(rec.Count("Rule(3)"), 0) << rec.Joined();
    // Some ink in the first three cells shows that the text is still there. With none, find
    // returns npos and the check fails.
    EXPECT_LT(Row(50, 150, 209).find('#'), 30u);
    EXPECT_EQ(Row(50, 180, 209), std::string(30, '.'));
}

TEST_F(EditDraw, WithoutAWindowNothingIsDrawn)
{
    Make(-6, 21, "abc", "&Name");
    // Show is not called, so the recorder goes in by hand; otherwise a stray drawing would go
    // unnoticed.
    TheMachine().SetGraphics(&rec);
    Set("new");
    Focus();
    Key('x');
    Key(KEY_LEFT);
    Unfocus();
    EXPECT_TRUE(rec.Equals({})) << rec.Joined();
}

TEST_F(EditDraw, UsedKeysRedrawAndOthersDoNot)
{
    MakeNamed("abc");
    Focus();
    rec.Clear();
    EXPECT_EQ(Key(KEY_TAB), KEY_IGNORED);
    EXPECT_EQ(Key(KEY_F10), KEY_IGNORED);
    EXPECT_TRUE(rec.Equals({})) << rec.Joined();
    // Copy changes neither text nor cursor, yet a used key redraws.
    EXPECT_EQ(Key(KEY_COPY), KEY_USED);
    EXPECT_TRUE(rec.Contains("Text(150,45,\"abc\")")) << rec.Joined();
    rec.Clear();
    EXPECT_EQ(Set("xyz"), 1);
    EXPECT_TRUE(rec.Contains("Text(150,45,\"xyz\")")) << rec.Joined();
}

TEST_F(EditDraw, AMissingLabelDrawsNothingInFront)
{
    Make(-6, 21, "abc");
    Show();
    rec.Clear();
    EXPECT_EQ(IhEdit(IM_DRAW, 0, 0, &dlg, &items[0]), 1);
    // With no label the text starts at the item's own x, 110, and the frame ends at 110 + 59 + 2 =
    // 171.
    EXPECT_TRUE(rec.InOrder({"Move(108,43)", "Box(0,171,57)", "Text(110,45,\"abc\")"})) << rec.Joined();
    // The parenthesis keeps the frame's LineStyle calls out of the count.
    EXPECT_EQ(rec.Count("Line("), 0) << rec.Joined();
}

// No room for text must not mean counts that reach in front of the buffer.
TEST_F(EditDraw, AFieldWithoutRoomDrawsAndEditsSafely)
{
    // The 150-pixel label leaves 20 - 150 = -130 pixels, so nothing is visible and the length is
    // 1, the terminator alone.
    MakeItem(DialogItem{10, 5, 20, 11, 0, "&A very long lab", nullptr, IhEdit, sizeof(EditState), nullptr});
    Show();
    Set("text that cannot fit");
    Focus();
    EXPECT_EQ(IhEdit(IM_DRAW, 0, 0, &dlg, &items[0]), 1);
    // Esc comes last on purpose: right after the focus, with the text still selected, it would
    // return 0.
    for (uint16_t k : {uint16_t('x'), KEY_END, KEY_HOME, KEY_RIGHT, KEY_PASTE, KEY_BACKSPACE, KEY_ESC})
        EXPECT_EQ(Key(k), 1) << "key " << k;
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(St()->cursor, 0);
}

}  // namespace

// The edit field's key table, typing modes, undo and scrolling.
#include <cstring>
#include <string>

#include "edit_fixture.h"

namespace {

// Sends key, get and set messages to an edit field and checks the return value, text, cursor,
// selection and scroll they leave behind. Most tests are tables whose rows each build a fresh
// field, bring it to a known position with the focus and a few keys, send the key in question and
// destroy the field again. Focus selects the text and keeps a copy for Esc, and the first editing
// or cursor key ends that selection, so the keys sent before the tested one decide the result. The
// insert mode is shared by all fields and outlives each of them.
struct KeyCase {
    const char* text;   // what the case is about
    uint16_t key;
    // What the field returns: 1 if it used the key, 0 if the key is left to the dialog.
    int16_t used;
    const char* want;
    int16_t cursor;
    // Whether the whole text is selected afterwards; the state has no partial selection to check
    // here.
    uint16_t selected;
};

// A key on a field that has just got the focus: "abc" selected, cursor at the end. Paste has
// no clip to read (the clipboard is empty), so it only moves the cursor and ends the selection.
TEST_F(EditTest, KeysOnTheSelectedText)
{
    // A key word has the character in its low byte and the scan code in the high byte, so 0x2D78
    // types 0x78, an x. Alt+R, 0x1300, has no character and goes to the dialog.
    const KeyCase cases[] = {
        {"a character replaces the text", 'x', 1, "x", 1, 0},
        {"a character with its scan code", 0x2D78, 1, "x", 1, 0},
        {"Backspace empties", KEY_BACKSPACE, 1, "", 0, 0},
        {"Ctrl+H is Backspace", 0x0E08, 1, "", 0, 0},
        {"Del empties", KEY_DEL, 1, "", 0, 0},
        {"Esc is the dialog's", KEY_ESC, 0, "abc", 3, 1},
        {"Esc with its scan code", 0x011B, 0, "abc", 3, 1},
        {"Home keeps the text", KEY_HOME, 1, "abc", 0, 0},
        {"Left keeps the text", KEY_LEFT, 1, "abc", 2, 0},
        {"Right at the end", KEY_RIGHT, 1, "abc", 3, 0},
        {"End", KEY_END, 1, "abc", 3, 0},
        {"Ins", KEY_INS, 1, "abc", 3, 0},
        {"copy keeps the selection", KEY_COPY, 1, "abc", 3, 1},
        {"cut empties", KEY_CUT, 1, "", 0, 0},
        {"paste of nothing", KEY_PASTE, 1, "abc", 3, 0},
        {"Tab", KEY_TAB, 0, "abc", 3, 1},
        {"Shift+Tab", KEY_SHIFT_TAB, 0, "abc", 3, 1},
        {"Up", KEY_UP, 0, "abc", 3, 1},
        {"Down", KEY_DOWN, 0, "abc", 3, 1},
        {"Enter", 0x1C0D, 0, "abc", 3, 1},
        {"F9", KEY_F9, 0, "abc", 3, 1},
        {"F10", KEY_F10, 0, "abc", 3, 1},
        {"Alt+R", 0x1300, 0, "abc", 3, 1},
        {"PgUp", KEY_PGUP, 0, "abc", 3, 1},
        {"a control character", 0x0001, 0, "abc", 3, 1},
    };
    for (const KeyCase& c : cases) {
        Make(-10, 11, "abc");
        // Selects "abc" and leaves the cursor at 3, the start of every row.
        Focus();
        EXPECT_EQ(Key(c.key), c.used) << c.text;
        EXPECT_EQ(Text(), c.want) << c.text;
        EXPECT_EQ(St()->cursor, c.cursor) << c.text;
        EXPECT_EQ(St()->selected, c.selected) << c.text;
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
        // The Ins row flips this global, and a new field does not set it back.
        EditInsertMode = 1;
    }
}

// The same keys once the selection has ended: "abcd" with the cursor before the c.
TEST_F(EditTest, KeysOnTheUnselectedText)
{
    // Two rows differ from the selected case: Esc is now used and restores the text, while cut
    // still takes the whole text although nothing is selected.
    const KeyCase cases[] = {
        {"a character is inserted", 'x', 1, "abxcd", 3, 0},
        {"Backspace removes the b", KEY_BACKSPACE, 1, "acd", 1, 0},
        {"Del removes the c", KEY_DEL, 1, "abd", 2, 0},
        {"Esc brings the text back and selects it", KEY_ESC, 1, "abcd", 4, 1},
        {"Home", KEY_HOME, 1, "abcd", 0, 0},
        {"Left", KEY_LEFT, 1, "abcd", 1, 0},
        {"Right", KEY_RIGHT, 1, "abcd", 3, 0},
        {"End", KEY_END, 1, "abcd", 4, 0},
        {"copy changes nothing", KEY_COPY, 1, "abcd", 2, 0},
        {"cut empties", KEY_CUT, 1, "", 0, 0},
        {"Tab", KEY_TAB, 0, "abcd", 2, 0},
        {"Up", KEY_UP, 0, "abcd", 2, 0},
        {"Enter", KEY_ENTER, 0, "abcd", 2, 0},
        {"F10", KEY_F10, 0, "abcd", 2, 0},
        {"Alt+A", 0x1E00, 0, "abcd", 2, 0},
    };
    for (const KeyCase& c : cases) {
        Make(-10, 11, "abcd");
        Focus();
        // Home ends the selection and goes to 0; the two Rights then reach 2, before the c.
        Key(KEY_HOME);
        Key(KEY_RIGHT);
        Key(KEY_RIGHT);
        EXPECT_EQ(Key(c.key), c.used) << c.text;
        EXPECT_EQ(Text(), c.want) << c.text;
        EXPECT_EQ(St()->cursor, c.cursor) << c.text;
        EXPECT_EQ(St()->selected, c.selected) << c.text;
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

TEST_F(EditTest, BackspaceAtTheStartAndDelAtTheEndAreUsedButChangeNothing)
{
    Make(-10, 11, "abc");
    Focus();
    Key(KEY_HOME);
    // Returning KEY_IGNORED here would pass the key on to the dialog although the field has the
    // focus.
    EXPECT_EQ(Key(KEY_BACKSPACE), KEY_USED);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(St()->cursor, 0);
    Key(KEY_END);
    EXPECT_EQ(Key(KEY_DEL), KEY_USED);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(St()->cursor, 3);
}

struct TypeCase {
    const char* text;
    // The value for EditInsertMode: 1 inserts, 0 overwrites.
    int16_t insert;
    int16_t at;       // cursor before the character
    const char* want;
    int16_t cursor;
};

TEST_F(EditTest, InsertAndOverwriteInTheMiddleAndAtTheEnd)
{
    // At position 1 of "abc" an X gives "aXbc" when inserted and "aXc" when overwriting. At the
    // end there is nothing to overwrite, so both modes append.
    const TypeCase cases[] = {
        {"insert in the middle", 1, 1, "aXbc", 2},
        {"insert at the start", 1, 0, "Xabc", 1},
        {"insert at the end", 1, 3, "abcX", 4},
        {"overwrite in the middle", 0, 1, "aXc", 2},
        {"overwrite at the start", 0, 0, "Xbc", 1},
        {"overwrite at the end appends", 0, 3, "abcX", 4},
    };
    for (const TypeCase& c : cases) {
        Make(-10, 11, "abc");
        Focus();
        Key(KEY_HOME);
        for (int i = 0; i < c.at; ++i)
            Key(KEY_RIGHT);
        // The last rows leave the mode at 0; TearDown sets it back to 1.
        EditInsertMode = c.insert;
        EXPECT_EQ(Key('X'), KEY_USED) << c.text;
        EXPECT_EQ(Text(), c.want) << c.text;
        EXPECT_EQ(St()->cursor, c.cursor) << c.text;
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

// A full field swallows characters in both modes, so a letter never reaches the dialog as a
// hotkey; the overwrite case would not even grow the text.
TEST_F(EditTest, AFullFieldIgnoresACharacterButUsesTheKey)
{
    for (int16_t mode : {1, 0}) {
        // Length 4 counts the terminator, so three characters fill the field.
        Make(-10, 4, "abc");
        Focus();
        // Without ending the selection first, the x would replace the whole text and fit.
        Key(KEY_HOME);
        Key(KEY_RIGHT);
        EditInsertMode = mode;
        EXPECT_EQ(Key('x'), KEY_USED) << "mode " << mode;
        EXPECT_EQ(Text(), "abc") << "mode " << mode;
        EXPECT_EQ(St()->cursor, 1) << "mode " << mode;
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

TEST_F(EditTest, TypingAfterTheFocusReplacesAndRightKeepsTheText)
{
    Make(-10, 11, "60");
    Focus();
    Key('5');
    EXPECT_EQ(Text(), "5");

    // The second Focus selects the text again. Right then ends the selection with the cursor still
    // at the end, so the 5 is appended.
    Set("60");
    Focus();
    Key(KEY_RIGHT);
    Key('5');
    EXPECT_EQ(Text(), "605");
}

TEST_F(EditTest, EscRestoresTheTextOfTheFocusAndASecondEscIsNotUsed)
{
    Make(-10, 21, "start");
    Focus();
    // The n replaces "start". After "new", Left puts the cursor before the w and Backspace removes
    // the e, which leaves "nw".
    Keys("new");
    Key(KEY_LEFT);
    Key(KEY_BACKSPACE);
    ASSERT_EQ(Text(), "nw");
    EXPECT_EQ(Key(KEY_ESC), KEY_USED);
    EXPECT_EQ(Text(), "start");
    EXPECT_EQ(St()->selected, 1);
    EXPECT_EQ(St()->cursor, 5);
    // The first Esc left the text selected, and Esc on a selected text belongs to the dialog.
    EXPECT_EQ(Key(KEY_ESC), KEY_IGNORED);
    EXPECT_EQ(Text(), "start");
}

TEST_F(EditTest, EachFocusTakesAFreshCopyForEsc)
{
    Make(-10, 21, "one");
    Focus();
    Keys("two");
    Unfocus();
    // Losing the focus drops the copy, so the next focus has to make a new one.
    EXPECT_EQ(St()->restore, nullptr);
    EXPECT_EQ(St()->cursor, 3);   // the cursor stays where it was
    Focus();
    Focus();                      // the dialog sends it again after every full drawing
    Keys("three");
    // Back to "two", the text at the latest focus, and not to "one".
    Key(KEY_ESC);
    EXPECT_EQ(Text(), "two");
}

struct ScrollCase {
    const char* text;
    uint16_t first;   // 0 for none
    uint16_t key;     // then this key, times times
    int times;
    // Counted from the start of the text, not from the left edge; the column on the screen is
    // cursor - scroll.
    int16_t cursor;
    int16_t scroll;
};

// 26 characters visible, 40 held: setting 50 characters keeps 40, the cursor in the last
// shown column.
TEST_F(EditTest, HomeEndLeftRightScrollWith26VisibleCharacters)
{
    const char fifty[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN";
    ASSERT_EQ(std::strlen(fifty), 50u);
    // The cursor may stand in columns 0 to 25. At 40 that gives scroll 40 - 25 = 15, and 25 Lefts
    // reach 15, the first shown character, without scrolling; one more pulls the view along to 14.
    // Deleting 30 of the 40 characters at the start leaves cursor and view at 0.
    const ScrollCase cases[] = {
        {"after setting", 0, 0, 0, 40, 15},
        {"Home", KEY_HOME, 0, 0, 0, 0},
        {"End after Home", KEY_HOME, KEY_END, 1, 40, 15},
        {"Left within the shown part", 0, KEY_LEFT, 2, 38, 15},
        {"Right at the end", 0, KEY_RIGHT, 1, 40, 15},
        {"Right within the shown part", KEY_HOME, KEY_RIGHT, 2, 2, 0},
        {"Right to the last column", KEY_HOME, KEY_RIGHT, 25, 25, 0},
        {"Right past the last column", KEY_HOME, KEY_RIGHT, 26, 26, 1},
        {"Right two past the last column", KEY_HOME, KEY_RIGHT, 27, 27, 2},
        {"Left back to the first shown", KEY_END, KEY_LEFT, 25, 15, 15},
        {"Left past the first shown", KEY_END, KEY_LEFT, 26, 14, 14},
        {"Left at the start", KEY_HOME, KEY_LEFT, 1, 0, 0},
        {"Del at the start keeps the view", KEY_HOME, KEY_DEL, 30, 0, 0},
    };
    for (const ScrollCase& c : cases) {
        Make(-26, 41);
        // No focus is given, so nothing is selected and the first key only moves or deletes.
        EXPECT_EQ(Set(fifty), 1);
        EXPECT_EQ(Text(), std::string(fifty, 40)) << c.text;
        if (c.first)
            Key(c.first);
        // Rows with times 0 never send their key, which is 0 there.
        for (int i = 0; i < c.times; ++i)
            Key(c.key);
        EXPECT_EQ(St()->cursor, c.cursor) << c.text;
        EXPECT_EQ(St()->scroll, c.scroll) << c.text;
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

TEST_F(EditTest, EndOfAShortTextShowsItFromTheStart)
{
    Make(-26, 41, "short");
    Key(KEY_HOME);
    Key(KEY_END);
    EXPECT_EQ(St()->cursor, 5);
    // The rule for a long text would give 5 - 25 = -20 here; the scroll must not go below 0.
    EXPECT_EQ(St()->scroll, 0);
}

TEST_F(EditTest, TypingAtTheLastColumnScrollsByOne)
{
    Make(-4, 21, "abc");
    Focus();
    EXPECT_EQ(St()->scroll, 0);
    // Ends the selection without moving the cursor; otherwise the d would replace "abc".
    Key(KEY_END);
    Keys("d");
    // Cursor 3 was the last of the 4 columns. At 4 the view moves by one to keep the cursor in it.
    EXPECT_EQ(St()->cursor, 4);
    EXPECT_EQ(St()->scroll, 1);
}

// Ins of one field changes the mode of every field, in later dialogs too.
TEST_F(EditTest, InsChangesTheModeOfLaterFields)
{
    Make(-10, 11, "abc", nullptr, 0);
    Focus(0);
    Key(KEY_INS, 0);
    EXPECT_EQ(EditInsertMode, 0);
    IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);

    // A second item in a newly filled dialog, so only the global can carry the mode over.
    Make(-10, 11, "abc", nullptr, 1);
    Focus(1);
    Key(KEY_HOME, 1);
    Key('X', 1);
    EXPECT_EQ(Text(1), "Xbc");
    Key(KEY_INS, 1);
    EXPECT_EQ(EditInsertMode, 1);
    // The X replaced the a and moved the cursor to 1; back in insert mode, the Y goes in there and
    // replaces nothing.
    Key('Y', 1);
    EXPECT_EQ(Text(1), "XYbc");
}

struct IntCase {
    const char* text;
    int16_t want;
};

TEST_F(EditTest, NumberValue)
{
    // Leading white space is skipped, one sign may stand directly before the digits, and the first
    // other character ends the number. The low 16 bits are kept: 70000 - 65536 = 4464, and 32768
    // becomes -32768.
    const IntCase cases[] = {
        {"-5", -5},
        {"  42", 42},
        {"", 0},
        {"70000", 4464},
        {"-70000", -4464},
        {" 12x", 12},
        {"abc", 0},
        {"+7", 7},
        {"\t\n\v\f\r9", 9},
        {"-", 0},
        {"- 5", 0},
        {"32767", 32767},
        {"32768", -32768},
        {"65535", -1},
        // Far more digits than 32 bits hold: 10^20 - 1 wraps to 1661992959 in 32 bits.
        {"99999999999999999999", static_cast<int16_t>(1661992959u & 0xFFFF)},
    };
    for (const IntCase& c : cases) {
        Make(-30, 31, c.text);
        // A value that no row expects, so a call that stores nothing fails even where 0 is wanted.
        int16_t value = 12345;
        EXPECT_EQ(IhEdit(IM_GET, EF_GETINT, ArgPtr(&value), &dlg, &items[0]), 1) << c.text;
        // For the twenty nines, 1661992959 is 0x630FFFFF, whose low 16 bits are 0xFFFF, so the
        // result is -1.
        EXPECT_EQ(value, c.want) << c.text;
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

TEST_F(EditTest, GetTextAndGetPointer)
{
    Make(-10, 8, "hello");
    char buffer[8];
    // Filled with z so that the terminator has to come from the call.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(IhEdit(IM_GET, EF_GETTEXT, ArgPtr(buffer), &dlg, &items[0]), 1);
    EXPECT_STREQ(buffer, "hello");
    char* own = nullptr;
    EXPECT_EQ(IhEdit(IM_GET, EF_GETPTR, ArgPtr(&own), &dlg, &items[0]), 1);
    EXPECT_EQ(own, St()->text);
    Focus();
    Keys("bye");
    EXPECT_STREQ(own, "bye");   // the pointer follows the editing
    // Codes the field does not know return 0, and the text checked below stays as it was.
    EXPECT_EQ(IhEdit(IM_GET, 3, ArgPtr(buffer), &dlg, &items[0]), 0);
    EXPECT_EQ(IhEdit(IM_SET, 1, ArgPtr("x"), &dlg, &items[0]), 0);
    EXPECT_EQ(Text(), "bye");
}

TEST_F(EditTest, OtherMessagesAreNotHandled)
{
    Make(-10, 8, "x");
    EXPECT_EQ(IhEdit(8, 0, 0, &dlg, &items[0]), 0);
    EXPECT_EQ(IhEdit(99, 0, 0, &dlg, &items[0]), 0);
}

}  // namespace

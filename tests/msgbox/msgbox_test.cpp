// The message box: parsing, layout, the function-key bar, results, and what it gives back.
#include <malloc.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgbox_fixture.h"

namespace {

// Button widths count the & as well: both texts have 6 characters before the bracket, so both
// buttons are 6 x 10 + 4 = 64 wide. The extra blank after No makes up for its missing letter.
const char kYesNo[] = " &Yes [F3]| &No  [F6]";

// Window (241, 69)-(399, 130); client area from (243, 81) under the title bar.
TEST_F(MsgBoxTest, AskYesNoWorkedExample)
{
    Script({KEY_ESC});
    EXPECT_EQ(AskYesNo("Save settings ?"), 0);
    // The strip is saved before anything is drawn, so what is put back later is the screen as the
    // caller left it.
    EXPECT_EQ(rec.Calls().at(0), "SaveImage(31,190,639,199)") << "the strip under the bar first";
    EXPECT_EQ(BarTexts(), (std::vector<std::string>{"Text(167,191,\"Yes\")", "Text(355,191,\"No\")",
                                                      "Text(523,191,\"Cancel\")", "Text(599,191,\"OK\")"}));
    // W 158, H 61: the window's background.
    EXPECT_TRUE(rec.InOrder({"Move(241,69)", "Box(1,399,130)"})) << rec.Joined();
    // Yes at client (11, 19), 64 x 19 with the default's frame; No at (79, 19) with an ordinary one.
    EXPECT_TRUE(rec.InOrder({"Move(254,100)", "Box(0,319,121)", "Move(255,101)", "Box(0,318,120)",
                             "Move(256,102)", "Box(0,317,119)"}))
        << rec.Joined();
    // The ordinary button repeats its top left corner and only pulls in the other two edges, where
    // the default's outlines step inwards on all sides.
    EXPECT_TRUE(rec.InOrder({"Move(322,100)", "Box(0,387,121)", "Move(322,100)", "Box(0,386,120)",
                             "Move(322,100)", "Box(0,385,119)"}))
        << rec.Joined();
    EXPECT_TRUE(Drew("Text(261,105,\" Yes \")")) << rec.Joined();
    EXPECT_TRUE(Drew("Text(329,105,\" No  \")")) << rec.Joined();
    // The blank line at client (4, 4).
    EXPECT_TRUE(Drew("Text(247,85,\" \")")) << rec.Joined();
    // Yes has the focus: its face is foreground, No's is background.
    EXPECT_EQ(Shown(258, 104), 1);
    EXPECT_EQ(Shown(324, 102), 0);
    // The bar was up while the box ran: F10's box is solid left of its label.
    EXPECT_EQ(Shown(580, 195), 1);
}

struct ResultCase {
    const char* text;
    std::vector<uint16_t> keys;
    // A button's index from 0, or -1 when the box is accepted and -2 when it is cancelled.
    int16_t box;   // what MessageBox returns
    // 1 for the first button or for accepting, 0 for the second button or for cancelling.
    int16_t yes;   // what AskYesNo returns
};

TEST_F(MsgBoxTest, YesNoResults)
{
    // The codes with a zero low byte are keys without a character: 0x3100 is Alt+N, 0x3D00 is F3
    // and 0x4000 is F6. Plain letters press a button here because there is no field to type into.
    const ResultCase cases[] = {
        {"Enter on Yes", {KEY_ENTER}, 0, 1},
        {"Space on Yes", {KEY_SPACE}, 0, 1},
        {"Tab, Enter on No", {KEY_TAB, KEY_ENTER}, 1, 0},
        {"Right, Space on No", {KEY_RIGHT, KEY_SPACE}, 1, 0},
        {"the letter n", {'n'}, 1, 0},
        {"the letter Y", {'Y'}, 0, 1},
        {"Alt+N", {0x3100}, 1, 0},
        {"F3 for Yes", {0x3D00}, 0, 1},
        {"F6 for No", {0x4000}, 1, 0},
        {"F6 while Yes has the focus", {KEY_LEFT, 0x4000}, 1, 0},
        {"F10 accepts", {KEY_F10}, -1, 1},
        {"F9 cancels", {KEY_F9}, -2, 0},
        {"Esc cancels", {KEY_ESC}, -2, 0},
        {"an unbound F1 does nothing", {KEY_F1, KEY_F9}, -2, 0},
        {"a letter of no button does nothing", {'q', 0x3D00}, 0, 1},
    };
    for (const ResultCase& c : cases) {
        Script(c.keys);
        EXPECT_EQ(MessageBox("Save settings ?", " ", nullptr, kYesNo), c.box) << c.text;
        // Shows that the box did not end before the last key. The opposite case, a box that wants
        // more keys, is reported by the key script itself.
        EXPECT_EQ(script.next, c.keys.size()) << c.text;
        Script(c.keys);
        EXPECT_EQ(AskYesNo("Save settings ?"), c.yes) << c.text;
    }
}

struct InputCase {
    const char* text;
    std::vector<uint16_t> keys;
    int16_t want;
    const char* value;
};

// Item 0 is the field; the result counts the buttons from 0 all the same.
TEST_F(MsgBoxTest, AFieldAndButtonsReturnTheButtonsIndex)
{
    // The field starts with the focus and its text selected, so a typed letter replaces "old.ndb",
    // while End or an arrow key keeps it. Two Lefts from the end stand before "db": X gives
    // "old.nXdb", Right passes the d, and Y gives "old.nXdYb". A plain c is typed into the field;
    // only Alt+C reaches the Cancel button.
    const InputCase cases[] = {
        {"Enter from the field presses the default", {'x', KEY_ENTER}, 0, "x"},
        {"Tab, Tab, Enter on Cancel", {KEY_TAB, KEY_TAB, KEY_ENTER}, 1, "old.ndb"},
        {"Alt+C from the field", {0x2E00}, 1, "old.ndb"},
        {"a letter goes into the field", {'c', KEY_ENTER}, 0, "c"},
        {"Left and Right move the cursor", {KEY_LEFT, KEY_LEFT, 'X', KEY_RIGHT, 'Y', KEY_ENTER}, 0, "old.nXdYb"},
        {"F10", {KEY_F10}, -1, "old.ndb"},
        {"Esc", {KEY_ESC}, -2, "old.ndb"},
        {"the first Esc after a change restores", {'x', KEY_ESC, KEY_ESC}, -2, "old.ndb"},
        {"the text comes back whatever ends the box", {KEY_END, '2', KEY_F9}, -2, "old.ndb2"},
    };
    for (const InputCase& c : cases) {
        Script(c.keys);
        char value[64];
        // The buffer starts with no zero byte in it, so both the text and its terminator must come
        // from the box.
        std::memset(value, '?', sizeof value);
        // With a value buffer the last two pieces of the format are the field's label and its
        // starting text. The blanks after %s widen the field but are trimmed from the value.
        EXPECT_EQ(MessageBox("Rename", "New name:|&Name|%s   ", value, "&OK|&Cancel", "old.ndb"), c.want) << c.text;
        EXPECT_STREQ(value, c.value) << c.text;
    }
}

// W = max(60, 116, 50 + 100 + 48 + 4) + 8 = 210 (the value measured with its blanks), H = 78.
TEST_F(MsgBoxTest, AFieldsLayout)
{
    Script({KEY_ESC});
    char value[64];
    MessageBox("Rename", "New name:|&Name|%s   ", value, "&OK|&Cancel", "old.ndb");
    // The field's line takes 17 rows instead of 15, so H = 15 + 15 + 17 + 23 + 8 = 78 and the
    // window starts at ((640 - 210) / 2, (200 - 78) / 2) = (215, 61).
    EXPECT_TRUE(rec.InOrder({"Move(215,61)", "Box(1,425,139)"})) << rec.Joined();
    // Client area from (217, 73): the line at (4, 4), the field at (4, 19), the buttons below it.
    EXPECT_TRUE(Drew("Text(221,77,\"New name:\")")) << rec.Joined();
    EXPECT_TRUE(Drew("Text(221,92,\"Name\")")) << rec.Joined();
    // The label starts at 221 and shows 4 characters, so the value follows at 221 + 40 = 261. The
    // & counted in the width but takes no cell on the screen.
    EXPECT_TRUE(Drew("Text(261,92,\"old.ndb\")")) << "trailing blanks trimmed: " << rec.Joined();
    // Buttons 34 and 74 wide, the row 116 wide, from x = (210 - 116) / 2 = 47 at y = 36.
    EXPECT_TRUE(rec.InOrder({"Move(264,109)", "Box(0,299,130)"})) << rec.Joined();
    EXPECT_TRUE(rec.InOrder({"Move(302,109)", "Box(0,377,130)"})) << rec.Joined();
    EXPECT_TRUE(BarTexts().empty()) << "no binding, no bar";
    EXPECT_EQ(rec.Count("SaveImage(31,190,"), 0);
}

TEST_F(MsgBoxTest, AFieldWithoutButtons)
{
    // Without a button to press, Enter does not end the box, so F10 has to follow it. After a
    // change the first Esc brings back "12" and the second one cancels.
    const InputCase cases[] = {
        {"Enter only gives the focus back to the field", {'5', KEY_ENTER, KEY_F10}, -1, "5"},
        {"F9", {'6', KEY_F9}, -2, "6"},
        {"Esc twice", {'7', KEY_ESC, KEY_ESC}, -2, "12"},
    };
    for (const InputCase& c : cases) {
        Script(c.keys);
        char value[64] = "";
        EXPECT_EQ(MessageBox(nullptr, "&Value|12", value, nullptr), c.want) << c.text;
        EXPECT_STREQ(value, c.value) << c.text;
        EXPECT_EQ(script.next, c.keys.size()) << c.text;
    }
}

TEST_F(MsgBoxTest, NoButtonsAndNoField)
{
    // With nothing to press, Enter accepts just as F10 does, while Tab, Space and letters are read
    // and ignored.
    const ResultCase cases[] = {
        {"Enter", {KEY_ENTER}, -1, 0},
        {"F10", {KEY_F10}, -1, 0},
        {"Esc", {KEY_ESC}, -2, 0},
        {"F9", {KEY_F9}, -2, 0},
        {"Tab does nothing", {KEY_TAB, KEY_SPACE, 'h', KEY_ENTER}, -1, 0},
    };
    for (const ResultCase& c : cases) {
        Script(c.keys);
        EXPECT_EQ(MessageBox("Note", "Hello", nullptr, nullptr), c.box) << c.text;
        EXPECT_EQ(script.next, c.keys.size()) << c.text;
        EXPECT_EQ(rec.Count("SaveImage(31,190,"), 0) << c.text;
    }
}

struct DefaultCase {
    const char* text;
    const char* buttons;
    int16_t enter;
};

TEST_F(MsgBoxTest, ExclamationMarkMakesTheDefault)
{
    const DefaultCase cases[] = {
        {"no mark: the first", "&A|&B", 0},
        {"a mark on the second", "&A|!&B", 1},
        {"a later mark wins", "!&A|!&B", 1},
        {"a mark on the first", "!&A|&B", 0},
    };
    for (const DefaultCase& c : cases) {
        // Enter presses the default, Space the focused button: the default has the focus.
        Script({KEY_ENTER});
        // Both keys are needed: Enter alone would pass if the mark set the default but left the
        // focus on the first button.
        EXPECT_EQ(MessageBox("T", "x", nullptr, c.buttons), c.enter) << c.text;
        Script({KEY_SPACE});
        EXPECT_EQ(MessageBox("T", "x", nullptr, c.buttons), c.enter) << c.text;
        // The mark is not shown.
        for (const std::string& call : rec.Calls())
            EXPECT_EQ(call.find('!'), std::string::npos) << c.text << ": " << call;
    }
}

TEST_F(MsgBoxTest, F5WithALabel)
{
    Script({0x3F00});
    // The key is bound to the button the bracket belongs to, and the text after the colon replaces
    // the button's own on the bar, without its & and outer blanks.
    EXPECT_EQ(MessageBox("T", "x", nullptr, "Go [F5: &Run ]|Stop"), 0);
    EXPECT_EQ(BarTexts(), (std::vector<std::string>{"Text(291,191,\"Run\")", "Text(523,191,\"Cancel\")",
                                                      "Text(599,191,\"OK\")"}));
    // The first button shows its text up to the "[".
    bool goShown = false;
    for (const std::string& call : rec.Calls())
        goShown = goShown || call.find(",\"Go \")") != std::string::npos;
    EXPECT_TRUE(goShown) << rec.Joined();
    // Tab moves the focus to Stop first, so the 0 can only come from the binding.
    Script({KEY_TAB, 0x3F00});
    EXPECT_EQ(MessageBox("T", "x", nullptr, "Go [F5: &Run ]|Stop"), 0) << "from the other button too";
}

struct BindingCase {
    const char* text;
    const char* buttons;
    std::vector<uint16_t> keys;
    int16_t want;
    std::vector<std::string> bar;
};

TEST_F(MsgBoxTest, Bindings)
{
    // Labels are centred in their key's slot at 8 pixels a character: "OK" at 599 and "Save" at
    // 591 both have their middle at 607, the slot of F10, and "Cancel" at 523 and "Drop" at 531
    // share 547 for F9. A bracket starting with F brings up the bar even if its number is no
    // usable key, and Cancel and OK then fill the slots of F9 and F10 unless a button claims them.
    const BindingCase cases[] = {
        {"F0 and F11 bind nothing but show the bar", "A [F0]|B [F11]", {KEY_F1, 0x4100, KEY_F10}, -1,
         {"Text(523,191,\"Cancel\")", "Text(599,191,\"OK\")"}},
        {"no number binds nothing", "A [F]", {KEY_F1, KEY_F9}, -2,
         {"Text(523,191,\"Cancel\")", "Text(599,191,\"OK\")"}},
        {"a button that binds F10 takes it from accept", "Save [F10]|Quit", {KEY_TAB, KEY_F10}, 0,
         {"Text(523,191,\"Cancel\")", "Text(591,191,\"Save\")"}},
        {"a button that binds F9 takes it from cancel", "Keep|Drop [F9]", {KEY_F9}, 1,
         {"Text(531,191,\"Drop\")", "Text(599,191,\"OK\")"}},
        {"a later binding of the same key wins", "A [F2]|B [F2:Bee]", {0x3C00}, 1,
         {"Text(107,191,\"Bee\")", "Text(523,191,\"Cancel\")", "Text(599,191,\"OK\")"}},
        {"F1 with a label of blanks", "A [F1:  ]", {KEY_F1}, 0,
         {"Text(59,191,\"\")", "Text(523,191,\"Cancel\")", "Text(599,191,\"OK\")"}},
        {"a [ without F is text", "A [x]|B", {KEY_F10}, -1, {}},
    };
    for (const BindingCase& c : cases) {
        Script(c.keys);
        EXPECT_EQ(MessageBox("T", "x", nullptr, c.buttons), c.want) << c.text;
        EXPECT_EQ(BarTexts(), c.bar) << c.text;
    }
}

TEST_F(MsgBoxTest, TheVisibleTextEndsBeforeTheBracket)
{
    Script({KEY_ESC});
    MessageBox("T", "x", nullptr, "A [F0]|B [x]");
    // A binding is cut from the button's text, but a bracket that is not a binding stays part of
    // it.
    bool a = false, b = false;
    for (const std::string& call : rec.Calls()) {
        a = a || call.find(",\"A \")") != std::string::npos;
        b = b || call.find(",\"B [x]\")") != std::string::npos;
    }
    EXPECT_TRUE(a && b) << rec.Joined();
}

TEST_F(MsgBoxTest, ElevenLinesAndSixButtons)
{
    Script({KEY_ESC});
    // One line and one button more than the box takes: it keeps 10 lines and 5 buttons and drops
    // the rest. Each one-letter button counts 10 + 4 + 4 = 18, which makes the 90 in the width,
    // and "10" as the widest line makes the 24.
    MessageBox("T", "1|2|3|4|5|6|7|8|9|10|11", nullptr, "a|b|c|d|e|f");
    // H = 15 x 10 + 15 + 23 + 8 = 196; W = max(10, 90, 24) + 8 = 98.
    EXPECT_TRUE(rec.InOrder({"Move(271,2)", "Box(1,369,198)"})) << rec.Joined();
    int tens = 0, elevens = 0, es = 0, fs = 0;
    for (const std::string& call : rec.Calls()) {
        tens += call.find(",\"10\")") != std::string::npos;
        elevens += call.find(",\"11\")") != std::string::npos;
        es += call.find(",\"e\")") != std::string::npos;
        fs += call.find(",\"f\")") != std::string::npos;
    }
    EXPECT_EQ(tens, 1);
    EXPECT_EQ(elevens, 0);
    // At least once, since only the presence of the fifth button matters here, not how often its
    // caption is drawn.
    EXPECT_GE(es, 1);
    EXPECT_EQ(fs, 0);
}

struct SizeCase {
    const char* text;
    const char* title;
    const char* format;
    const char* buttons;
    const char* window;   // the background box after Move(x1,y1)
    const char* move;
};

TEST_F(MsgBoxTest, BoxSizes)
{
    // The widest part plus 8 gives the width. The title has 41 characters, so 410 + 8 = 418; "a
    // longer line" is 130 + 4 + 8 = 142; the two buttons are 2 x (44 + 4) + 8 = 104. A part that
    // is missing adds no height: without its title the "hi" box is 46 high instead of 61, and
    // buttons alone need 23 + 8 = 31.
    const SizeCase cases[] = {
        {"a title wider than everything", "A title that is wider than the rest of it", "hi", "OK", "Box(1,529,130)", "Move(111,69)"},
        {"no title: no title bar in the height", nullptr, "hi", "OK", "Box(1,338,123)", "Move(302,77)"},
        {"text only", nullptr, "a longer line|b", nullptr, "Box(1,391,119)", "Move(249,81)"},
        {"buttons only", nullptr, nullptr, "&One|&Two", "Box(1,372,115)", "Move(268,84)"},
    };
    for (const SizeCase& c : cases) {
        Script({KEY_ESC});
        MessageBox(c.title, c.format, nullptr, c.buttons);
        EXPECT_TRUE(rec.InOrder({c.move, c.window})) << c.text << ": " << rec.Joined();
    }
}

TEST_F(MsgBoxTest, TheFormatTakesTheFurtherArguments)
{
    Script({KEY_ESC});
    // The format is filled in before the text is split, and the bar in it then separates the two
    // lines.
    MessageBox("Sorry", "Cannot write %s|error %d", nullptr, "  OK  ", "c:\\_dat\\note.env", 5);
    bool first = false, second = false;
    for (const std::string& call : rec.Calls()) {
        first = first || call.find(",\"Cannot write c:\\_dat\\note.env\")") != std::string::npos;
        second = second || call.find(",\"error 5\")") != std::string::npos;
    }
    EXPECT_TRUE(first && second) << rec.Joined();
}

// A formatted text longer than the 1024-byte buffer is cut, never written past its end.
TEST_F(MsgBoxTest, ALongTextIsCut)
{
    std::string pieces;
    // 3000 characters, well past the buffer. The bars arrive through the argument and still split
    // the text, so 10 lines are shown, the most a box takes.
    for (int i = 0; i < 1000; ++i)
        pieces += "ab|";
    Script({KEY_ESC});
    EXPECT_EQ(MessageBox("T", "%s", nullptr, "OK", pieces.c_str()), -2);
    int shown = 0;
    for (const std::string& call : rec.Calls())
        shown += call.find(",\"ab\")") != std::string::npos;
    EXPECT_EQ(shown, 10);
}

// The whole screen, bar strip included, is put back byte for byte.
TEST_F(MsgBoxTest, TheScreenIsRestoredByteForByte)
{
    // Labels wider than their 57-pixel boxes, F1's starting left of the strip, are cut at their
    // boxes: none of them leaves a mark once the box has closed.
    const char* buttonSets[] = {kYesNo, "&OK", nullptr, "&Copy [F1:Clipboard]", "&Go [F1:TooLongLabel]|&All [F10:Everything]"};
    for (const char* buttons : buttonSets) {
        uint8_t* bits = TheMachine().Screen().MutableBits();
        // The seed restarts for each set of buttons, so the same irregular picture lies under
        // every box and a misplaced byte would stand out.
        uint32_t seed = 99;
        for (int i = 0; i < Framebuffer::kStride * Framebuffer::kHeight; ++i) {
            seed = seed * 1103515245u + 12345u;
            bits[i] = static_cast<uint8_t>(seed >> 16);
        }
        const std::vector<uint8_t> before(bits, bits + Framebuffer::kStride * Framebuffer::kHeight);
        Script({KEY_ESC});
        MessageBox("Save settings ?", " ", nullptr, buttons);
        const std::vector<uint8_t> after(bits, bits + Framebuffer::kStride * Framebuffer::kHeight);
        // Compared as a bool, so a failure names the buttons instead of printing the bytes of both
        // screens.
        EXPECT_EQ(after == before, true) << (buttons ? buttons : "no buttons");
        // While the box was up the strip showed the bar, when there was one.
        ASSERT_FALSE(script.shots.empty());
        // Row 190 is where the strip starts; it is 10 rows of 80 bytes, and the first picture
        // shows it while the box is still open.
        const bool barShown = std::memcmp(script.shots[0].data() + 190 * 80, before.data() + 190 * 80, 10 * 80) != 0;
        // Only a bracket in the button text brings up the bar, and null buttons are tested first
        // because strchr needs a string.
        EXPECT_EQ(barShown, buttons && std::strchr(buttons, '[')) << (buttons ? buttons : "no buttons");
    }
}

// Every block the box takes is given back: the text, the button copy, the labels and the strip.
TEST_F(MsgBoxTest, EveryAllocationIsFreed)
{
    TheMachine().SetGraphics(nullptr);   // the recorder's log would count as well
    auto run = [] {
        char value[64];
        // Chosen to use each kind of block at once: a field, a default mark, two labels for the
        // same key and a binding without a label.
        return MessageBox("Leak", "line|&Label|%s", value, "!Go [F5: &Run ]|B [F5:Bee]|C [F2]", "val");
    };
    // Keys go straight into the queue: the script's pictures would count as well.
    TheMachine().Keys().Push(KEY_ESC);
    // A first run that is not measured, so that memory taken once and kept for later boxes is not
    // mistaken for a leak.
    run();
    TheMachine().Keys().Push(KEY_ESC);
    // Bytes in use according to the C library's allocator. The key is pushed before this reading,
    // so anything the queue takes for it is not counted against the box.
    const size_t before = mallinfo2().uordblks;
    run();
    const size_t after = mallinfo2().uordblks;
    EXPECT_EQ(after, before);
}

struct SplitCase {
    const char* text;
    const char* input;   // null for a null text
    int16_t max;
    std::vector<std::string> want;
};

TEST(SplitBar, Pieces)
{
    // Empty text gives no piece at all, whereas a bar always has a piece on both sides, even an
    // empty one: "a|" gives two.
    const SplitCase cases[] = {
        {"three pieces", "a|b|c", 5, {"a", "b", "c"}},
        {"one piece", "abc", 5, {"abc"}},
        {"empty text", "", 5, {}},
        {"null text", nullptr, 5, {}},
        {"a trailing bar gives an empty piece", "a|", 5, {"a", ""}},
        {"empty pieces count", "|", 5, {"", ""}},
        {"pieces past the max are dropped", "a|b|c|d", 2, {"a", "b"}},
    };
    for (const SplitCase& c : cases) {
        char buffer[32] = {};
        char* text = nullptr;
        if (c.input) {
            // SplitBar writes into its text, so the literal is copied first; a new input has to
            // fit the 32 bytes with its terminator.
            std::strcpy(buffer, c.input);
            text = buffer;
        }
        char* pieces[8] = {};
        const int16_t n = SplitBar(pieces, text, c.max);
        std::vector<std::string> got(pieces, pieces + n);
        EXPECT_EQ(got, c.want) << c.text;
    }
}

TEST(SplitBar, CutsAtEveryBarEvenPastTheMax)
{
    char text[] = "a|b|c|d";
    char* pieces[2];
    EXPECT_EQ(SplitBar(pieces, text, 2), 2);
    // Only two pointers are stored, which is all the array holds, yet the bars after b and c are
    // zeroed too. The 8 bytes compared include the final terminator.
    EXPECT_EQ(std::memcmp(text, "a\0b\0c\0d", 8), 0);
}

}  // namespace

// The screen's text: strings as the graphics service draws them, dropped where later drawing
// covers them, in reading order, and the focused place as the toolkit shows it.
#include <string>
#include <vector>

#include "framebuffer_test_util.h"

namespace {

// The 10 x 11 font, as the dialogs use it.
constexpr uint16_t kFont = 0x0A0B;

// The cases' drawing functions draw through these, so they are public.
class ScreenTextTest : public FramebufferTest {
public:
    using FramebufferTest::fb;
    // The mode is set first because a mode set clears the kept text. The tables set the mode again
    // for each row but not the font or KeepText, so they rely on both lasting through it.
    void SetUp() override
    {
        FramebufferTest::SetUp();
        fb.KeepText(true);
        fb.FontSelect(fb.FontLookup(kFont));
    }
    // Draws in whatever colour is current, which Fill leaves at 1, and puts rule 0 back so that
    // the next drawing is not done under this string's rule. The rows pass 3 to invert what lies
    // beneath and 8 for the text of a field.
    void Say(int x, int y, const char* text, uint8_t rule = 0)
    {
        fb.Rule(rule);
        fb.Text(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
        fb.Rule(0);
    }
    // Both corners belong to the box. With the defaults it erases; with colour 1 and rule 3 it
    // inverts, which is how the rows draw a selection or a cursor. Colour 1 and rule 0 are left
    // set for whatever is drawn next.
    void Fill(int x1, int y1, int x2, int y2, uint8_t colour = 0, uint8_t rule = 0)
    {
        fb.Color(colour);
        fb.Rule(rule);
        fb.Move(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
        fb.Box(1, static_cast<int16_t>(x2), static_cast<int16_t>(y2));
        fb.Color(1);
        fb.Rule(0);
    }
    void Frame(int x1, int y1, int x2, int y2)
    {
        fb.Move(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
        fb.Box(0, static_cast<int16_t>(x2), static_cast<int16_t>(y2));
    }
    // A button as the toolkit draws one: its frame (three outlines nested all round for the
    // default button), its face (filled when focused) and its caption inverting the face.
    void Button(int x, int y, const char* text, bool isDefault, bool focused)
    {
        // For a button at (400, 30) the default's outlines are (400, 30)-(480, 50), (401,
        // 31)-(479, 49) and (402, 32)-(478, 48). An ordinary button keeps the corner (400, 30) for
        // all three and only pulls in the right and bottom edges, so its outlines are not nested
        // all round. That difference is what marks the default button.
        const int r = x + 80, b = y + 20;
        for (int i = 0; i < 3; ++i)
            Frame(x + (isDefault ? i : 0), y + (isDefault ? i : 0), r - i, b - i);
        Fill(x + 4, y + 4, r - 4, b - 4, focused ? 1 : 0);
        Say(x + 10, y + 4, text, 3);
    }
    // Each line is closed with a bar, so an empty screen gives an empty string and the break
    // between two lines can be seen in the result.
    std::string Lines() const
    {
        std::string all;
        for (const std::string& line : fb.TextShadow().Lines())
            all += line + "|";
        return all;
    }
    std::string Focus() const { return fb.TextShadow().Focus(); }
};

TEST_F(ScreenTextTest, LaterDrawingDropsWhatItCovers)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and reach the screen through
        // the fixture passed to them.
        void (*draw)(ScreenTextTest&);
        const char* lines;
    };
    const Case cases[] = {
        {"strings are read by line, then left to right",
         [](ScreenTextTest& t) {
             t.Say(150, 40, "60");
             t.Say(20, 40, "Page Length");
             t.Say(20, 20, "Envtune");
         },
         "Envtune|Page Length 60|"},
        {"a box over some cells keeps the cells either side",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "Bottom Margin");
             // Cells are 10 pixels wide from x = 20, so cells 4 to 6 span 60 to 89 and hold "om"
             // and the blank. The gap they leave is read as one space.
             t.Fill(60, 30, 89, 60);   // over cells 4 to 6
         },
         "Bott Margin|"},
        {"a box that only comes near leaves the string",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "Envtune");
             // The string takes rows 40 to 50, so a box from row 51 on just misses it.
             t.Fill(20, 51, 200, 60);
         },
         "Envtune|"},
        {"a string drawn over another replaces it where they meet",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "c:\\_dat\\notes.ndb");
             // Eight characters, blanks included, replace "c:\_dat\" and leave "notes.ndb" from
             // cell 8 on. The run of blanks between them is read as one space.
             t.Say(20, 40, "a:\\x    ");
         },
         "a:\\x notes.ndb|"},
        {"inverting over a string keeps it",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "60");
             t.Fill(20, 40, 40, 50, 1, 3);
         },
         "60|"},
        {"a mode set clears everything",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "60");
             t.fb.SetMode(0x06);
         },
         ""},
        {"text outside the clip rectangle is not on the screen",
         [](ScreenTextTest& t) {
             t.fb.SetClip(0, 0, 69, 199);
             t.Say(20, 40, "Cancel");   // cells at 20..79: the fifth starts past the clip
             t.fb.SetClip(0, 0, 639, 199);
         },
         "Cance|"},
        {"a scroll moves the strings inside it and drops those it pushes out",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "one");
             t.Say(20, 52, "two");
             t.fb.Move(0, 40);
             // "two" moves from rows 52 to 62 up to rows 40 to 50. "one" would land on rows 28 to
             // 38, above the scrolled area, and is dropped.
             t.fb.Scroll(2, 12, 0, 200, 63);   // up by a line
         },
         "two|"},
        {"a window's saved background brings its strings back",
         [](ScreenTextTest& t) {
             // Columns 0 to 200 are 201 pixels, or 26 bytes a row, and rows 30 to 130 are 101
             // rows; 8 more bytes go with them.
             static uint8_t image[8 + 26 * 101];
             t.Say(20, 40, "Top Margin");
             t.fb.SaveImage(0, 30, 200, 130, image);
             t.Fill(0, 30, 200, 130);
             t.Say(30, 60, "Save settings ?");
             t.fb.PutImage(0, 0, 30, image);
         },
         "Top Margin|"},
        {"a string the saved rectangle's edge runs through comes back whole",
         [](ScreenTextTest& t) {
             static uint8_t image[8 + 26 * 101];
             t.Say(20, 25, "Envtune");   // rows 25 to 35
             t.fb.SaveImage(0, 30, 200, 130, image);
             t.Fill(0, 30, 200, 130);
             // The image holds pixels from row 30 on only, yet the string returns with its full
             // text because the image goes back to the place it was taken from.
             t.fb.PutImage(0, 0, 30, image);
         },
         "Envtune|"},
        {"an image put elsewhere brings only the strings wholly inside it",
         [](ScreenTextTest& t) {
             static uint8_t image[8 + 26 * 101];
             t.Say(20, 25, "Envtune");
             t.Say(20, 60, "Top Margin");
             t.fb.SaveImage(0, 30, 200, 130, image);
             // Moved 300 pixels right, "Top Margin" gains a copy at x = 320 on the same line.
             // "Envtune" starts above the saved rectangle, so it gets no copy, and its original
             // stays.
             t.fb.PutImage(0, 300, 30, image);
         },
         "Envtune|Top Margin Top Margin|"},
        {"another image put there covers the strings",
         [](ScreenTextTest& t) {
             static uint8_t image[8 + 26 * 101];
             t.fb.SaveImage(0, 30, 200, 130, image);
             t.Say(20, 40, "Top Margin");
             // The image was saved before the string was drawn, so it brings no text and covers
             // what is there.
             t.fb.PutImage(0, 0, 30, image);
         },
         ""},
    };
    for (const Case& c : cases) {
        fb.SetMode(0x06);
        c.draw(*this);
        EXPECT_EQ(Lines(), c.lines) << c.what;
    }
}

TEST_F(ScreenTextTest, TheFocusIsWhereTheToolkitShowsIt)
{
    struct Case {
        const char* what;
        void (*draw)(ScreenTextTest&);
        const char* focus;
    };
    const Case cases[] = {
        {"a field's selected text with its label",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "Page Length");
             t.Say(150, 40, "60", 8);
             // The inverted box lies over the two cells of "60", and the text to its left on the
             // line is read out as the label.
             t.Fill(150, 40, 170, 50, 1, 3);
         },
         "Page Length 60"},
        {"a cursor just past the field's text",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "Top Margin");
             t.Say(150, 40, "3", 8);
             // "3" fills 150 to 159, so this one-cell cursor stands directly after it.
             t.Fill(160, 40, 169, 50, 1, 3);
         },
         "Top Margin 3"},
        {"a cursor in an empty field names its label",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "Termination String");
             t.Fill(220, 40, 229, 50, 1, 3);
         },
         "Termination String"},
        {"a cursor inverted back is gone, and the default button is left",
         [](ScreenTextTest& t) {
             t.Button(400, 30, "OK", true, false);
             t.Say(20, 40, "Top Margin");
             t.Say(150, 40, "3", 8);
             t.Fill(160, 40, 169, 50, 1, 3);
             // Inverting the same cell twice restores it, so no cursor remains and the nested
             // frame decides.
             t.Fill(160, 40, 169, 50, 1, 3);
         },
         "OK"},
        {"a field drawn again without its selection has lost the focus",
         [](ScreenTextTest& t) {
             t.Say(20, 40, "Page Length");
             t.Say(150, 40, "60", 8);
             t.Fill(150, 40, 170, 50, 1, 3);
             // Drawing the field's text afresh removes the inversion, and the filled button drawn
             // next is the only focus left.
             t.Say(150, 40, "60", 8);
             t.Button(400, 30, "Cancel", false, true);
         },
         "Cancel"},
        {"a focused button before the default one",
         [](ScreenTextTest& t) {
             t.Button(400, 30, "Yes", false, true);
             t.Button(400, 60, "No", true, false);
         },
         "Yes"},
        {"a title drawn light on its bar is no button",
         [](ScreenTextTest& t) {
             // A window has the default button's three nested outlines, and its title bar
             // resembles a focused face with an inverted caption. Neither may count as a button.
             for (int k = 2; k >= 0; --k)
                 t.Frame(100 + k, 20 + k, 500 - k, 150 - k);
             t.Fill(100, 20, 500, 32, 1);
             t.Say(250, 21, "Envtune", 3);
         },
         ""},
        {"a focused list's selected row, light on its bar from its corner on",
         [](ScreenTextTest& t) {
             t.Fill(50, 60, 200, 70, 1);
             // The text starts at the bar's own corner, whereas the window title above starts 150
             // pixels into its bar. The second row lies on colour 0 and so is not selected.
             t.Say(50, 60, "NOTES.NDB", 3);
             t.Fill(50, 71, 200, 81, 0);
             t.Say(50, 71, "OTHER.NDB", 3);
         },
         "NOTES.NDB"},
        {"a button that is not the default has no nested frame",
         [](ScreenTextTest& t) { t.Button(400, 30, "Browse", false, false); },
         ""},
    };
    for (const Case& c : cases) {
        fb.SetMode(0x06);
        c.draw(*this);
        EXPECT_EQ(Focus(), c.focus) << c.what;
    }
}

}  // namespace

namespace {

// A reader hears what a box left of a string as nothing, and can ask for what came after a
// moment: a question drawn over a dialog is the question alone.
TEST_F(ScreenTextTest, FragmentsAndWhatCameLater)
{
    Say(20, 40, "Bottom Margin");
    Say(20, 80, "Top Margin");
    // A mark in the drawing order, taken before the box, so that later queries can leave out the
    // two strings already there.
    const uint64_t before = fb.TextShadow().Drawn();
    Fill(60, 30, 300, 60);
    Say(70, 40, "Save settings ?");
    auto joined = [](const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines)
            all += line + "|";
        return all;
    };
    EXPECT_EQ(joined(fb.TextShadow().Lines()), "Bott Save settings ?|Top Margin|");
    // The second argument leaves out fragments: "Bott", which the box cut off, goes, while the
    // untouched "Top Margin" stays.
    EXPECT_EQ(joined(fb.TextShadow().Lines(0, false)), "Save settings ?|Top Margin|");
    EXPECT_EQ(joined(fb.TextShadow().Lines(before, false)), "Save settings ?|");
    // What is said in the box, not what was drawn elsewhere meanwhile (the key labels).
    Say(20, 180, "Yes No Cancel OK");
    const ScreenRect box = fb.TextShadow().BoxSince(before);
    EXPECT_EQ(box.x1, 60);
    EXPECT_EQ(box.y2, 60);
    // The key labels at row 180 were also drawn after the mark; limiting the query to the box is
    // what keeps them out.
    EXPECT_EQ(joined(fb.TextShadow().Lines(before, false, box)), "Save settings ?|");
    // With nothing drawn since the mark the rectangle is empty, which shows as x1 greater than x2.
    EXPECT_GT(fb.TextShadow().BoxSince(fb.TextShadow().Drawn() + 1).x1, fb.TextShadow().BoxSince(fb.TextShadow().Drawn() + 1).x2);
    // A string written over part of another leaves what shows of it, as a field's shorter text.
    Say(20, 120, "c:\\_dat\\notes.ndb");
    Say(20, 120, "a:\\x    ");
    // What is left of an overwritten string is not treated as a fragment, unlike what a box
    // leaves. Lines come by position, so row 120 is read before row 180 although it was drawn
    // later.
    EXPECT_EQ(joined(fb.TextShadow().Lines(before, false)), "Save settings ?|a:\\x notes.ndb|Yes No Cancel OK|");
}

// The text is kept only for a front end that reads it, so the picture alone costs nothing.
TEST(ScreenTextKept, OnlyOnceAskedFor)
{
    Framebuffer fb;
    fb.SetMode(0x06);
    fb.Text(20, 40, "Envtune");
    // Drawing alone records nothing; the string is kept only when it is drawn after KeepText.
    EXPECT_TRUE(fb.TextShadow().Strings().empty());
    fb.KeepText(true);
    fb.Text(20, 40, "Envtune");
    EXPECT_EQ(fb.TextShadow().Lines(), std::vector<std::string>{"Envtune"});
}

}  // namespace

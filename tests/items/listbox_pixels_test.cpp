// The list box on the real framebuffer: how the selected row looks with and without the
// focus, and partial redraws that end on the same pixels as a full drawing.
#include <cstring>
#include <functional>

#include "gfx/display.h"
#include "listbox_fixture.h"

namespace {

// Runs the fixture's dialog without the recorder, so that a test can draw through the list box and
// then count pixels in the framebuffer.
class ListBoxPixels : public ListBoxTest {
public:
    void SetUp() override
    {
        ListBoxTest::SetUp();
        // The base SetUp has just installed the recorder, so this has to come after it; from here
        // on the drawing calls reach the framebuffer that Screen() reads.
        TheMachine().SetGraphics(nullptr);
        ResetDisplayState();
        ASSERT_NE(GraphicsInit(1), 0);
    }

    const Framebuffer& Screen() { return machine->Screen(); }
    int Pixel(int x, int y) { return Screen().Pixel(x, y); }
    // Set pixels in a rectangle, inclusive corners.
    int Ones(int x1, int y1, int x2, int y2)
    {
        // Adds up the pixel values themselves, so the sum is a count only as long as Pixel() gives
        // 0 or 1.
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                n += Pixel(x, y);
        return n;
    }
    // 110 + 200 - 2 = 308; column 309 belongs to the frame.
    static constexpr int kRight = kX + kW - 2;   // the rows' last column
};

TEST_F(ListBoxPixels, AFocusedListFillsTheSelectedRowAndInvertsItsText)
{
    Make();
    for (const char* name : {"apple", "Banana"})
        Insert(LB_APPEND, name);
    Show();
    const int y0 = RowTop(0), y1 = RowTop(1);
    // Row 0, selected: solid beyond its text, the text's cells holding background pixels.
    EXPECT_EQ(Ones(200, y0, kRight, y0 + kH - 1), (kRight - 199) * kH);
    // The first insert selected entry 0, so this text is inverted. Its 50 columns must count more
    // than 0 and less than 550: either limit would mean that no text can be seen.
    const int textOnes = Ones(kX + 1, y0, kX + 50, y0 + kH - 1);
    EXPECT_GT(textOnes, 0);
    EXPECT_LT(textOnes, 50 * kH);
    // Row 1: background with foreground text.
    EXPECT_EQ(Ones(200, y1, kRight, y1 + kH - 1), 0);
    EXPECT_GT(Ones(kX + 1, y1, kX + 60, y1 + kH - 1), 0);
    // The rows' fill stays inside the frame, which stays solid.
    EXPECT_EQ(Pixel(kX, y0 + 5), 1);
    EXPECT_EQ(Pixel(kX + kW - 1, y0 + 5), 1);
    EXPECT_EQ(Ones(kX, 138, kX + kW - 1, 138), kW) << "the frame's bottom edge";
}

TEST_F(ListBoxPixels, AnUnfocusedListFramesTheSelectedRowDotted)
{
    // The button has the focus here, while entry 0 is still selected by the first insert.
    Make(114, false);
    for (const char* name : {"apple", "Banana"})
        Insert(LB_APPEND, name);
    Show();
    const int y0 = RowTop(0), y1 = RowTop(1);
    // The dotted outline: every other pixel of its top and bottom edges.
    for (int y : {y0, y0 + kH - 1}) {
        // Compares the 100 pairs from 200/201 to 299/300. A count of 100 means strict alternation,
        // whichever pixel the pattern starts with.
        int changes = 0;
        for (int x = 200; x < 300; ++x)
            changes += Pixel(x, y) != Pixel(x + 1, y);
        EXPECT_EQ(changes, 100) << "edge at y " << y;
    }
    // One pixel is left out at the top, bottom and right, where the outline itself runs.
    EXPECT_EQ(Ones(200, y0 + 1, kRight - 1, y0 + kH - 2), 0) << "inside the frame: background";
    EXPECT_GT(Ones(kX + 2, y0 + 1, kX + 50, y0 + kH - 2), 0) << "normal text";
    EXPECT_EQ(Ones(200, y1, kRight, y1 + kH - 1), 0) << "no frame on other rows";
    EXPECT_EQ(Ones(kX, 138, kX + kW - 1, 138), kW) << "the list's own frame stays solid";
}

// Each partial redraw must leave the rows exactly as a full drawing of the same list would.
TEST_F(ListBoxPixels, PartialRedrawsMatchAFullDrawing)
{
    struct Case {
        const char* text;
        std::function<void(ListBoxPixels*)> act;
    };
    // With nine rows, selecting entry 19 of 20 puts entry 11 in row 0, which gives a scrolled
    // view; selecting entry 8 uses the last row while entry 0 is still at the top.
    const Case cases[] = {
        {"Down", [](ListBoxPixels* t) { t->Key(KEY_DOWN); }},
        {"Down past the last row", [](ListBoxPixels* t) { ListSelect(&t->dlg, 0, 8); t->Key(KEY_DOWN); }},
        {"Up past the first row", [](ListBoxPixels* t) { ListSelect(&t->dlg, 0, 19); ListSelect(&t->dlg, 0, 11); t->Key(KEY_UP); }},
        {"Up", [](ListBoxPixels* t) { ListSelect(&t->dlg, 0, 5); t->Key(KEY_UP); }},
        {"insert in view", [](ListBoxPixels* t) { t->Insert(3, "new"); }},
        {"insert pushing the selection", [](ListBoxPixels* t) { ListSelect(&t->dlg, 0, 8); t->Insert(4, "new"); }},
        {"insert at the first row", [](ListBoxPixels* t) { ListSelect(&t->dlg, 0, 12); t->Insert(4, "new"); }},
        {"delete in view", [](ListBoxPixels* t) { ListDelete(&t->dlg, 0, 2); }},
        {"delete the selection", [](ListBoxPixels* t) { ListSelect(&t->dlg, 0, 4); ListDelete(&t->dlg, 0, 4); }},
        {"delete the selected last entry", [](ListBoxPixels* t) { ListSelect(&t->dlg, 0, 19); ListDelete(&t->dlg, 0, 19); }},
        {"delete just above the view", [](ListBoxPixels* t) { ListSelect(&t->dlg, 0, 19); ListDelete(&t->dlg, 0, 10); }},
        {"delete the last entry in row 0", [](ListBoxPixels* t) {
             ListSelect(&t->dlg, 0, 19);
             // The eight deletes remove what were entries 12 to 19. The selection goes down with
             // them from 19 to 11, so the delete after the loop hits the selected last entry.
             for (int i = 0; i < 8; ++i)
                 ListDelete(&t->dlg, 0, 12);
             ListDelete(&t->dlg, 0, 11);
         }},
        {"replace", [](ListBoxPixels* t) { ListReplace(&t->dlg, 0, 1, "other"); }},
        {"focus lost and back", [](ListBoxPixels* t) {
             IhListBox(IM_KILLFOCUS, 0, 0, &t->dlg, &t->items[0]);
             // A list without the focus ignores Down, so only the look of the selected row changes
             // and changes back.
             t->Key(KEY_DOWN);
             IhListBox(IM_SETFOCUS, 0, 0, &t->dlg, &t->items[0]);
         }},
        {"unfocused delete", [](ListBoxPixels* t) {
             IhListBox(IM_KILLFOCUS, 0, 0, &t->dlg, &t->items[0]);
             ListSelect(&t->dlg, 0, 4);
             ListDelete(&t->dlg, 0, 3);
         }},
    };
    static uint8_t partial[Framebuffer::kStride * Framebuffer::kHeight];
    for (const Case& c : cases) {
        Remake();
        // The window has to be in place before the change, because without one the change would
        // draw nothing and leave only the full plan.
        Show();
        Fill(20);
        c.act(this);
        // Keeps what the partial redraw left, since the Draw() below paints over the same
        // framebuffer.
        std::memcpy(partial, Screen().Bits(), sizeof partial);
        ASSERT_EQ(Draw(), 1) << c.text;
        bool same = true;
        int firstY = -1;
        // Stops at the first line that differs, so firstY names the topmost one.
        for (int y = 0; y < Framebuffer::kHeight && same; ++y) {
            if (std::memcmp(partial + y * Framebuffer::kStride, Screen().Bits() + y * Framebuffer::kStride,
                            Framebuffer::kStride) != 0) {
                same = false;
                firstY = y;
            }
        }
        EXPECT_TRUE(same) << c.text << ": first differing line " << firstY;
    }
}

}  // namespace

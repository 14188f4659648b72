// Text and fonts of the graphics service.
#include <string>

#include "machine/screen/fonts.h"
#include "framebuffer_test_util.h"

namespace {

// The tests below draw a string with a chosen font, rule and colour, then read the pixels back and
// compare them with the font's own glyph data. Expected pixels are thus never written out by hand.
class TextTest : public FramebufferTest {
protected:
    int GlyphBit(const FontFace& face, uint8_t ch, int col, int row) const
    {
        // The leftmost column is bit 15 of a row, whatever the width: column 0 is read with a
        // shift of 15, column 9 of the 10-wide font with a shift of 6.
        return (face.Glyph(ch)[row] >> (15 - col)) & 1;
    }
    // Compares the cell at (x, y) with the glyph, each pixel mapped through want(bit).
    ::testing::AssertionResult CellIs(const FontFace& face, uint8_t ch, int x, int y, int (*want)(int)) const
    {
        for (int row = 0; row < face.height; ++row)
            for (int col = 0; col < face.width; ++col)
                if (fb.Pixel(x + col, y + row) != want(GlyphBit(face, ch, col, row)))
                    return ::testing::AssertionFailure() << "pixel " << col << "," << row << " of the cell";
        return ::testing::AssertionSuccess();
    }
};

// Each maps a glyph's bit to the pixel expected in its place, in the plain function form that
// CellIs takes.
int Same(int bit) { return bit; }
int Inverse(int bit) { return !bit; }
int Set(int) { return 1; }
int Clear(int) { return 0; }

TEST_F(TextTest, RulesOnClearAndSetBackgrounds)
{
    struct Case {
        const char* text;
        uint8_t rule, colour;
        int background;
        int (*want)(int);
    };
    // Rule 0 touches the glyph's 1-bits only, rule 3 inverts under them, and rule 8 writes the
    // whole cell. So rule 0 in colour 0 on a set background clears the 1-bits and leaves the
    // 0-bits at 1, which is Inverse.
    const Case cases[] = {
        {"rule 0 paints the glyph", 0, 1, 0, Same},
        {"rule 0 leaves the glyph's 0-bits", 0, 1, 1, Set},
        {"rule 0 in colour 0 clears the glyph", 0, 0, 1, Inverse},
        {"rule 0 in colour 0 on clear", 0, 0, 0, Clear},
        {"rule 3 on clear", 3, 1, 0, Same},
        {"rule 3 inverts under the glyph", 3, 1, 1, Inverse},
        {"rule 8 paints the cell", 8, 1, 1, Same},
        {"rule 8 on clear", 8, 1, 0, Same},
        {"rule 8 in colour 0", 8, 0, 0, Inverse},
        {"rule 8 in colour 0 on set", 8, 0, 1, Inverse},
    };
    const FontFace* faces[] = {FindFont(0x0808), FindFont(0x0A0B)};
    for (const FontFace* face : faces) {
        // At 13 a row starts 5 bits into byte 1 and runs on into byte 2, so the glyph has to be
        // shifted and split.
        for (int x : {16, 13}) {   // byte-aligned and not
            for (const Case& c : cases) {
                fb.SetMode(0x06);
                // SolidBox leaves colour 1 and rule 0 behind, so the case's own colour and rule
                // must be set after it.
                if (c.background)
                    SolidBox(0, 0, 639, 40);
                fb.FontSelect(fb.FontLookup(face->code));
                fb.Color(c.colour);
                fb.Rule(c.rule);
                fb.Text(static_cast<int16_t>(x), 9, "A");
                EXPECT_TRUE(CellIs(*face, 'A', x, 9, c.want)) << c.text << ", font " << face->width << " at x " << x;
                // On a set background the 8 x 8 font must leave 26240 - 64 = 26176 set pixels
                // outside its cell, on a clear one none.
                int outside = CountSet(0, 0, 639, 40) - CountSet(x, 9, x + face->width - 1, 9 + face->height - 1);
                int cells = face->width * face->height;
                EXPECT_EQ(outside, c.background ? 640 * 41 - cells : 0) << c.text << ": nothing outside the cell";
            }
        }
    }
}

TEST_F(TextTest, CharactersAdvanceByTheCellWidth)
{
    for (uint16_t code : {0x0808, 0x0A0B}) {
        const FontFace& face = *FindFont(code);
        fb.SetMode(0x06);
        fb.FontSelect(fb.FontLookup(code));
        fb.Rule(8);
        // The escape \xC4 ends at H because H is no hex digit; a letter from A to F there would
        // become part of it.
        fb.Text(3, 20, "\xDB\xC4Hi");
        EXPECT_TRUE(CellIs(face, 0xDB, 3, 20, Same)) << face.width;
        EXPECT_TRUE(CellIs(face, 0xC4, 3 + face.width, 20, Same)) << face.width;
        EXPECT_TRUE(CellIs(face, 'i', 3 + 3 * face.width, 20, Same)) << face.width;
    }
}

TEST_F(TextTest, TextClipsAtTheScreenEdges)
{
    fb.FontSelect(fb.FontLookup(0x0808));
    fb.Rule(8);
    fb.Color(0);   // spaces become solid cells
    // The two cells span columns -4 to 11 and rows -3 to 4, which leaves 12 x 5 pixels on the
    // screen.
    fb.Text(-4, -3, "  ");
    // Only 4 x 4 pixels of the first cell fit; the second starts at 644, wholly outside. The count
    // over the full screen shows that nothing wrapped to another row.
    fb.Text(636, 196, "  ");
    EXPECT_EQ(CountSet(0, 0, 11, 4), 12 * 5);
    EXPECT_EQ(CountSet(636, 196, 639, 199), 16);
    EXPECT_EQ(CountSet(0, 0, 639, 199), 12 * 5 + 16);
}

TEST_F(TextTest, FontLookupAndSelect)
{
    struct Case {
        const char* text;
        uint16_t font;
        bool known;
    };
    const Case cases[] = {{"10 x 11", 0x0A0B, true}, {"8 x 8", 0x0808, true}, {"unknown", 0x0810, false}, {"zero", 0, false}};
    for (const Case& c : cases) {
        uint32_t address = fb.FontLookup(c.font);
        // A known font's address has 8 in its low word; for an unknown one it is enough that the
        // low word differs.
        EXPECT_EQ((address & 0xFFFF) == 8, c.known) << c.text;
    }
    // Selecting an unknown font keeps the current one: the second glyph still lands 8 further.
    fb.FontSelect(fb.FontLookup(0x0808));
    fb.FontSelect(fb.FontLookup(0x0810));
    // The low word alone does not make an address valid: this one ends in 8 but belongs to no
    // font, and must be ignored too.
    fb.FontSelect(0x12340008);
    fb.Rule(8);
    fb.Color(0);
    fb.Text(0, 0, "  ");
    EXPECT_EQ(CountSet(0, 0, 639, 199), 16 * 8);
}

}  // namespace

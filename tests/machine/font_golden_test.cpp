// Every glyph of both fonts on one screen, against a reviewed golden picture.
#include <string>

#include "machine/screen/framebuffer.h"
#include "support/golden.h"

namespace {

// Draws the characters 1 to 255 of each font as a 32-column table, then box-drawing samples and
// three lines of sample text, and compares the finished screen with one golden picture. The two
// helpers choose their font themselves, but colour and rule stay as the test last set them in the
// framebuffer, so the order of calls shapes the picture.
void DrawGlyphs(Framebuffer& fb, uint16_t font, int top, int stepX, int stepY)
{
    fb.FontSelect(fb.FontLookup(font));
    for (int ch = 0; ch < 256; ++ch) {
        char text[2] = {static_cast<char>(ch), 0};
        if (ch == 0)
            continue;   // the terminator; its glyph is blank anyway
        // 'A' is 65, so column 1 and row 2: with steps of 12 and 13 from top 4 it lands at (16,
        // 30).
        fb.Text(static_cast<int16_t>(4 + (ch % 32) * stepX), static_cast<int16_t>(top + (ch / 32) * stepY), text);
    }
}

// Box lines, shades and blocks set edge to edge: where cells meet, the lines must join.
void DrawJoins(Framebuffer& fb, uint16_t font, int x, int y, int height, int shadesX, int shadesY)
{
    const char* rows[] = {
        "\xC9\xCD\xCD\xCB\xCD\xBB \xDA\xC4\xC4\xC2\xC4\xBF \xD5\xCD\xD1\xB8 \xD6\xC4\xD2\xB7",
        "\xBA  \xBA \xBA \xB3  \xB3 \xB3 \xB3 \xB3\xB3 \xBA \xBA\xBA",
        "\xCC\xCD\xCD\xCE\xCD\xB9 \xC3\xC4\xC4\xC5\xC4\xB4 \xC6\xCD\xD8\xB5 \xC7\xC4\xD7\xB6",
        "\xC8\xCD\xCD\xCA\xCD\xBC \xC0\xC4\xC4\xC1\xC4\xD9 \xD4\xCD\xCF\xBE \xD3\xC4\xD0\xBD",
        "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xDC\xDC\xDF\xDF",
        "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xDD\xDE\xDE\xDD",
    };
    fb.FontSelect(fb.FontLookup(font));
    for (int i = 0; i < 4; ++i)
        fb.Text(static_cast<int16_t>(x), static_cast<int16_t>(y + i * height), rows[i]);
    // The last two rows count from shadesY, so the shades can stand apart from the boxes.
    for (int i = 4; i < 6; ++i)
        fb.Text(static_cast<int16_t>(x + shadesX), static_cast<int16_t>(shadesY + (i - 4) * height), rows[i]);
}

TEST(FontGolden, EveryGlyphOfBothFonts)
{
    Framebuffer fb;
    fb.SetMode(0x06);
    fb.Color(1);
    fb.Rule(0);
    // Eight rows 13 apart end above 112, where the second table starts, and 32 columns 12 wide end
    // before the samples at 400.
    DrawGlyphs(fb, 0x0A0B, 4, 12, 13);
    DrawGlyphs(fb, 0x0808, 112, 10, 10);
    DrawJoins(fb, 0x0A0B, 400, 4, 11, 0, 160);
    DrawJoins(fb, 0x0808, 400, 56, 8, 140, 160);
    fb.FontSelect(fb.FontLookup(0x0A0B));
    fb.Text(400, 100, "Envtune: Last File");
    fb.Rule(8);
    fb.Text(400, 120, "Page length  66");
    fb.FontSelect(fb.FontLookup(0x0808));
    fb.Rule(0);
    fb.Text(400, 140, "Help  Browse  Save  Cancel");
    EXPECT_TRUE(MatchesGolden(fb, "fonts"));
}

}  // namespace

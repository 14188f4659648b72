// What makes both fonts readable, checked on every glyph: each fits its cell, each printable
// code has one, parts that the eye needs apart are apart, look-alikes differ clearly, and the
// letters keep one set of lines to stand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/screen/fonts.h"

namespace {

const uint16_t kFontCodes[] = {0x0A0B, 0x0808};

struct Glyph {
    const FontFace& face;
    uint8_t ch;

    bool Ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= face.width || y >= face.height)
            return false;
        return (face.Glyph(ch)[y] >> (15 - x)) & 1;
    }
    int Top() const
    {
        for (int y = 0; y < face.height; ++y)
            if (face.Glyph(ch)[y])
                return y;
        return -1;
    }
    int Bottom() const
    {
        for (int y = face.height - 1; y >= 0; --y)
            if (face.Glyph(ch)[y])
                return y;
        return -1;
    }
};

std::string Name(const FontFace& face, uint8_t ch)
{
    char text[48];
    std::snprintf(text, sizeof text, "%dx%d glyph %02Xh '%c'", face.width, face.height, ch,
                  ch >= 0x20 && ch < 0x7F ? ch : '?');
    return text;
}

// Parts that touch, also at a corner, are one part: a diagonal stroke is one stroke.
int Parts(const Glyph& g)
{
    std::vector<int> seen(static_cast<size_t>(g.face.width * g.face.height), 0);
    int parts = 0;
    for (int y = 0; y < g.face.height; ++y) {
        for (int x = 0; x < g.face.width; ++x) {
            if (!g.Ink(x, y) || seen[static_cast<size_t>(y * g.face.width + x)])
                continue;
            ++parts;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[static_cast<size_t>(y * g.face.width + x)] = 1;
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = px + dx, ny = py + dy;
                        if (g.Ink(nx, ny) && !seen[static_cast<size_t>(ny * g.face.width + nx)]) {
                            seen[static_cast<size_t>(ny * g.face.width + nx)] = 1;
                            stack.push_back({nx, ny});
                        }
                    }
                }
            }
        }
    }
    return parts;
}

// The pixels in which two glyphs differ, laid over each other at the best of the nine places
// within a pixel of each other: a shape that is only a pixel off its twin still looks alike.
int Difference(const Glyph& a, const Glyph& b)
{
    int best = a.face.width * a.face.height;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int differ = 0;
            for (int y = -1; y <= a.face.height; ++y)
                for (int x = -1; x <= a.face.width; ++x)
                    differ += a.Ink(x, y) != b.Ink(x - dx, y - dy);
            best = std::min(best, differ);
        }
    }
    return best;
}

TEST(FontRules, EveryPrintableCodeHasAGlyphInsideItsCell)
{
    for (uint16_t code : kFontCodes) {
        const FontFace& face = *FindFont(code);
        for (int ch = 0; ch < 256; ++ch) {
            uint16_t any = 0, outside = 0;
            for (int row = 0; row < face.height; ++row) {
                any |= face.Glyph(static_cast<uint8_t>(ch))[row];
                outside |= face.Glyph(static_cast<uint8_t>(ch))[row] & static_cast<uint16_t>(0xFFFF >> face.width);
            }
            // 00h ends a text, 20h and FFh are the space and the no-break space.
            bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
            EXPECT_EQ(any == 0, blank) << Name(face, static_cast<uint8_t>(ch));
            EXPECT_EQ(outside, 0) << Name(face, static_cast<uint8_t>(ch)) << " spills out of its cell";
        }
    }
}

TEST(FontRules, SeparatePartsStayApart)
{
    struct Case {
        const char* glyphs;
        int parts;
        bool largeOnly;   // 10 x 11 only: the 8 x 8 cell has no row between an accent and its letter
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghklmnopqrstuvwxyz123456789&@#$", 1, false},
        {"0", 2, false},   // the dot that tells it from O
        {"?!ij:;=\"\xF1\xF7\xA8\xAD", 2, false},                      // ± ≈ ¿ ¡
        {"%\xF6\xF0", 3, false},                                      // ÷ ≡
        {"\x13", 4, false},                                           // ‼
        {"\x81\x84\x89\x8B\x94\x98\x8E\x99\x9A", 3, false},           // ü ä ë ï ö ÿ Ä Ö Ü
        {"\x82\x83\x85\x88\x8A\x8C\x8D\x93\x95\x96\x97\xA0\xA1\xA2\xA3\xA4\x90\xA5", 2, true},
    };
    for (uint16_t code : kFontCodes) {
        const FontFace& face = *FindFont(code);
        for (const Case& c : cases) {
            if (c.largeOnly && code != 0x0A0B)
                continue;
            for (const char* p = c.glyphs; *p; ++p) {
                Glyph g{face, static_cast<uint8_t>(*p)};
                EXPECT_EQ(Parts(g), c.parts) << Name(face, g.ch);
            }
        }
    }
}

TEST(FontRules, LookAlikesDifferClearly)
{
    // Pairs the eye confuses first; the old 10 x 11 font had 3 to 5 pixels between several.
    const char* pairs[] = {"?7", "0O", "1l", "1I", "lI", "5S", "8B", "2Z", ",.", "-_", ":;", "|l", "|I", "|1", "!i"};
    struct Font {
        uint16_t code;
        int least;
    };
    const Font fonts[] = {{0x0A0B, 5}, {0x0808, 4}};
    for (const Font& font : fonts) {
        const FontFace& face = *FindFont(font.code);
        for (const char* pair : pairs) {
            Glyph a{face, static_cast<uint8_t>(pair[0])}, b{face, static_cast<uint8_t>(pair[1])};
            EXPECT_GE(Difference(a, b), font.least) << Name(face, a.ch) << " against '" << pair[1] << "'";
        }
    }
}

TEST(FontRules, LettersShareTheirLines)
{
    struct Font {
        uint16_t code;
        int capTop, baseline, xTop, ascenderTop, descenderBottom;
    };
    const Font fonts[] = {{0x0A0B, 2, 8, 4, 1, 10}, {0x0808, 0, 6, 2, 0, 7}};
    struct Case {
        const char* glyphs;
        int Font::*top;        // null: not checked
        int Font::*bottom;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789", &Font::capTop, &Font::baseline},   // Q's tail may hang
        {"acemnorsuvwxz", &Font::xTop, &Font::baseline},
        {"bdhkl", &Font::ascenderTop, &Font::baseline},
        {"gpqy", &Font::xTop, &Font::descenderBottom},
        {"j", nullptr, &Font::descenderBottom},
    };
    for (const Font& font : fonts) {
        const FontFace& face = *FindFont(font.code);
        for (const Case& c : cases) {
            for (const char* p = c.glyphs; *p; ++p) {
                Glyph g{face, static_cast<uint8_t>(*p)};
                if (c.top) {
                    EXPECT_EQ(g.Top(), font.*c.top) << Name(face, g.ch) << ": top row";
                }
                EXPECT_EQ(g.Bottom(), font.*c.bottom) << Name(face, g.ch) << ": bottom row";
            }
        }
    }
}

// The dialog's bold look: no upright stroke of a letter or digit in the 10 x 11 font is a single
// pixel wide.
TEST(FontRules, LargeFontStrokesAreTwoPixelsWide)
{
    const FontFace& face = *FindFont(0x0A0B);
    const std::string glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (char ch : glyphs) {
        Glyph g{face, static_cast<uint8_t>(ch)};
        for (int y = 0; y < face.height; ++y)
            for (int x = 0; x < face.width; ++x)
                EXPECT_FALSE(g.Ink(x, y) && !g.Ink(x - 1, y) && !g.Ink(x + 1, y))
                    << Name(face, g.ch) << ": a single pixel at " << x << "," << y;
    }
}

TEST(FontRules, BoxLinesReachTheCellEdgesSoThatTheyJoin)
{
    for (uint16_t code : kFontCodes) {
        const FontFace& face = *FindFont(code);
        const uint16_t* horizontal = face.Glyph(0xC4);
        const uint16_t* vertical = face.Glyph(0xB3);
        uint16_t full = static_cast<uint16_t>(0xFFFF << (16 - face.width));
        int rows = 0;
        for (int row = 0; row < face.height; ++row)
            rows += horizontal[row] == full;
        EXPECT_EQ(rows, 1) << face.width;
        for (int row = 0; row < face.height; ++row)
            EXPECT_EQ(vertical[row], vertical[0]) << face.width << " row " << row;
        EXPECT_NE(vertical[0], 0) << face.width;
    }
}

}  // namespace

// The window's settings and where the picture lands in a window of any size.
#include <gtest/gtest.h>

#include <string>

#include "frontend/sdl/sdl_settings.h"

namespace {

// Checks the pure calculations behind the window, with no window opened. ParseSdlSettings turns
// three optional strings into settings or an error, FitPicture places the 640 x 200 picture in a
// window of a given size, and PaletteFor chooses the two colours. The first two run through
// tables, where a null string stands for a variable that is not set.
struct SettingCase {
    const char* text;
    const char *scale, *pixels, *palette;
    bool ok;
    int wantScale;
    bool wantTall, wantLcd;
};

TEST(SdlSettings, ValuesAreReadOrRefusedByName)
{
    // Scale accepts whole numbers from 1 to 16, with both ends and their outer neighbours 0 and 17
    // listed. In the refused rows the last three columns are fillers and are not compared.
    const SettingCase cases[] = {
        {"nothing set: scale 2, square, LCD", nullptr, nullptr, nullptr, true, 2, false, true},
        {"empty values count as unset", "", "", "", true, 2, false, true},
        {"scale 1", "1", nullptr, nullptr, true, 1, false, true},
        {"scale 16", "16", nullptr, nullptr, true, 16, false, true},
        {"tall pixels", nullptr, "tall", nullptr, true, 2, true, true},
        {"square pixels", nullptr, "square", nullptr, true, 2, false, true},
        {"plain palette", nullptr, nullptr, "plain", true, 2, false, false},
        {"lcd palette", "3", "tall", "lcd", true, 3, true, true},
        {"scale 0", "0", nullptr, nullptr, false, 0, false, false},
        {"scale 17", "17", nullptr, nullptr, false, 0, false, false},
        {"scale with junk", "2x", nullptr, nullptr, false, 0, false, false},
        {"negative scale", "-2", nullptr, nullptr, false, 0, false, false},
        {"unknown pixels", nullptr, "wide", nullptr, false, 0, false, false},
        {"palette names are exact", nullptr, nullptr, "LCD", false, 0, false, false},
    };
    for (const SettingCase& c : cases) {
        SdlSettings s;
        // 99 is neither the default nor an allowed scale, so it shows both that success overwrites
        // the field and that a refusal leaves it alone.
        s.scale = 99;
        std::string error;
        bool ok = ParseSdlSettings(c.scale, c.pixels, c.palette, &s, &error);
        ASSERT_EQ(ok, c.ok) << c.text << ": " << error;
        if (ok) {
            EXPECT_EQ(s.scale, c.wantScale) << c.text;
            EXPECT_EQ(s.tallPixels, c.wantTall) << c.text;
            EXPECT_EQ(s.lcdPalette, c.wantLcd) << c.text;
            EXPECT_TRUE(error.empty()) << c.text;
        } else {
            EXPECT_EQ(s.scale, 99) << c.text << ": a refused setting changes nothing";
            // rfind with position 0 can match at the start of the text alone, which makes it a
            // prefix test.
            EXPECT_EQ(error.rfind("ENVTUNE_", 0), 0u) << c.text << ": the message names the variable: " << error;
        }
    }
}

struct FitCase {
    const char* text;
    int w, h;
    bool tall;
    PictureRect want;
};

TEST(SdlSettings, PictureKeepsWholeScaleAndIsCentred)
{
    // The scale is the smaller of width / 640 and height / 200, rounded down, or height / 400 with
    // tall pixels. For 1919 x 600 that is min(2, 3) = 2, leaving margins of (1919 - 1280) / 2 =
    // 319 and (600 - 400) / 2 = 100. The scale never drops below 1, so a 600 x 150 window gets
    // negative offsets, (600 - 640) / 2 = -20 and (150 - 200) / 2 = -25, and the picture's edges
    // are cut off.
    const FitCase cases[] = {
        {"exact scale 2", 1280, 400, false, {0, 0, 1280, 400, 2}},
        {"exact scale 1", 640, 200, false, {0, 0, 640, 200, 1}},
        {"wider window centres across", 1500, 400, false, {110, 0, 1280, 400, 2}},
        {"taller window centres down", 1280, 1000, false, {0, 300, 1280, 400, 2}},
        {"just short of scale 3 stays 2", 1919, 600, false, {319, 100, 1280, 400, 2}},
        {"scale 3", 1920, 600, false, {0, 0, 1920, 600, 3}},
        {"height limits the scale", 2560, 500, false, {640, 50, 1280, 400, 2}},
        {"tall pixels double the rows", 1280, 800, true, {0, 0, 1280, 800, 2}},
        {"tall pixels at scale 1", 1000, 700, true, {180, 150, 640, 400, 1}},
        {"tall pixels limited by height", 1920, 900, true, {320, 50, 1280, 800, 2}},
        {"too small a window still shows scale 1, centred", 600, 150, false, {-20, -25, 640, 200, 1}},
    };
    for (const FitCase& c : cases) {
        PictureRect r = FitPicture(c.w, c.h, c.tall);
        EXPECT_EQ(r.scale, c.want.scale) << c.text;
        EXPECT_EQ(r.x, c.want.x) << c.text;
        EXPECT_EQ(r.y, c.want.y) << c.text;
        EXPECT_EQ(r.w, c.want.w) << c.text;
        EXPECT_EQ(r.h, c.want.h) << c.text;
    }
}

TEST(SdlSettings, PalettesHaveInkDarkerThanGlass)
{
    for (bool lcd : {true, false}) {
        SdlSettings s;
        s.lcdPalette = lcd;
        Palette p = PaletteFor(s);
        // Brightness is the plain sum of the three channels, from 0 to 765, and the ink must be
        // more than 200 below the glass.
        int on = p.on.r + p.on.g + p.on.b, off = p.off.r + p.off.g + p.off.b;
        EXPECT_LT(on + 200, off) << (lcd ? "lcd" : "plain") << ": the text must stand out";
    }
    SdlSettings plain;
    plain.lcdPalette = false;
    Palette p = PaletteFor(plain);
    EXPECT_EQ(p.on.r + p.on.g + p.on.b, 0) << "plain is black";
    EXPECT_EQ(p.off.r + p.off.g + p.off.b, 3 * 255) << "on white";
}

}  // namespace

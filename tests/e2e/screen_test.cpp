// The settings dialog on the screen: the reviewed picture, and the geometry that its numbers
// give, pixel by pixel.
#include <string>

#include "e2e/e2e.h"
#include "support/golden.h"

namespace {

// The screen as the program shows it before the first key.
bool StartScreen(Framebuffer* screen)
{
    Scratch s;
    std::string shot = s.Temp("start.png");
    ProcessResult r = s.Run("shot=" + shot + " Esc");
    EXPECT_EQ(r.status, 0) << r.err;
    return LoadShot(shot, screen);
}

// A dotted line along a column: some pixels set, never two neighbours.
bool DottedColumn(const Framebuffer& s, int x, int y1, int y2)
{
    int set = 0;
    for (int y = y1; y <= y2; ++y) {
        set += s.Pixel(x, y);
        if (y < y2 && s.Pixel(x, y) && s.Pixel(x, y + 1))
            return false;
    }
    return set >= (y2 - y1 + 1) / 3;
}

bool ClearColumn(const Framebuffer& s, int x, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y)
        if (s.Pixel(x, y))
            return false;
    return true;
}

bool ClearRow(const Framebuffer& s, int y, int x1, int x2)
{
    for (int x = x1; x <= x2; ++x)
        if (s.Pixel(x, y))
            return false;
    return true;
}

bool Solid(const Framebuffer& s, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (!s.Pixel(x, y))
                return false;
    return true;
}

// The shadow's 50 % pattern: every pixel differs from its right and lower neighbours.
bool Checkerboard(const Framebuffer& s, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if ((x < x2 && s.Pixel(x, y) == s.Pixel(x + 1, y)) || (y < y2 && s.Pixel(x, y) == s.Pixel(x, y + 1)))
                return false;
    return true;
}

TEST(Screen, SettingsDialogMatchesTheReviewedPicture)
{
    Framebuffer screen;
    ASSERT_TRUE(StartScreen(&screen));
    EXPECT_TRUE(MatchesGolden(screen, "settings_dialog"));
}

TEST(Screen, ShotToStandardOutputIsTheSamePictureAsAFile)
{
    Scratch s;
    std::string file = s.Temp("start.png");
    ProcessResult r = s.Run("shot=" + file + " shot=- Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadBytes(file));
    Framebuffer screen;
    EXPECT_TRUE(LoadShotFromMemory(r.out, &screen));
}

TEST(Screen, WindowSpansItsRectangleWithBorderTitleAndShadow)
{
    Framebuffer s;
    ASSERT_TRUE(StartScreen(&s));
    // The window from (75, 13) to (565, 186), border 2, a 12-pixel title bar.
    EXPECT_TRUE(Solid(s, 75, 13, 76, 186)) << "left border";
    EXPECT_TRUE(Solid(s, 564, 13, 565, 186)) << "right border";
    EXPECT_TRUE(Solid(s, 75, 185, 565, 186)) << "bottom border";
    EXPECT_TRUE(Solid(s, 75, 13, 284, 24)) << "title bar left of the title";
    EXPECT_TRUE(Solid(s, 355, 13, 565, 24)) << "title bar right of the title";
    EXPECT_TRUE(TextAt(s, 285, 14, "Envtune", true)) << "title centred on the bar";
    EXPECT_TRUE(ClearColumn(s, 74, 0, 199)) << "nothing left of the window";
    EXPECT_TRUE(ClearRow(s, 12, 0, 639)) << "nothing above the window";
    // The client area begins at (77, 25): its first row and column are background.
    EXPECT_TRUE(ClearRow(s, 25, 77, 563));
    EXPECT_TRUE(ClearColumn(s, 77, 25, 138));
    // The shadow: 6 pixels on the right from y1 + 4, 4 below from x1 + 6.
    EXPECT_TRUE(ClearRow(s, 13, 566, 571) && ClearRow(s, 16, 566, 571)) << "shadow starts 4 below the top";
    EXPECT_TRUE(Checkerboard(s, 566, 17, 571, 190)) << "right shadow";
    EXPECT_TRUE(Checkerboard(s, 81, 187, 571, 190)) << "bottom shadow";
    EXPECT_TRUE(ClearColumn(s, 80, 187, 190)) << "bottom shadow starts at x1 + 6";
    EXPECT_TRUE(ClearColumn(s, 572, 0, 199)) << "nothing right of the shadow";
    EXPECT_TRUE(ClearRow(s, 191, 0, 639)) << "nothing below the shadow";
}

TEST(Screen, ItemsStandWhereTheirRectanglesAndLabelsPutThem)
{
    Framebuffer s;
    ASSERT_TRUE(StartScreen(&s));
    struct Case {
        const char* text;
        int x0, y;         // the text area's screen corner: client (77, 25) + item y, + label width
        int fieldWidth;
        const char* shown;
        bool selected;     // the focus item shows its text inverted
    };
    const Case cases[] = {
        {"Page Length", 294, 35, 42, "60", true},
        {"Top Margin", 294, 55, 42, "3 ", false},
        {"Bottom Margin", 294, 75, 42, "2 ", false},
        {"Initilization String", 294, 95, 266, "\\027(8U ", false},
        {"Termination String", 294, 115, 266, "  ", false},
        {"Last File", 181, 159, 280, "c:\\_dat\\notes.ndb ", false},
    };
    for (const Case& c : cases) {
        int right = c.x0 + c.fieldWidth + 1;
        EXPECT_TRUE(DottedColumn(s, c.x0 - 2, c.y - 2, c.y + 12)) << c.text << ": left of the frame";
        EXPECT_TRUE(DottedColumn(s, right, c.y - 2, c.y + 12)) << c.text << ": right of the frame";
        EXPECT_TRUE(ClearColumn(s, c.x0 - 3, c.y - 2, c.y + 12)) << c.text;
        EXPECT_TRUE(ClearColumn(s, c.x0 - 1, c.y - 1, c.y + 11)) << c.text;
        EXPECT_TRUE(ClearColumn(s, right + 1, c.y - 2, c.y + 12)) << c.text;
        EXPECT_TRUE(TextAt(s, c.x0, c.y, c.shown, c.selected)) << c.text;
    }
    // The focus item's block cursor stands behind its text.
    EXPECT_TRUE(TextAt(s, 314, 35, " ", true));
    // The separator: a solid bar 487 pixels wide and 5 high at client (0, 114).
    EXPECT_TRUE(Solid(s, 77, 139, 563, 143));
    EXPECT_TRUE(ClearRow(s, 138, 77, 563) && ClearRow(s, 144, 77, 563));
}

}  // namespace

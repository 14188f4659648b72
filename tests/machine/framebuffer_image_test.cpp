// Save image, put image and scrolling of the graphics service.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framebuffer_test_util.h"

namespace {

// Checks image saving, putting and scrolling by comparing the screen with a copy of its bits taken
// beforehand. A saved image is an 8-byte header followed by rows padded to whole bytes, and
// ImageSize computes that length: (13, 7)..(77, 30) is 65 pixels wide, so 9 bytes by 24 rows plus
// 8 gives 224. The tests scribble on the screen or fill a box, take a Snapshot where they need the
// old picture, act, and then look up with At what each pixel should hold.
int ImageSize(int x1, int y1, int x2, int y2) { return 8 + ((x2 - x1 + 8) / 8) * (y2 - y1 + 1); }

class ImageTest : public FramebufferTest {
protected:
    // A copy, so later drawing leaves it as it was; it holds kStride bytes for each of the kHeight
    // rows.
    std::vector<uint8_t> Snapshot() const { return {fb.Bits(), fb.Bits() + Framebuffer::kStride * Framebuffer::kHeight}; }
    int At(const std::vector<uint8_t>& shot, int x, int y) const
    {
        // The leftmost pixel is the highest bit: x = 13 is in byte 1 of its row, shifted down by
        // 2.
        return (shot[y * Framebuffer::kStride + x / 8] >> (7 - x % 8)) & 1;
    }
};

TEST_F(ImageTest, SaveNeverWritesPastTheStatedSize)
{
    struct Case {
        const char* text;
        int x1, y1, x2, y2;
    };
    // The formula also covers the empty rectangles: one row above gives 8, two rows above gives 8
    // + 3 * -1 = 5, so even the header does not fit whole, and the last two come out below zero.
    const Case cases[] = {
        {"one pixel", 5, 5, 5, 5},           {"one pixel wide", 13, 0, 13, 49},
        {"two pixels over a byte edge", 7, 0, 8, 3},
        {"eight pixels unaligned", 1, 1, 8, 1}, {"nine pixels aligned", 8, 1, 16, 1},
        {"whole screen", 0, 0, 639, 199},    {"past the right and bottom", 630, 190, 650, 210},
        {"before the left and top", -10, -10, 5, 5},
        // Empty rectangles: the size left for the header shrinks, or goes below zero.
        {"bottom one row above the top", 10, 20, 30, 19}, {"bottom two rows above the top", 10, 20, 30, 18},
        {"bottom far above the top", 0, 150, 639, 10},   {"right far left of the left", 100, 5, 50, 9},
    };
    for (const Case& c : cases) {
        Scribble();
        // Negative sizes count as 0: nothing at all may be written then.
        int size = std::max(ImageSize(c.x1, c.y1, c.x2, c.y2), 0);
        // The 64 bytes after the stated size are a guard filled with CCh; the loop below finds a
        // change to any of them.
        std::vector<uint8_t> buffer(size + 64, 0xCC);
        fb.SaveImage(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
                     static_cast<int16_t>(c.y2), buffer.data());
        for (int i = size; i < size + 64; ++i)
            ASSERT_EQ(buffer[i], 0xCC) << c.text << ": byte " << i << " of " << size;
    }
}

TEST_F(ImageTest, SaveThenPutRestoresTheRectangleExactly)
{
    struct Case {
        const char* text;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"aligned", 16, 10, 95, 40},          {"unaligned", 13, 7, 77, 30},
        {"one pixel wide", 21, 3, 21, 60},    {"within one byte", 33, 50, 37, 52},
        {"whole screen", 0, 0, 639, 199},     {"past the right and bottom", 600, 180, 700, 230},
        {"before the left and top", -5, -3, 20, 10},
    };
    for (const Case& c : cases) {
        Scribble();
        std::vector<uint8_t> before = Snapshot();
        std::vector<uint8_t> buffer(ImageSize(c.x1, c.y1, c.x2, c.y2));
        fb.SaveImage(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
                     static_cast<int16_t>(c.y2), buffer.data());
        // Clears the screen, so what is found there afterwards can only come from the image.
        fb.SetMode(0x06);
        fb.PutImage(0, static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), buffer.data());
        for (int y = 0; y < Framebuffer::kHeight; ++y) {
            for (int x = 0; x < Framebuffer::kWidth; ++x) {
                // Rectangles that reach past the screen are compared on their visible part; each
                // pixel outside must still be clear after the put.
                bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                ASSERT_EQ(fb.Pixel(x, y), inside ? At(before, x, y) : 0) << c.text << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ImageTest, PutCopiesElsewhereAndRule3Inverts)
{
    Scribble();
    std::vector<uint8_t> before = Snapshot();
    std::vector<uint8_t> buffer(ImageSize(3, 5, 50, 20));
    fb.SaveImage(3, 5, 50, 20, buffer.data());
    // The source starts at bit 3 of its byte (3 % 8) and the target at bit 5 (101 % 8), so the
    // bits must be shifted on the way.
    fb.PutImage(0, 101, 120, buffer.data());   // another position and another bit offset
    fb.PutImage(3, 200, 150, buffer.data());   // over the picture, inverting under the 1-bits
    for (int y = 0; y <= 15; ++y) {
        for (int x = 0; x <= 47; ++x) {
            int saved = At(before, 3 + x, 5 + y);
            ASSERT_EQ(fb.Pixel(101 + x, 120 + y), saved) << x << "," << y;
            // The second target does not overlap the first, so the old picture is still what lay
            // under it.
            ASSERT_EQ(fb.Pixel(200 + x, 150 + y), At(before, 200 + x, 150 + y) ^ saved) << x << "," << y;
        }
    }
    // The image is 48 pixels wide and fills columns 101 to 148; the neighbours on both sides must
    // be untouched.
    EXPECT_EQ(fb.Pixel(100, 120), At(before, 100, 120));
    EXPECT_EQ(fb.Pixel(149, 120), At(before, 149, 120));
}

TEST_F(ImageTest, PutClipsToTheClipRectangle)
{
    SolidBox(0, 0, 63, 15);
    std::vector<uint8_t> buffer(ImageSize(0, 0, 63, 15));
    fb.SaveImage(0, 0, 63, 15, buffer.data());
    fb.SetClip(300, 100, 320, 107);
    // The image would cover (290, 95)..(353, 110), more than the clip rectangle on each side, so
    // 21 by 8 pixels remain.
    fb.PutImage(0, 290, 95, buffer.data());
    // Counting from row 16 leaves out the source box, which fills rows 0 to 15.
    EXPECT_EQ(CountSet(100, 16, 639, 199), 21 * 8);
    EXPECT_EQ(CountSet(300, 100, 320, 107), 21 * 8);
}

// Rows of distinct pixels, then a scroll of (13, 20)..(500, 80) by 7.
TEST_F(ImageTest, ScrollMovesTheRectangleAndLeavesTheUncoveredStrip)
{
    struct Case {
        const char* text;
        uint8_t dir;
        int distance;
    };
    const Case cases[] = {{"up by 7", 2, 7}, {"down by 7", 3, 7}, {"up by 1", 2, 1}, {"down by 60", 3, 60}};
    for (const Case& c : cases) {
        Scribble();
        std::vector<uint8_t> before = Snapshot();
        // Move gives one corner of the scrolled rectangle, the call itself the opposite one.
        fb.Move(13, 20);
        fb.Scroll(c.dir, static_cast<uint16_t>(c.distance), 0, 500, 80);
        for (int y = 0; y < Framebuffer::kHeight; ++y) {
            for (int x = 0; x < Framebuffer::kWidth; ++x) {
                // A pixel whose source row would lie outside the rectangle keeps its old value. Up
                // by 7, rows 20 to 73 take the row 7 below and rows 74 to 80 stay; down by 60, row
                // 80 alone changes and takes row 20.
                int from = y;
                bool inside = x >= 13 && x <= 500 && y >= 20 && y <= 80;
                if (inside && c.dir == 2 && y + c.distance <= 80)
                    from = y + c.distance;
                if (inside && c.dir == 3 && y - c.distance >= 20)
                    from = y - c.distance;
                ASSERT_EQ(fb.Pixel(x, y), At(before, x, from)) << c.text << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ImageTest, ScrollByTheWholeHeightOrAnUnknownDirectionMovesNothing)
{
    struct Case {
        const char* text;
        uint8_t dir;
        int distance;
    };
    // Rows 20 to 80 are 61, so from that distance on no row has a source inside the rectangle.
    const Case cases[] = {{"distance = height", 2, 61}, {"distance > height", 3, 100}, {"direction 1", 1, 5}, {"distance 0", 2, 0}};
    for (const Case& c : cases) {
        Scribble();
        std::vector<uint8_t> before = Snapshot();
        fb.Move(13, 20);
        fb.Scroll(c.dir, static_cast<uint16_t>(c.distance), 0, 500, 80);
        EXPECT_EQ(Snapshot(), before) << c.text;
    }
}

TEST_F(ImageTest, ScrollStaysInsideTheClipRectangle)
{
    Scribble();
    std::vector<uint8_t> before = Snapshot();
    fb.SetClip(40, 30, 60, 50);
    fb.Move(0, 0);
    fb.Scroll(2, 5, 0, 639, 199);
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
        for (int x = 0; x < Framebuffer::kWidth; ++x) {
            // Source rows must lie inside the clip rectangle too: rows 30 to 45 take the row 5
            // below, up to 50, while 46 to 50 keep their pixels rather than pull in rows from 51
            // on.
            bool moved = x >= 40 && x <= 60 && y >= 30 && y <= 45;
            ASSERT_EQ(fb.Pixel(x, y), At(before, x, moved ? y + 5 : y)) << x << "," << y;
        }
    }
}

}  // namespace

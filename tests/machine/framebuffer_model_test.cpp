// The framebuffer's byte-wise drawing against a model that draws one pixel at a time: random
// boxes, texts, images and scrolls at every bit offset, in every rule and colour, under random
// clip rectangles, over a random picture.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/screen/fonts.h"
#include "machine/screen/framebuffer_span.h"
#include "support/vector_units.h"
#include "framebuffer_test_util.h"

namespace {

// Both sides get the same work: a step sets clip, rule and colour, draws once through fb and once
// through Model::Put or, for a scroll, by moving model pixels, and Same then compares the whole
// screen. The picture carries over from step to step, so a fault shows up at the step that made
// it. Load has to run after Scribble and before the first step, since the model starts from
// whatever fb then holds.
constexpr int W = Framebuffer::kWidth, H = Framebuffer::kHeight;

struct Model {
    std::vector<uint8_t> px = std::vector<uint8_t>(W * H);
    // Clip edges are inclusive and may lie outside the screen.
    int cx1 = 0, cy1 = 0, cx2 = W - 1, cy2 = H - 1;

    // ink: 0 paint, 1 invert, 2 opaque
    void Put(int x, int y, int on, int ink, int colour)
    {
        // A clip may reach past the screen, here from -10 up to 700, so the screen needs its own
        // check before px is indexed.
        if (x < cx1 || x > cx2 || y < cy1 || y > cy2 || x < 0 || x >= W || y < 0 || y >= H)
            return;
        uint8_t& p = px[y * W + x];
        if (ink == 0 && on) p = colour;
        // Inverting ignores the colour and relies on stored pixels being 0 or 1.
        if (ink == 1 && on) p ^= 1;
        if (ink == 2) p = on ? colour : !colour;
    }
};

class ModelBase : public FramebufferTest {
protected:
    uint32_t seed_ = 2024;
    int Rand(int lo, int hi)   // lo..hi inclusive
    {
        // The product wraps as unsigned arithmetic, and the weak low eight bits are dropped. hi
        // must not be below lo: hi = lo - 1 would divide by zero.
        seed_ = seed_ * 1103515245u + 12345u;
        return lo + static_cast<int>((seed_ >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
    void Load()
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                m.px[y * W + x] = static_cast<uint8_t>(fb.Pixel(x, y));
    }
    ::testing::AssertionResult Same(const std::string& what) const
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (fb.Pixel(x, y) != m.px[y * W + x])
                    return ::testing::AssertionFailure() << what << ": pixel " << x << "," << y;
        return ::testing::AssertionSuccess();
    }

    Model m;
};

// The loops of every vector unit this processor has, the plain ones included.
class ModelTest : public ModelBase, public ::testing::WithParamInterface<fbspan::Unit> {
protected:
    void SetUp() override
    {
        ModelBase::SetUp();
        // UseUnit returns the unit it settled on, so a different answer means this one cannot run
        // here.
        if (fbspan::UseUnit(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor lacks the vector unit";
    }
    void TearDown() override { fbspan::UseUnit(fbspan::Unit::Avx512); }
};

TEST_P(ModelTest, ByteWiseDrawingMatchesPixelWiseDrawing)
{
    Scribble();
    Load();
    const uint8_t pattern[8] = {0x55, 0xAA, 0x0F, 0xF0, 0x81, 0x7E, 0x00, 0xFF};
    fb.SetFillPattern(pattern);
    std::vector<uint8_t> image;
    for (int step = 0; step < 1500; ++step) {
        bool wide = Rand(0, 3) == 0;   // now and then the whole screen, or wider
        int x1 = wide ? Rand(-20, 0) : Rand(-20, 650), y1 = wide ? Rand(-5, 0) : Rand(-5, 205);
        int x2 = wide ? Rand(639, 660) : x1 + Rand(0, 200), y2 = wide ? Rand(199, 205) : y1 + Rand(0, 40);
        if (Rand(0, 2) == 0) {
            // The right and bottom edges are drawn from the left and top just chosen, so the clip
            // is never inverted, though it can lie wholly off the screen.
            m.cx1 = Rand(-10, 300), m.cy1 = Rand(-10, 100), m.cx2 = Rand(m.cx1, 700), m.cy2 = Rand(m.cy1, 220);
        } else {
            m.cx1 = m.cy1 = 0, m.cx2 = W - 1, m.cy2 = H - 1;
        }
        fb.SetClip(static_cast<int16_t>(m.cx1), static_cast<int16_t>(m.cy1), static_cast<int16_t>(m.cx2),
                   static_cast<int16_t>(m.cy2));
        // Rules 0, 3 and 8 each come up about a third of the time.
        int rule = Rand(0, 2) == 0 ? 3 : Rand(0, 1) * 8, colour = Rand(0, 1);
        fb.Rule(static_cast<uint8_t>(rule));
        fb.Color(static_cast<uint8_t>(colour));
        std::string what = "step " + std::to_string(step);
        switch (Rand(0, 3)) {
        case 0: {   // a solid or patterned box
            int fill = Rand(1, 2);
            fb.Move(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
            fb.Box(static_cast<uint8_t>(fill), static_cast<int16_t>(x2), static_cast<int16_t>(y2));
            // The pattern is anchored to the screen, not to the box: pixel 10,9 takes row 1, 0xAA,
            // bit 5, which is on. Rule 8 paints like rule 0 here, leaving the pattern's off pixels
            // alone.
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x)
                    m.Put(x, y, fill == 1 || (pattern[y & 7] >> (7 - (x & 7)) & 1), rule == 3, colour);
            what += " box";
            break;
        }
        case 1: {   // a text in either font
            const FontFace* face = FindFont(Rand(0, 1) ? 0x0808 : 0x0A0B);
            std::string text;
            // Code 0 is left out because c_str() would end there while the model goes on to
            // text.size().
            for (int n = Rand(0, 90); n > 0; --n)
                text += static_cast<char>(Rand(1, 255));
            fb.FontSelect(fb.FontLookup(face->code));
            fb.Text(static_cast<int16_t>(x1), static_cast<int16_t>(y1), text.c_str());
            // Unlike a box, a text under rule 8 also writes its off pixels, in the opposite
            // colour.
            int ink = rule == 3 ? 1 : rule == 8 ? 2 : 0;
            for (size_t c = 0; c < text.size(); ++c)
                for (int row = 0; row < face->height; ++row)
                    for (int col = 0; col < face->width; ++col)
                        m.Put(x1 + static_cast<int>(c) * face->width + col, y1 + row,
                              face->Glyph(static_cast<uint8_t>(text[c]))[row] >> (15 - col) & 1, ink, colour);
            what += " text";
            break;
        }
        case 2: {   // an image saved somewhere and put elsewhere
            int w = x2 - x1 + 1, h = y2 - y1 + 1;
            // Eight header bytes, then rows padded to whole bytes: 10 x 3 pixels take 8 + 2 * 3 =
            // 14.
            image.assign(8 + (w + 7) / 8 * h, 0);
            fb.SaveImage(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                         static_cast<int16_t>(y2), image.data());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int sx = x1 + x, sy = y1 + y;
                    // Saving ignores the clip, and pixels off the screen read as 0.
                    int want = sx >= 0 && sx < W && sy >= 0 && sy < H ? m.px[sy * W + sx] : 0;
                    int got = image[8 + y * ((w + 7) / 8) + x / 8] >> (7 - x % 8) & 1;
                    ASSERT_EQ(got, want) << what << " save at " << x << "," << y;
                }
            int px = Rand(-20, 640), py = Rand(-5, 200), putRule = Rand(0, 1) * 3;
            fb.PutImage(static_cast<uint8_t>(putRule), static_cast<int16_t>(px), static_cast<int16_t>(py), image.data());
            // The put takes its own rule, not the one set above, and the model uses colour 1
            // whatever fb's colour is: rule 0 copies bits as they are, rule 3 inverts under the
            // set ones.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    m.Put(px + x, py + y, image[8 + y * ((w + 7) / 8) + x / 8] >> (7 - x % 8) & 1,
                          putRule == 3 ? 1 : 2, 1);
            what += " image";
            break;
        }
        default: {   // a scroll up or down
            int dir = Rand(2, 3), d = Rand(1, 30);
            fb.Move(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
            fb.Scroll(static_cast<uint8_t>(dir), static_cast<uint16_t>(d), 0, static_cast<int16_t>(x2),
                      static_cast<int16_t>(y2));
            // Only the part of the box inside both clip and screen scrolls; if nothing is left,
            // the loops below do not run.
            int xa = std::max({x1, m.cx1, 0}), xb = std::min({x2, m.cx2, W - 1});
            int ya = std::max({y1, m.cy1, 0}), yb = std::min({y2, m.cy2, H - 1});
            // Source and target rows overlap, so the move reads from a copy; in place, scrolling
            // down would pick up rows already overwritten.
            std::vector<uint8_t> old = m.px;
            for (int y = ya; y <= yb; ++y)
                for (int x = xa; x <= xb; ++x) {
                    int from = dir == 2 ? y + d : y - d;
                    // Rows with no source inside the area keep their pixels: with rows 10 to 20
                    // moved up by 3, row 17 takes row 20 and rows 18 to 20 stay.
                    if (from >= ya && from <= yb)
                        m.px[y * W + x] = old[from * W + x];
                }
            what += " scroll";
            break;
        }
        }
        ASSERT_TRUE(Same(what));
    }
}

INSTANTIATE_TEST_SUITE_P(Units, ModelTest, VectorUnits(), VectorUnitName);

}  // namespace

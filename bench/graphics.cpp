// The graphics service's primitives against the machine's limit for the bytes they touch, on
// each vector unit the processor has: boxes in every write rule, fill and colour against an OR
// of the same rows with the widest stores, scrolling and save plus restore against copies of
// the same rows with the widest loads and stores; text against a plain blitter of the same
// glyph bits. Rectangles: the whole screen, the settings dialog where the program puts it
// (x = 75) and the same one byte-aligned (x = 72).
#include <cstring>
#include <string>
#include <vector>

#include "machine/screen/fonts.h"
#include "machine/screen/framebuffer.h"
#include "support/ratio.h"
#include "support/wide.h"

namespace {

using bench::Compare;
using bench::Keep;

// Measures drawing operations of one shared framebuffer against plain loops over buffers of the
// same stride and height. Registration happens while this file's globals are initialized: the four
// Register functions hand Compare pairs of closures, and the bodies run later, when the benchmark
// library calls them. Because of that delay the closures copy the rectangles and numbers they
// need. Buffers and text are set up ahead of the timed loops, and Keep inside the loops makes the
// stores count as used.
constexpr int kStride = Framebuffer::kStride;
constexpr double kGoal = 2.0;

// Both corners belong to the rectangle. For x 75 to 564 and y 13 to 185, First() is 75 >> 3 = 9,
// Bytes() is 70 - 9 + 1 = 62 and Rows() is 173. A byte that is partly covered at either edge
// counts in full.
struct Rect {
    const char* name;
    int x1, y1, x2, y2;
    int First() const { return x1 >> 3; }
    int Bytes() const { return (x2 >> 3) - (x1 >> 3) + 1; }   // screen bytes a row touches
    int Rows() const { return y2 - y1 + 1; }
    bool WholeRows() const { return x1 == 0 && x2 == Framebuffer::kWidth - 1; }
};

// Both dialogs are 490 pixels wide and touch bytes 9 to 70, so they differ in the masking and
// shifting at the edges but not in the bytes touched.
const Rect kRects[] = {
    {"screen", 0, 0, 639, 199},
    {"dialog x=75", 75, 13, 564, 185},
    {"dialog x=72", 72, 13, 561, 185},
};

// The result becomes part of a baseline's name, and Compare registers a name once. Both dialogs
// give "173 rows x 62 B" and share the first one's baseline body, which suits both because their
// first byte is the same too.
std::string Geometry(const Rect& r, int rows)
{
    return r.WholeRows() ? std::to_string(rows * kStride) + " B" : std::to_string(rows) + " rows x " +
                                                                     std::to_string(r.Bytes()) + " B";
}

// Made on first use and kept until the process ends. Rule, colour and font carry over from one
// benchmark to the next, so a body that measures a particular setting must set it before its loop.
Framebuffer* Screen()
{
    static Framebuffer* fb = [] {
        auto* f = new Framebuffer;
        f->SetMode(0x06);
        // Static, so the bytes stay valid after the lambda returns, even if the framebuffer holds
        // on to the pointer.
        static const uint8_t pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        f->SetFillPattern(pattern);
        return f;
    }();
    return fb;
}

// The rows' bytes at the machine's limit, for the unit the primitive runs on: whole rows lie
// end to end, so they are one span.
void WideOr(fbspan::Unit unit, uint8_t* bits, const Rect& r, int rows)
{
    if (r.WholeRows())
        bench::wide::OrRows(unit, &bits[r.y1 * kStride], 0, 1, rows * kStride, 0xFF);
    else
        bench::wide::OrRows(unit, &bits[r.y1 * kStride + r.First()], kStride, rows, r.Bytes(), 0xFF);
}

void WideCopy(fbspan::Unit unit, uint8_t* to, int toStride, const uint8_t* from, int fromStride, const Rect& r,
              int rows)
{
    if (r.WholeRows())
        bench::wide::CopyRows(unit, to, 0, from, 0, 1, rows * kStride);
    else
        bench::wide::CopyRows(unit, to, toStride, from, fromStride, rows, r.Bytes());
}

// Each pair once for every vector unit the processor has, the primitive made to use that unit.
template <typename Register>
void ForEachUnit(Register add)
{
    for (fbspan::Unit unit : bench::wide::Units())
        add(unit, std::string(" ") + bench::wide::Name(unit));
}

void RegisterBoxes()
{
    ForEachUnit([](fbspan::Unit unit, const std::string& on) {
        for (const Rect& r : kRects) {
            std::string base = "widest stores " + Geometry(r, r.Rows()) + on;
            for (int rule : {0, 3, 8})
                for (int fill : {1, 2})
                    for (int colour : {0, 1}) {
                        std::string name = std::string("box ") + r.name + " rule " + std::to_string(rule) +
                                           (fill == 1 ? " solid" : " pattern") + " colour " + std::to_string(colour) +
                                           on;
                        Compare(
                            name,
                            [=](benchmark::State& state) {
                                fbspan::UseUnit(unit);
                                Framebuffer* fb = Screen();
                                fb->Rule(static_cast<uint8_t>(rule));
                                fb->Color(static_cast<uint8_t>(colour));
                                for (auto _ : state) {
                                    fb->Move(static_cast<int16_t>(r.x1), static_cast<int16_t>(r.y1));
                                    fb->Box(static_cast<uint8_t>(fill), static_cast<int16_t>(r.x2),
                                            static_cast<int16_t>(r.y2));
                                    Keep(fb->Bits());
                                }
                            },
                            base,
                            [=](benchmark::State& state) {
                                std::vector<uint8_t> bits(kStride * Framebuffer::kHeight);
                                for (auto _ : state) {
                                    WideOr(unit, bits.data(), r, r.Rows());
                                    Keep(bits.data());
                                }
                            },
                            kGoal);
                    }
        }
    });
}

// Scrolling by one text line (11 rows) moves the rows below it.
void RegisterScrolls()
{
    const int d = 11;
    ForEachUnit([](fbspan::Unit unit, const std::string& on) {
        for (const Rect& r : kRects) {
            int rows = r.Rows() - d;
            Compare(
                std::string("scroll ") + r.name + " up 11" + on,
                [=](benchmark::State& state) {
                    fbspan::UseUnit(unit);
                    Framebuffer* fb = Screen();
                    for (auto _ : state) {
                        fb->Move(static_cast<int16_t>(r.x1), static_cast<int16_t>(r.y1));
                        fb->Scroll(2, d, 0, static_cast<int16_t>(r.x2), static_cast<int16_t>(r.y2));
                        Keep(fb->Bits());
                    }
                },
                "widest copy " + Geometry(r, rows) + on,
                [=](benchmark::State& state) {
                    std::vector<uint8_t> bits(kStride * Framebuffer::kHeight);
                    uint8_t* to = &bits[r.y1 * kStride + (r.WholeRows() ? 0 : r.First())];
                    for (auto _ : state) {
                        WideCopy(unit, to, kStride, to + d * kStride, kStride, r, rows);
                        Keep(bits.data());
                    }
                },
                kGoal);
        }
    });
}

// Save and restore at the same place, as a window's save-under does.
void RegisterImages()
{
    ForEachUnit([](fbspan::Unit unit, const std::string& on) {
        for (const Rect& r : kRects) {
            int rowBytes = (r.x2 - r.x1 + 8) / 8;
            Compare(
                std::string("save+restore ") + r.name + on,
                [=](benchmark::State& state) {
                    fbspan::UseUnit(unit);
                    Framebuffer* fb = Screen();
                    std::vector<uint8_t> image(8 + rowBytes * r.Rows());
                    for (auto _ : state) {
                        fb->SaveImage(static_cast<int16_t>(r.x1), static_cast<int16_t>(r.y1),
                                      static_cast<int16_t>(r.x2), static_cast<int16_t>(r.y2), image.data());
                        fb->PutImage(0, static_cast<int16_t>(r.x1), static_cast<int16_t>(r.y1), image.data());
                        Keep(fb->Bits());
                        Keep(image.data());
                    }
                },
                "2 x widest copy " + Geometry(r, r.Rows()) + on,
                [=](benchmark::State& state) {
                    std::vector<uint8_t> bits(kStride * Framebuffer::kHeight), image(8 + rowBytes * r.Rows());
                    uint8_t* screen = &bits[r.y1 * kStride + (r.WholeRows() ? 0 : r.First())];
                    for (auto _ : state) {
                        WideCopy(unit, &image[8], rowBytes, screen, kStride, r, r.Rows());
                        Keep(image.data());
                        WideCopy(unit, screen, kStride, &image[8], rowBytes, r, r.Rows());
                        Keep(bits.data());
                    }
                },
                kGoal);
        }
    });
}

// One line of text 480 pixels wide.
std::string Line(const FontFace& face)
{
    std::string text;
    // The phrase is 41 characters long, so the index wraps before its terminating zero. An 8-pixel
    // face gives 60 characters and a 10-pixel face 48.
    for (int i = 0; i < 480 / face.width; ++i)
        text += static_cast<char>("Envtune Last File Page Length Top Margin "[i % 41]);
    return text;
}

// The same glyph bits as a plain blitter draws them: each row's glyphs packed into whole
// bytes and ORed into the screen, with no clipping and no write rules.
void Blit(benchmark::State& state, const FontFace& face, int x, int y)
{
    // Glyph rows are read as left-aligned 16-bit values. `acc` gathers their bits and `pending`
    // counts those not yet written, starting with the blank pixels left of x. At x = 83 with an
    // 8-pixel face, pending goes from 3 to 11, one byte is written from acc >> 3, and 3 bits wait
    // for the next glyph.
    std::vector<uint8_t> bits(kStride * Framebuffer::kHeight);
    std::string text = Line(face);
    int w = face.width;
    for (auto _ : state) {
        for (int row = 0; row < face.height; ++row) {
            uint8_t* line = &bits[(y + row) * kStride + (x >> 3)];
            uint32_t acc = 0;
            int pending = x & 7, n = 0;
            for (unsigned char ch : text) {
                // Bits already written drift upward and are cut off by the cast to a byte. At most
                // 7 are pending before a glyph, so even a 16-pixel one fits in 32 bits.
                acc = acc << w | face.Glyph(ch)[row] >> (16 - w);
                for (pending += w; pending >= 8; pending -= 8)
                    line[n++] |= static_cast<uint8_t>(acc >> (pending - 8));
            }
            // At x = 83 the line ends with 483 % 8 = 3 bits left, moved to the top of a last byte;
            // at x = 80 nothing remains.
            if (pending)
                line[n] |= static_cast<uint8_t>(acc << (8 - pending));
        }
        Keep(bits.data());
    }
}

void RegisterText()
{
    for (uint16_t code : {uint16_t{0x0808}, uint16_t{0x0A0B}}) {
        const FontFace& face = *FindFont(code);
        std::string font = code == 0x0808 ? "8x8" : "10x11";
        // 80 starts on a byte boundary, 83 three pixels into a byte, so the second makes glyphs
        // straddle bytes.
        for (int x : {80, 83}) {
            std::string at = " x=" + std::to_string(x);
            // The rule is absent from the baseline's name, so the three rules share one blit for a
            // given font and x.
            for (int rule : {0, 3, 8})
                Compare(
                    "text " + font + at + " rule " + std::to_string(rule),
                    [=, &face](benchmark::State& state) {
                        Framebuffer* fb = Screen();
                        fb->FontSelect(fb->FontLookup(face.code));
                        fb->Rule(static_cast<uint8_t>(rule));
                        fb->Color(1);
                        std::string text = Line(face);
                        for (auto _ : state) {
                            fb->Text(static_cast<int16_t>(x), 50, text.c_str());
                            Keep(fb->Bits());
                        }
                    },
                    "blit " + font + at, [=, &face](benchmark::State& state) { Blit(state, face, x, 50); }, kGoal);
        }
    }
}

// The variable exists for its initializer, which registers the pairs before main starts the run.
// The order of calls is also the order of the table's rows.
const bool registered = [] {
    RegisterBoxes();
    RegisterScrolls();
    RegisterImages();
    RegisterText();
    return true;
}();

}  // namespace

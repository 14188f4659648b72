/*
 * Replays terminal output into a grid of pixels and reads a 640 x 200 screen back out of it. Apply
 * walks the escape sequences, moves the cursor and hands image data to Kitty or Sixel, which place
 * it from the cursor's cell. Sixels are painted straight into raster_, while kitty images stay in
 * a list, so they can be replaced or deleted singly. Pixels lays that list over a copy of the
 * raster, and ScreenFromPixels turns such a grid into framebuffer bits. The text given to Apply
 * must only grow, since done_ counts the bytes already taken.
 */
#include "support/terminal_model.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Characters that are no digit, such as '=' and line breaks, are skipped, and fewer than eight
// bits left at the end are dropped. "TWE=" has the digits 19, 22 and 4: 19 << 6 | 22 is 1238,
// whose upper eight of 12 bits are 77, 'M'; the four bits left over and the 4 then give 97, 'a'.
std::string Base64Decode(const std::string& in)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int bits = 0, value = 0;
    for (char c : in) {
        // strchr also finds the terminating zero, so a zero byte would otherwise pass for digit
        // 64.
        const char* p = c ? std::strchr(kDigits, c) : nullptr;
        if (!p)
            continue;
        value = (value << 6 | static_cast<int>(p - kDigits)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>(value >> bits & 0xFF));
        }
    }
    return out;
}

ModelTerminal::ModelTerminal(int cols, int rows, int cellW, int cellH, TerminalHabits habits) : habits_(habits)
{
    Resize(cols, rows, cellW, cellH);
}

// done_ and a kitty image still arriving in chunks are kept: output applied before the resize is
// not replayed, and later chunks still join the first.
void ModelTerminal::Resize(int cols, int rows, int cellW, int cellH)
{
    cols_ = cols;
    rows_ = rows;
    cellW_ = cellW;
    cellH_ = cellH;
    w_ = cols * cellW;
    h_ = rows * cellH;
    raster_.assign(static_cast<size_t>(w_) * h_, -1);
    placements_.clear();
}

void ModelTerminal::Paint(std::vector<int>* into, int x, int y, int v) const
{
    // A terminal cuts an image at its window's edge.
    if (x >= 0 && y >= 0 && x < w_ && y < h_)
        (*into)[static_cast<size_t>(y) * w_ + x] = v;
}

bool ModelTerminal::Apply(const std::string& b, std::string* why)
{
    // An incomplete sequence breaks the loop with i still on its ESC, so the next call reads that
    // sequence again from its start.
    size_t i = done_;
    while (i < b.size()) {
        if (b[i] != '\x1b') {
            ++i;   // text: the picture's cells are not text
            continue;
        }
        if (i + 1 >= b.size())
            break;
        const char kind = b[i + 1];
        if (kind == '[') {
            size_t f = i + 2;
            while (f < b.size() && !(b[f] >= 0x40 && b[f] <= 0x7e))
                ++f;
            if (f >= b.size())
                break;
            const std::string params = b.substr(i + 2, f - i - 2);
            if (b[f] == 'H') {
                // A missing parameter keeps its 1, since positions count from 1: "5;10" gives row_
                // 4 and col_ 9, an empty string the top left cell.
                int r = 1, c = 1;
                std::sscanf(params.c_str(), "%d;%d", &r, &c);
                row_ = std::clamp(r - 1, 0, rows_ - 1);
                col_ = std::clamp(c - 1, 0, cols_ - 1);
            } else if (b[f] == 'J' && params == "2") {
                raster_.assign(raster_.size(), -1);
                placements_.clear();
            }
            i = f + 1;
        } else if (kind == '_' || kind == 'P' || kind == ']') {
            const size_t st = b.find("\x1b\\", i + 2);
            const size_t bel = kind == ']' ? b.find('\x07', i + 2) : std::string::npos;
            if (st == std::string::npos && bel == std::string::npos)
                break;
            // npos is the largest size_t, so min picks the terminator that was found, or the
            // earlier of two.
            const size_t end = std::min(st, bel);
            const std::string body = b.substr(i + 2, end - i - 2);
            if (kind == '_' && body.rfind('G', 0) == 0 && !Kitty(body.substr(1), why))
                return false;
            if (kind == 'P' && body.find('q') != std::string::npos)
                Sixel(body);
            i = end + (end == bel ? 1 : 2);
        } else {
            i += 2;
        }
    }
    done_ = i;
    return true;
}

// A command with the action key starts an image, one without it continues the image, and the first
// whose m is not 1 completes it. The keys then come from the first chunk and the data from all of
// them.
bool ModelTerminal::Kitty(const std::string& command, std::string* why)
{
    const size_t semi = command.find(';');
    const std::string control = command.substr(0, semi);
    const std::string payload = semi == std::string::npos ? "" : command.substr(semi + 1);
    std::map<std::string, std::string> keys;
    for (size_t at = 0; at < control.size();) {
        size_t comma = control.find(',', at);
        if (comma == std::string::npos)
            comma = control.size();
        const std::string kv = control.substr(at, comma - at);
        const size_t eq = kv.find('=');
        if (eq != std::string::npos)
            keys[kv.substr(0, eq)] = kv.substr(eq + 1);
        at = comma + 1;
    }
    const std::string action = keys.count("a") ? keys["a"] : "";
    if (action == "q")
        return true;
    if (action == "d") {
        const bool all = keys["d"] == "A" || keys["d"] == "a";
        const int id = std::atoi(keys["i"].c_str());
        std::erase_if(placements_, [&](const Placement& p) { return all || p.id == id; });
        return true;
    }
    if (!action.empty()) {
        // The cursor is stored with the first chunk, so moves between chunks do not shift the
        // image.
        first_ = keys;
        first_["row"] = std::to_string(row_);
        first_["col"] = std::to_string(col_);
        data_.clear();
    }
    data_ += payload;
    if (keys["m"] == "1")
        return true;
    if (first_["a"] != "T" || first_["f"] != "24" || first_["o"] != "z")
        return *why = "not a deflated 24-bit image: " + control, false;
    Placement p;
    p.id = std::atoi(first_["i"].c_str());
    p.row = std::atoi(first_["row"].c_str());
    p.col = std::atoi(first_["col"].c_str());
    p.x = std::atoi(first_["X"].c_str());
    p.y = std::atoi(first_["Y"].c_str());
    p.w = std::atoi(first_["s"].c_str());
    p.h = std::atoi(first_["v"].c_str());
    if (p.x >= cellW_ || p.y >= cellH_)
        return *why = "an offset past its cell: " + control, false;
    // kitty refuses an image past 10000 pixels either way ("Image too large"), quietly with q=2.
    if (p.w > 10000 || p.h > 10000)
        return *why = "an image kitty refuses as too large: " + control, false;
    // The chunks were joined as text and are decoded in one go, so a chunk may end inside a group
    // of four digits.
    const std::string packed = Base64Decode(data_);
    std::string rgb(static_cast<size_t>(p.w) * p.h * 3, '\0');
    // uncompress takes the room in size and leaves the length written there: data too long for the
    // image fails in the call, data too short in the comparison after it.
    uLongf size = static_cast<uLongf>(rgb.size());
    if (uncompress(reinterpret_cast<Bytef*>(rgb.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        size != rgb.size())
        return *why = "image data that does not inflate to its size", false;
    p.rgb.resize(static_cast<size_t>(p.w) * p.h);
    for (size_t k = 0; k < p.rgb.size(); ++k) {
        const auto* c = reinterpret_cast<const uint8_t*>(&rgb[k * 3]);
        p.rgb[k] = c[0] << 16 | c[1] << 8 | c[2];
    }
    // kitty replaces an image of the same number; konsole also any placed from the same cell.
    std::erase_if(placements_, [&](const Placement& o) {
        return o.id == p.id || (habits_.oneImagePerCell && o.row == p.row && o.col == p.col);
    });
    // The order of the list is the order of painting, so the newest image lies on top.
    placements_.push_back(std::move(p));
    return true;
}

// Paints bands of six rows from the cursor's cell; a character is a column of six pixels, its
// lowest bit at the top.
void ModelTerminal::Sixel(const std::string& body)
{
    size_t i = body.find('q') + 1;
    int declaredW = w_, declaredH = h_;
    if (i < body.size() && body[i] == '"') {
        int pan = 0, pad = 0;
        std::sscanf(body.c_str() + i + 1, "%d;%d;%d;%d", &pan, &pad, &declaredW, &declaredH);
        while (i < body.size() && (body[i] == '"' || body[i] == ';' || (body[i] >= '0' && body[i] <= '9')))
            ++i;
    }
    const int x0 = col_ * cellW_, y0 = row_ * cellH_;
    std::map<int, int> colours;
    int colour = 0, x = 0, band = 0, lastBand = 0;
    // Marks pixels that some colour has named. The six extra rows take the part of the last band
    // past the declared height: 200 rows need 34 bands, which cover 204.
    std::vector<uint8_t> named(static_cast<size_t>(declaredW) * (declaredH + 6), 0);
    auto number = [&] {
        int n = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9')
            n = n * 10 + (body[i++] - '0');
        return n;
    };
    while (i < body.size()) {
        const char c = body[i];
        if (c == '#') {
            ++i;
            const int n = number();
            if (i < body.size() && body[i] == ';') {
                int space = 0, r = 0, g = 0, bl = 0;
                std::sscanf(body.c_str() + i, ";%d;%d;%d;%d", &space, &r, &g, &bl);
                // Percent to 0..255, rounded: 65 gives (16575 + 50) / 100 = 166, one below the 167
                // in the glass's red, which is why Near allows a tolerance.
                auto level = [](int pct) { return (pct * 255 + 50) / 100; };
                colours[n] = level(r) << 16 | level(g) << 8 | level(bl);
                while (i < body.size() && (body[i] == ';' || (body[i] >= '0' && body[i] <= '9')))
                    ++i;
            }
            colour = n;
            continue;
        }
        int repeat = 1;
        if (c == '!') {
            ++i;
            repeat = number();
        }
        const char s = body[i++];
        if (s == '$') {
            // Back to the start of the same band, so that another colour can be added to it.
            x = 0;
        } else if (s == '-') {
            x = 0;
            lastBand = ++band;
        } else if (s >= 0x3F && s <= 0x7E) {
            const int bits = s - 0x3F;
            for (int k = 0; k < repeat; ++k, ++x)
                for (int dy = 0; dy < 6; ++dy) {
                    const int y = band * 6 + dy;
                    if (!(bits >> dy & 1) || x >= declaredW || y >= declaredH + 6)
                        continue;
                    named[static_cast<size_t>(y) * declaredW + x] = 1;
                    if (y < declaredH || habits_.wholeSixelBands)
                        Paint(&raster_, x0 + x, y0 + y, colours[colour]);
                }
        }
    }
    if (!habits_.wholeSixelBands)
        return;
    // The rest of the last band, past the declared height, in register 0.
    for (int y = declaredH; y < (lastBand + 1) * 6; ++y)
        for (int xx = 0; xx < declaredW; ++xx)
            if (!named[static_cast<size_t>(y) * declaredW + xx])
                Paint(&raster_, x0 + xx, y0 + y, colours[0]);
}

// Painting goes into a copy, so the sixel pixels under a kitty image show again once it is
// deleted.
std::vector<int> ModelTerminal::Pixels() const
{
    std::vector<int> out = raster_;
    for (const Placement& p : placements_)
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                Paint(&out, p.col * cellW_ + p.x + x, p.row * cellH_ + p.y + y, p.rgb[static_cast<size_t>(y) * p.w + x]);
    return out;
}

namespace {

constexpr int kGlass = 0xA7B396, kInk = 0x232A26;

bool Near(int v, int want)
{
    // -1 marks a pixel without an image; its shifted bytes would read as 0xFF, a colour.
    if (v < 0)
        return false;
    for (int shift : {0, 8, 16})
        if (std::abs((v >> shift & 0xFF) - (want >> shift & 0xFF)) > 4)
            return false;
    return true;
}

}  // namespace

// Takes the smallest rectangle around the glass pixels, derives the scale from its width and
// checks block by block. When a block is refused, *scale is already set and the framebuffer holds
// the pixels read up to there.
bool ScreenFromPixels(const std::vector<int>& rgb, int w, int h, Framebuffer* screen, int* scale, std::string* why)
{
    int x1 = w, y1 = h, x2 = -1, y2 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = rgb[static_cast<size_t>(y) * w + x];
            if (Near(v, kGlass)) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
        }
    if (x2 < 0)
        return *why = "no picture", false;
    // The division rounds down, so the exact comparison below does the refusing: a width of 1281
    // gives s = 2, but 640 * 2 is 1280.
    const int pw = x2 - x1 + 1, ph = y2 - y1 + 1, s = pw / 640;
    *scale = s;
    if (s < 1 || pw != 640 * s || ph != 200 * s)
        return *why = "a picture of " + std::to_string(pw) + " x " + std::to_string(ph), false;
    std::memset(screen->MutableBits(), 0, Framebuffer::kStride * Framebuffer::kHeight);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) {
            // -1 until the block's first pixel decides; one pixel that differs from it refuses the
            // picture.
            int ink = -1;
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx) {
                    const int v = rgb[static_cast<size_t>(y1 + y * s + dy) * w + x1 + x * s + dx];
                    const int here = Near(v, kInk) ? 1 : Near(v, kGlass) ? 0 : -2;
                    if (here == -2 || (ink >= 0 && here != ink))
                        return *why = "screen pixel (" + std::to_string(x) + "," + std::to_string(y) +
                                      ") is not one square block of glass or ink", false;
                    ink = here;
                }
            // Glass stays a 0 bit from the memset. The leftmost pixel is a byte's top bit: x = 10
            // sets 0x20 in byte 1.
            if (ink == 1)
                screen->MutableBits()[y * Framebuffer::kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return true;
}

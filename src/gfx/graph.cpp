#include "gfx/graph.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "sys/mem.h"

GraphState graphState;

namespace {
int16_t drawDepth = 0;

GraphicsService& Service() { return TheMachine().Graphics(); }
}  // namespace

namespace {
// The service cannot be asked for its clipping rectangle, so the last one set through here is
// kept, for a drawing that clips on its own to put the caller's back.
struct ClipRect {
    int16_t x1, y1, x2, y2;
} clipArea{0, 0, 639, 199};

ClipRect Intersect(const ClipRect& a, const ClipRect& b)
{
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}
}  // namespace

void ResetGraphState()
{
    graphState = GraphState{};
    drawDepth = 0;
    clipArea = {0, 0, 639, 199};
}

void SetPos(int16_t x, int16_t y)
{
    graphState.PosX = x;
    graphState.PosY = y;
    Service().Move(x, y);
}

void SetFont(uint16_t font)
{
    graphState.Font = font;
    GraphicsService& gfx = Service();
    gfx.FontSelect(gfx.FontLookup(font));
}

void SetRule(int16_t rule)
{
    graphState.Rule = rule;
    Service().Rule(static_cast<uint8_t>(rule));
}

void SetColor(int16_t colour)
{
    graphState.Color = colour;
    Service().Color(static_cast<uint8_t>(colour));
}

void SetLineStyle(uint16_t pattern)
{
    graphState.LineStyle = pattern;
    Service().LineStyle(pattern);
}

void SetFillPattern(const uint8_t* pattern)
{
    std::memcpy(graphState.FillPattern, pattern, sizeof graphState.FillPattern);
    Service().SetFillPattern(pattern);
}

void BeginDraw() { ++drawDepth; }

void EndDraw()
{
    if (--drawDepth == 0)
        ApplyGraphState();
}

void ApplyGraphState()
{
    // The setters copy into the record; hand them copies so they never read what they write.
    GraphState s = graphState;
    SetPos(s.PosX, s.PosY);
    SetFont(s.Font);
    SetLineStyle(s.LineStyle);
    SetColor(s.Color);
    SetFillPattern(s.FillPattern);
    SetRule(s.Rule);
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    SetPos(x1, y1);
    Service().Line(x2, y2);
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t fill)
{
    SetPos(x1, y1);
    Service().Box(static_cast<uint8_t>(fill), x2, y2);
}

void InvertBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    BeginDraw();
    SetRule(3);
    SetColor(1);
    DrawBox(x1, y1, x2, y2, 1);
    SetRule(0);
    EndDraw();
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour)
{
    BeginDraw();
    SetColor(colour);
    SetRule(0);
    DrawBox(x1, y1, x2, y2, 1);
    SetColor(1);
    EndDraw();
}

void PlotPoint(int16_t x, int16_t y) { Service().Point(x, y); }

void TextAt(int16_t x, int16_t y, const char* text) { Service().Text(x, y, text); }

void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    clipArea = {x1, y1, x2, y2};
    Service().SetClip(x1, y1, x2, y2);
}

void ScrollBox(int16_t direction, int16_t distance, int16_t si, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    BeginDraw();
    SetPos(x1, y1);
    Service().Scroll(static_cast<uint8_t>(direction), static_cast<uint16_t>(distance), static_cast<uint16_t>(si), x2, y2);
    EndDraw();
}

uint16_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    // Signed 16-bit arithmetic, as the service's callers compute it.
    int16_t rowBytes = static_cast<int16_t>((x2 - x1 + 8) / 8);
    int16_t rows = static_cast<int16_t>(y2 - y1 + 1);
    return static_cast<uint16_t>(8 + rowBytes * rows);
}

uint8_t* SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer)
{
    if (!buffer) {
        buffer = static_cast<uint8_t*>(MemAlloc(ImageSize(x1, y1, x2, y2)));
        if (!buffer)
            return nullptr;
    }
    Service().SaveImage(x1, y1, x2, y2, buffer);
    return buffer;
}

void RestoreImage(int16_t x, int16_t y, int16_t rule, const uint8_t* buffer)
{
    Service().PutImage(static_cast<uint8_t>(rule), x, y, buffer);
}

void DrawFKeyBar(const char* const labels[10])
{
    BeginDraw();
    SetColor(1);
    const ClipRect callers = clipArea;
    int16_t x = 31;
    for (int i = 0; i < 10; ++i) {
        SetRule(0);
        DrawBox(x, 190, static_cast<int16_t>(x + 57), 199, 1);
        SetRule(3);
        SetFont(FONT_8X8);
        if (labels[i]) {
            // A label wider than its box is centred all the same and cut at the box's edges: it
            // would run into the boxes beside it, and F1's past the strip that callers save.
            // Within the caller's own clip too: a box it leaves out gets no label.
            int16_t w = static_cast<int16_t>(std::strlen(labels[i]) * 8);
            const ClipRect box = Intersect(callers, {x, 190, static_cast<int16_t>(x + 57), 199});
            if (box.x1 <= box.x2 && box.y1 <= box.y2) {
                SetClip(box.x1, box.y1, box.x2, box.y2);
                TextAt(static_cast<int16_t>(x + (57 - w) / 2), 191, labels[i]);
                SetClip(callers.x1, callers.y1, callers.x2, callers.y2);
            }
        }
        // Three groups of 4, 4 and 2 keys, as the palmtop's keyboard has them.
        x = static_cast<int16_t>(x + (i == 3 || i == 7 ? 64 : 60));
    }
    EndDraw();
}

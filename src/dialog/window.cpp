#include "dialog/window.h"

#include <cstring>

#include "gfx/graph.h"
#include "sys/fatal.h"
#include "sys/mem.h"

namespace {
// The 50 % checkerboard that shadows are filled with.
const uint8_t kHalftone[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

constexpr int16_t kShadowWidth = 6;
constexpr int16_t kShadowHeight = 4;
constexpr int16_t kScreenRight = 639;
constexpr int16_t kScreenBottom = 199;

int16_t Min(int16_t a, int16_t b) { return a < b ? a : b; }

// The buffer is sized for the whole window with its shadow, even where the screen edge cuts
// the rectangle that is saved into it.
void SaveUnder(Window* w)
{
    int16_t sw = static_cast<int16_t>(w->x2 - w->x1 + 1);
    int16_t sh = static_cast<int16_t>(w->y2 - w->y1 + 1);
    if (w->flags & WIN_SHADOW) {
        sw = static_cast<int16_t>(sw + kShadowWidth);
        sh = static_cast<int16_t>(sh + kShadowHeight);
    }
    uint16_t size = static_cast<uint16_t>((sw + 7) / 8 * sh + 8);
    w->saveUnder = static_cast<uint8_t*>(MemAlloc(size));
    if (!w->saveUnder)
        FatalError("Out of memory", 1);
    SaveImage(w->x1, w->y1, Min(static_cast<int16_t>(w->x1 + sw - 1), kScreenRight),
              Min(static_cast<int16_t>(w->y1 + sh - 1), kScreenBottom), w->saveUnder);
}

// Both strips are cleared first so the pattern lands on a clean background; the bottom
// strip's pattern starts one pixel further right than its clearing.
void DrawShadow(const Window* w)
{
    const int16_t right = static_cast<int16_t>(w->x2 + kShadowWidth);
    const int16_t bottom = static_cast<int16_t>(w->y2 + kShadowHeight);
    SetColor(0);
    DrawBox(static_cast<int16_t>(w->x2 + 1), static_cast<int16_t>(w->y1 + 4), right, bottom, 1);
    DrawBox(static_cast<int16_t>(w->x1 + 5), static_cast<int16_t>(w->y2 + 1), right, bottom, 1);
    SetColor(1);
    DrawBox(static_cast<int16_t>(w->x2 + 1), static_cast<int16_t>(w->y1 + 4), right, bottom, 2);
    DrawBox(static_cast<int16_t>(w->x1 + 6), static_cast<int16_t>(w->y2 + 1), right, bottom, 2);
}

// The bar covers the top border; it is at least one pixel taller than the title font.
void DrawTitle(Window* w, int16_t border, const char* title)
{
    const int16_t cw = static_cast<int16_t>(w->font >> 8);
    const int16_t ch = static_cast<int16_t>(w->font & 0xFF);
    const int16_t hb = static_cast<int16_t>(ch + 1 > border ? ch + 1 : border);
    SetFont(w->font);
    DrawBox(w->x1, w->y1, w->x2, static_cast<int16_t>(w->y1 + hb - 1), 1);
    w->clientY = static_cast<int16_t>(w->y1 + hb);
    w->clientHeight = static_cast<int16_t>(w->clientHeight - (hb - border));
    SetRule(3);
    const int16_t textWidth = static_cast<int16_t>(std::strlen(title) * cw);
    TextAt(static_cast<int16_t>(w->x1 + ((w->x2 - w->x1) - textWidth) / 2),
           static_cast<int16_t>(w->y1 + (hb - ch) / 2 + 1), title);
}
}  // namespace

Window* OpenWindow(uint16_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* title)
{
    BeginDraw();
    Window* w = static_cast<Window*>(MemAlloc(sizeof(Window)));
    if (!w) {
        EndDraw();
        return nullptr;
    }
    *w = Window{nullptr, flags, (flags & WIN_SMALL_FONT) ? FONT_8X8 : FONT_10X11, x1, y1, x2, y2,
                x1, y1, static_cast<int16_t>(x2 - x1 + 1), static_cast<int16_t>(y2 - y1 + 1)};
    if (flags & WIN_SAVE_UNDER)
        SaveUnder(w);
    SetFillPattern(kHalftone);
    SetRule(0);
    if (flags & WIN_SHADOW)
        DrawShadow(w);
    SetColor(0);
    DrawBox(x1, y1, x2, y2, 1);
    SetColor(1);
    const int16_t border = static_cast<int16_t>(flags & WIN_BORDER_MASK);
    // Inside out, so the outermost outline is the last one drawn.
    for (int16_t k = static_cast<int16_t>(border - 1); k >= 0; --k)
        DrawBox(static_cast<int16_t>(x1 + k), static_cast<int16_t>(y1 + k), static_cast<int16_t>(x2 - k),
                static_cast<int16_t>(y2 - k), 0);
    InsetWindow(w, border);
    if (title)
        DrawTitle(w, border, title);
    EndDraw();
    return w;
}

void CloseWindow(Window* window)
{
    // Without a saved image the window's pixels stay where they are.
    if (window->flags & WIN_SAVE_UNDER) {
        RestoreImage(window->x1, window->y1, 0, window->saveUnder);
        MemFree(window->saveUnder);
    }
    MemFree(window);
}

void InsetWindow(Window* window, int16_t n)
{
    window->clientX = static_cast<int16_t>(window->clientX + n);
    window->clientY = static_cast<int16_t>(window->clientY + n);
    window->clientWidth = static_cast<int16_t>(window->clientWidth - 2 * n);
    window->clientHeight = static_cast<int16_t>(window->clientHeight - 2 * n);
}

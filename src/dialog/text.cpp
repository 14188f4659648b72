#include "dialog/text.h"

#include <cstring>

#include "gfx/graph.h"

DrawTextFn DrawTextHook = DefDrawText;
TextWidthFn TextWidthHook = DefTextWidth;
TextHeightFn TextHeightHook = DefTextHeight;

namespace {
// A label is drawn from an 80-byte copy, so it holds at most 79 characters.
constexpr size_t kLabelMax = 79;
}

int16_t DefDrawText(int16_t x, int16_t y, int16_t rule, uint16_t font, const char* text)
{
    BeginDraw();
    SetRule(rule);
    SetFont(font);
    TextAt(x, y, text);
    EndDraw();
    return DefTextWidth(font, text);
}

int16_t DefTextWidth(uint16_t font, const char* text)
{
    return static_cast<int16_t>(std::strlen(text) * (font >> 8));
}

int16_t DefTextHeight(uint16_t font) { return static_cast<int16_t>(font & 0xFF); }

void WindowText(const Window* window, int16_t x, int16_t y, const char* text)
{
    TextAt(static_cast<int16_t>(window->clientX + x), static_cast<int16_t>(window->clientY + y), text);
}

int16_t LabelWidth(uint16_t font, const char* text)
{
    int16_t width = TextWidthHook(font, text);
    // The hotkey marker is not shown, so it takes no room.
    if (std::strchr(text, '&'))
        width = static_cast<int16_t>(width - TextWidthHook(font, "&"));
    return width;
}

void DrawLabel(int16_t x, int16_t y, int16_t writeRule, uint16_t font, const char* text)
{
    if (std::strlen(text) > kLabelMax)
        return;
    const int16_t uy = static_cast<int16_t>(y + TextHeightHook(font));
    char copy[kLabelMax + 1];
    std::strcpy(copy, text);
    // The marker is found before character 19 turns into "&", so a literal "&" never marks.
    char* marker = std::strchr(copy, '&');
    for (char* p = copy; *p; ++p) {
        if (*p == LABEL_AMPERSAND)
            *p = '&';
    }
    int16_t px = 0;
    if (marker) {
        *marker = '\0';
        px = TextWidthHook(font, copy);
        std::memmove(marker, marker + 1, std::strlen(marker + 1) + 1);
    }
    DrawTextHook(x, y, writeRule, font, copy);
    if (marker) {
        const int16_t cw = TextWidthHook(font, "&");
        DrawLine(static_cast<int16_t>(x + px), uy, static_cast<int16_t>(x + px + cw - 1), uy);
    }
}

char* StripHotkey(char* dest, const char* src)
{
    // Writing never overtakes reading, so dest may be src.
    char* out = dest;
    char* lastNonBlank = nullptr;
    for (const char* in = src;; ++in) {
        char c = *in;
        if (c == '&')
            continue;
        if (c == LABEL_AMPERSAND)
            c = '&';
        *out = c;
        if (c == '\0')
            break;
        if (c != ' ')
            lastNonBlank = out;
        ++out;
    }
    if (lastNonBlank)
        lastNonBlank[1] = '\0';
    return dest;
}

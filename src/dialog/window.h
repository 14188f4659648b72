// Framed windows that can put the screen under them back when they close.
#pragma once
#include <cstdint>

constexpr uint16_t WIN_BORDER_MASK = 0x000F;
constexpr uint16_t WIN_SHADOW = 0x0010;
constexpr uint16_t WIN_SMALL_FONT = 0x0020;
constexpr uint16_t WIN_SAVE_UNDER = 0x0040;

struct Window {
    uint8_t* saveUnder;
    uint16_t flags;
    uint16_t font;
    int16_t x1, y1;
    int16_t x2, y2;
    int16_t clientX, clientY;
    int16_t clientWidth, clientHeight;
};

Window* OpenWindow(uint16_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* title);
void CloseWindow(Window* window);
void InsetWindow(Window* window, int16_t n);

// The text hooks, hotkey labels and window text.
#pragma once
#include <cstdint>

#include "dialog/window.h"

typedef int16_t (*DrawTextFn)(int16_t x, int16_t y, int16_t rule, uint16_t font, const char* text);
typedef int16_t (*TextWidthFn)(uint16_t font, const char* text);
typedef int16_t (*TextHeightFn)(uint16_t font);

// Label drawing measures through TextWidthHook to place the hotkey underline, so a replaced
// DrawTextHook needs a matching width hook.
extern DrawTextFn DrawTextHook;
extern TextWidthFn TextWidthHook;
extern TextHeightFn TextHeightHook;

int16_t DefDrawText(int16_t x, int16_t y, int16_t rule, uint16_t font, const char* text);
// The font's high byte is the character width and its low byte the height: 0x0A0B makes "abc" 30
// wide.
int16_t DefTextWidth(uint16_t font, const char* text);
int16_t DefTextHeight(uint16_t font);

// Character 19 stands for a literal "&" in a label.
constexpr char LABEL_AMPERSAND = 19;

void WindowText(const Window* window, int16_t x, int16_t y, const char* text);
int16_t LabelWidth(uint16_t font, const char* text);
// Draws nothing for a label over 79 characters.
void DrawLabel(int16_t x, int16_t y, int16_t writeRule, uint16_t font, const char* text);
char* StripHotkey(char* dest, const char* src);

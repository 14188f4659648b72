// The drawing state and the primitives every window, dialog and item draws with.
#pragma once
#include <cstdint>

struct GraphState {
    int16_t PosX;
    int16_t PosY;
    uint16_t Font;
    int16_t Rule;
    int16_t Color;
    uint16_t LineStyle;
    uint8_t FillPattern[8];
};

extern GraphState graphState;

// A coordinate worked out in int (C's arithmetic on 16-bit values), as the primitives take it.
constexpr int16_t Coord(int v) { return static_cast<int16_t>(v); }

constexpr uint16_t FONT_10X11 = 0x0A0B;
constexpr uint16_t FONT_8X8 = 0x0808;

void SetPos(int16_t x, int16_t y);
void SetFont(uint16_t font);
void SetRule(int16_t rule);
void SetColor(int16_t colour);
void SetLineStyle(uint16_t pattern);
void SetFillPattern(const uint8_t* pattern);

void BeginDraw();
void EndDraw();
void ApplyGraphState();

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t fill);
void InvertBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void PlotPoint(int16_t x, int16_t y);
void TextAt(int16_t x, int16_t y, const char* text);
void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ScrollBox(int16_t direction, int16_t distance, int16_t si, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
uint8_t* SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);
void RestoreImage(int16_t x, int16_t y, int16_t rule, const uint8_t* buffer);
void DrawFKeyBar(const char* const labels[10]);

// Bytes SaveImage needs for the rectangle.
uint16_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Test seam: the state as the program starts (all zero, no guard open).
void ResetGraphState();

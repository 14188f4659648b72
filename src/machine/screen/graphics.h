// The palmtop's graphics service (interrupt 5Fh): one function per service function.
#pragma once
#include <cstdint>

class GraphicsService {
public:
    virtual ~GraphicsService() = default;
    virtual uint16_t SetMode(uint8_t mode) = 0;                    // 00h: 06h graphics, 03h text; returns AX
    virtual void SetFillPattern(const uint8_t* pattern) = 0;       // 01h: 8 bytes
    virtual void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) = 0;  // 04h
    virtual void Box(uint8_t fill, int16_t x, int16_t y) = 0;      // 05h: from the current position
    virtual void Line(int16_t x, int16_t y) = 0;                   // 06h: from the current position
    virtual void Point(int16_t x, int16_t y) = 0;                  // 07h
    virtual void Move(int16_t x, int16_t y) = 0;                   // 08h
    virtual void Color(uint8_t colour) = 0;                        // 09h
    virtual void Rule(uint8_t rule) = 0;                           // 0Ah: 0 paint, 3 invert, 8 opaque text
    virtual void LineStyle(uint16_t pattern) = 0;                  // 0Bh
    virtual void SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) = 0;  // 0Dh
    virtual void PutImage(uint8_t rule, int16_t x, int16_t y, const uint8_t* buffer) = 0;      // 0Eh
    virtual void Text(int16_t x, int16_t y, const char* text) = 0; // 0Fh, AL = 0
    virtual uint32_t FontLookup(uint16_t font) = 0;                // 10h: DX:AX; AX = 8 for 0A0Bh when present
    virtual void FontSelect(uint32_t address) = 0;                 // 11h
    // 12h: scroll the rectangle from the current position to (x2, y2); dir 2 up, 3 down.
    virtual void Scroll(uint8_t dir, uint16_t distance, uint16_t si, int16_t x2, int16_t y2) = 0;
};

// What interrupt 5Fh does with no service behind it: nothing, and AX comes back as it went in
// (function 10h leaves AX = 1000h, which is not 8).
class AbsentGraphics final : public GraphicsService {
public:
    uint16_t SetMode(uint8_t mode) override { return mode; }
    void SetFillPattern(const uint8_t*) override {}
    void SetClip(int16_t, int16_t, int16_t, int16_t) override {}
    void Box(uint8_t, int16_t, int16_t) override {}
    void Line(int16_t, int16_t) override {}
    void Point(int16_t, int16_t) override {}
    void Move(int16_t, int16_t) override {}
    void Color(uint8_t) override {}
    void Rule(uint8_t) override {}
    void LineStyle(uint16_t) override {}
    void SaveImage(int16_t, int16_t, int16_t, int16_t, uint8_t*) override {}
    void PutImage(uint8_t, int16_t, int16_t, const uint8_t*) override {}
    void Text(int16_t, int16_t, const char*) override {}
    uint32_t FontLookup(uint16_t) override { return 0x1000; }
    void FontSelect(uint32_t) override {}
    void Scroll(uint8_t, uint16_t, uint16_t, int16_t, int16_t) override {}
};

// Helpers for the framebuffer's pixel tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/screen/framebuffer.h"

class FramebufferTest : public ::testing::Test {
protected:
    void SetUp() override { fb.SetMode(0x06); }

    // Pixels of row y from x1 to x2 as '#' (colour 1) and '.' (colour 0).
    std::string Row(int y, int x1, int x2) const
    {
        std::string s;
        for (int x = x1; x <= x2; ++x)
            s += fb.Pixel(x, y) ? '#' : '.';
        return s;
    }
    int CountSet(int x1, int y1, int x2, int y2) const
    {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                n += fb.Pixel(x, y);
        return n;
    }
    void SetPixel(int x, int y, int v)
    {
        uint8_t& b = fb.MutableBits()[y * Framebuffer::kStride + x / 8];
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
        b = v ? (b | bit) : (b & ~bit);
    }
    // A screen full of an irregular picture, so that moved or copied pixels are told apart.
    void Scribble()
    {
        uint32_t seed = 12345;
        for (int i = 0; i < Framebuffer::kStride * Framebuffer::kHeight; ++i) {
            seed = seed * 1103515245u + 12345u;
            fb.MutableBits()[i] = static_cast<uint8_t>(seed >> 16);
        }
    }
    // Sets colour 1 and rule 0 for it.
    void SolidBox(int x1, int y1, int x2, int y2)
    {
        fb.Color(1);
        fb.Rule(0);
        fb.Move(static_cast<int16_t>(x1), static_cast<int16_t>(y1));
        fb.Box(1, static_cast<int16_t>(x2), static_cast<int16_t>(y2));
    }

    Framebuffer fb;
};

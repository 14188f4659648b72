// A graphics service for tests that logs every call with its arguments, one string a call:
// coordinates in decimal, codes, patterns and line styles in upper-case hex, for example
// "Move(10,20)", "Box(1,30,40)", "LineStyle(AAAA)", "FontLookup(0A0B)", "FontSelect(0A0B0008)",
// "SetFillPattern(55AA55AA55AA55AA)", "Text(12,40,\"OK\")", "Scroll(2,11,0,100,80)".
// It answers FontLookup as the framebuffer does (AX = 8 for 0A0Bh and 0808h), and it can pass
// every call on to a real service so that a test sees the calls and the pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "machine/screen/graphics.h"

class RecordingGraphics final : public GraphicsService {
public:
    explicit RecordingGraphics(GraphicsService* forward = nullptr) : forward_(forward) {}

    uint16_t SetMode(uint8_t mode) override;
    void SetFillPattern(const uint8_t* pattern) override;
    void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    void Box(uint8_t fill, int16_t x, int16_t y) override;
    void Line(int16_t x, int16_t y) override;
    void Point(int16_t x, int16_t y) override;
    void Move(int16_t x, int16_t y) override;
    void Color(uint8_t colour) override;
    void Rule(uint8_t rule) override;
    void LineStyle(uint16_t pattern) override;
    void SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) override;
    void PutImage(uint8_t rule, int16_t x, int16_t y, const uint8_t* buffer) override;
    void Text(int16_t x, int16_t y, const char* text) override;
    uint32_t FontLookup(uint16_t font) override;
    void FontSelect(uint32_t address) override;
    void Scroll(uint8_t dir, uint16_t distance, uint16_t si, int16_t x2, int16_t y2) override;

    const std::vector<std::string>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // Index of the first call at or after `from` that starts with `prefix`, or -1.
    int Find(const std::string& prefix, size_t from = 0) const;
    int Count(const std::string& prefix) const;
    bool Contains(const std::string& call) const;
    // The calls from `from` on, joined with spaces: handy in a failure message.
    std::string Joined(size_t from = 0) const;
    // The calls from `from` on equal `want`; on failure the message shows both lists.
    ::testing::AssertionResult Equals(const std::vector<std::string>& want, size_t from = 0) const;
    // `want` appears in this order, other calls in between allowed.
    ::testing::AssertionResult InOrder(const std::vector<std::string>& want) const;
    // The buffers of the SaveImage and PutImage calls, in order.
    const std::vector<const uint8_t*>& Buffers() const { return buffers_; }

private:
    void Log(std::string call) { calls_.push_back(std::move(call)); }

    GraphicsService* forward_;
    std::vector<std::string> calls_;
    std::vector<const uint8_t*> buffers_;
};

// The framebuffer's inner loops over the bytes of spans of rows, at the speed the host's
// vector unit gives.
#pragma once
#include <cstdint>

namespace fbspan {

// What a span's source bits do to the screen's bytes.
enum class Op : uint8_t {
    Or,       // paint in colour 1
    AndNot,   // paint in colour 0
    Xor,      // invert
    Copy,     // opaque in colour 1
    CopyNot,  // opaque in colour 0
};

// For `rows` rows of n bytes, dst + r * stride each: dst = op(dst, v) with v the byte
// pattern[(y + r) & 7] (FFh without a pattern), the first and last byte of a row only under
// their masks.
void FillRows(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y, uint8_t firstMask,
              uint8_t lastMask, Op op);

// For `rows` rows of n bytes, dst + r * dstStride and src + r * srcStride (either stride may
// be negative or 0): dst[i] = op(dst[i], the 8 bits of src from bit 8 i + shift), shift 0-7.
// Reads src[0..n-1] of a row, and src[n] as well when shift is not 0.
void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int shift, Op op);

// For `rows` rows, dst + r * stride: op(dst, the 8 bits of src + r * srcStride from bit
// `offset` on, which may be negative; bits outside the row's `size` bytes read as 0) in the
// bits of `mask`. The ends of a span whose source is not byte-aligned with the screen.
void EndBytes(uint8_t* dst, int stride, const uint8_t* src, int srcStride, int rows, int size, int offset,
              uint8_t mask, Op op);

// The loops run on the widest vector unit the processor has; tests can ask for a narrower one
// so that each is tried. Returns the unit now used (never one the processor lacks).
enum class Unit { Plain, Avx2, Avx512 };
Unit UseUnit(Unit unit);

}  // namespace fbspan

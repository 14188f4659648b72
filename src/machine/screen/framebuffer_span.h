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
// be negative or 0): dst[i] = op(dst[i], the 8 bits of src from bit 8 i + shift), shift 0-7,
// the last byte's source bits outside `keep` read as 0. Reads src[0..n-1] of a row, and src[n]
// as well when shift is not 0.
void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int shift, Op op,
              uint8_t keep = 0xFF);

// For `rows` rows of n bytes, dst + r * dstStride: dst[i] = op(dst[i], the 8 bits of the row
// src + r * srcStride from bit offset + 8 i on), the first and last byte only under their masks
// (one byte under both). The first byte may take bits from up to 8 before the row and the last
// byte from past its `size` bytes, which read as 0 (offset >= -8, offset + 8 (n - 1) < 8 size);
// no byte outside the row is read. Bits laid onto the screen from a packed image or line of
// text, in one pass a row.
void PutRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int size, int offset,
             uint8_t firstMask, uint8_t lastMask, Op op);

// The loops run on the widest vector unit the processor has; tests can ask for a narrower one
// so that each is tried. Returns the unit now used (never one the processor lacks).
enum class Unit { Plain, Avx2, Avx512 };
Unit UseUnit(Unit unit);

}  // namespace fbspan

// The framebuffer's inner loops over the whole bytes of a span, at the speed the host's vector
// unit gives; the masked bytes at a span's ends are the caller's.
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

// dst[i] = op(dst[i], v) for n bytes.
void Fill(uint8_t* dst, int n, uint8_t v, Op op);

// dst[i] = op(dst[i], the 8 bits of src from bit 8 i + shift), shift 0-7, for n bytes; reads
// src[0..n-1], and src[n] as well when shift is not 0.
void Copy(uint8_t* dst, const uint8_t* src, int n, int shift, Op op);

// Fill for `rows` rows, dst + r * stride each, with the byte pattern[(y + r) & 7] (FFh without
// a pattern); the first and last byte of each row only under their masks.
void FillRows(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y, uint8_t firstMask,
              uint8_t lastMask, Op op);

// Copy for `rows` rows, dst + r * dstStride from src + r * srcStride (either may be negative).
void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int shift, Op op);

}  // namespace fbspan

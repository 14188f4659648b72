// Baselines at the machine's limit: the bytes of a run of rows touched with the widest loads
// and stores a vector unit has, as a hand-written kernel would.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/screen/framebuffer_span.h"

namespace bench::wide {

// The units this processor has, the plain one first.
std::vector<fbspan::Unit> Units();
const char* Name(fbspan::Unit unit);

// For `rows` rows of n bytes, stride apart: dst |= v.
void OrRows(fbspan::Unit unit, uint8_t* dst, int stride, int rows, int n, uint8_t v);
// For `rows` rows of n bytes: dst = src (the rows may not overlap within a row).
void CopyRows(fbspan::Unit unit, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n);

}  // namespace bench::wide

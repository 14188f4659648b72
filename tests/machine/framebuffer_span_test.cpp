// The span loops against a byte-at-a-time model, for every row width from one byte to past a
// screen row, in every operation, shift and vector unit. Each buffer ends where the loops may
// stop reading, so a sanitized build sees any read or write past it; the bytes between rows and
// before the first are compared too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/screen/framebuffer_span.h"
#include "support/vector_units.h"

namespace {

using fbspan::Op;

constexpr Op kOps[] = {Op::Or, Op::AndNot, Op::Xor, Op::Copy, Op::CopyNot};

uint8_t ApplyOne(uint8_t d, uint8_t s, Op op)
{
    switch (op) {
    case Op::Or: return d | s;
    case Op::AndNot: return static_cast<uint8_t>(d & ~s);
    case Op::Xor: return d ^ s;
    case Op::Copy: return s;
    case Op::CopyNot: return static_cast<uint8_t>(~s);
    }
    return d;
}

uint8_t MaskedOne(uint8_t d, uint8_t s, uint8_t mask, Op op)
{
    return static_cast<uint8_t>((d & ~mask) | (ApplyOne(d, s, op) & mask));
}

// `rows` rows of `n` bytes `stride` apart (negative: from the buffer's end down), `lead` bytes
// before the lowest, the last row's last byte, plus `spare`, the buffer's last.
struct Rows {
    std::vector<uint8_t> bytes;
    int first = 0;   // index of row 0

    Rows(int rows, int n, int stride, int lead, int spare, uint32_t* seed)
    {
        int span = (rows - 1) * std::abs(stride);
        bytes.resize(static_cast<size_t>(lead + span + n + spare));
        for (uint8_t& b : bytes) {
            *seed = *seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(*seed >> 16);
        }
        first = lead + (stride < 0 ? span : 0);
    }
    uint8_t* Row0() { return bytes.data() + first; }
};

class SpanTest : public ::testing::TestWithParam<fbspan::Unit> {
protected:
    void SetUp() override
    {
        if (fbspan::UseUnit(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor lacks the vector unit";
    }
    void TearDown() override { fbspan::UseUnit(fbspan::Unit::Avx512); }

    int Rand(int lo, int hi)   // lo..hi inclusive
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return lo + static_cast<int>((seed_ >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
    // Widths 1 to past a screen row, each taken several times; then a few spans of whole
    // screens, as a fill over rows end to end makes.
    static std::vector<int> Widths()
    {
        std::vector<int> widths;
        for (int n = 1; n <= 130; ++n)
            widths.push_back(n);
        for (int n : {255, 256, 257, 1000, 16000})
            widths.push_back(n);
        return widths;
    }

    uint32_t seed_ = 77;
};

TEST_P(SpanTest, FillRowsMatchesTheByteModel)
{
    const uint8_t pattern[8] = {0x55, 0xAA, 0x0F, 0xF0, 0x81, 0x7E, 0x00, 0xFF};
    for (int n : Widths())
        for (Op op : kOps)
            for (int round = 0; round < 4; ++round) {
                int rows = n > 300 ? 1 : Rand(1, 11);
                int stride = (Rand(0, 3) == 0 ? -1 : 1) * (n + Rand(0, 3));
                bool patterned = Rand(0, 1);
                int y = Rand(0, 199);
                uint8_t firstMask = round == 0 ? 0xFF : static_cast<uint8_t>(Rand(1, 255));
                uint8_t lastMask = round == 0 ? 0xFF : static_cast<uint8_t>(Rand(1, 255));
                Rows got(rows, n, stride, 3, 0, &seed_);
                Rows want = got;
                fbspan::FillRows(got.Row0(), stride, rows, n, patterned ? pattern : nullptr, y, firstMask, lastMask,
                                 op);
                for (int r = 0; r < rows; ++r) {
                    uint8_t v = patterned ? pattern[(y + r) & 7] : 0xFF;
                    uint8_t* row = want.Row0() + r * stride;
                    for (int i = 0; i < n; ++i) {
                        uint8_t m = static_cast<uint8_t>((i == 0 ? firstMask : 0xFF) & (i == n - 1 ? lastMask : 0xFF));
                        row[i] = MaskedOne(row[i], v, m, op);
                    }
                }
                ASSERT_EQ(got.bytes, want.bytes) << "n " << n << " op " << static_cast<int>(op) << " rows " << rows
                                                 << " stride " << stride << " masks " << int{firstMask} << "/"
                                                 << int{lastMask} << (patterned ? " patterned" : "");
            }
}

TEST_P(SpanTest, CopyRowsMatchesTheByteModel)
{
    for (int n : Widths())
        for (Op op : kOps)
            for (int shift = 0; shift < 8; ++shift) {
                int rows = n > 300 ? 1 : Rand(1, 9);
                int dstStride = (Rand(0, 3) == 0 ? -1 : 1) * (n + Rand(0, 3));
                // A source row read again for every row, as a fill's one row is.
                int srcStride = Rand(0, 4) == 0 ? 0 : (Rand(0, 3) == 0 ? -1 : 1) * (n + 1 + Rand(0, 3));
                Rows src(rows, n, srcStride, 0, shift ? 1 : 0, &seed_);
                Rows got(rows, n, dstStride, 2, 0, &seed_);
                Rows want = got;
                const std::vector<uint8_t> before = src.bytes;
                fbspan::CopyRows(got.Row0(), dstStride, src.Row0(), srcStride, rows, n, shift, op);
                for (int r = 0; r < rows; ++r) {
                    const uint8_t* s = src.Row0() + r * srcStride;
                    uint8_t* d = want.Row0() + r * dstStride;
                    for (int i = 0; i < n; ++i) {
                        uint8_t v = shift ? static_cast<uint8_t>(s[i] << shift | s[i + 1] >> (8 - shift)) : s[i];
                        d[i] = ApplyOne(d[i], v, op);
                    }
                }
                ASSERT_EQ(got.bytes, want.bytes) << "n " << n << " op " << static_cast<int>(op) << " shift "
                                                 << shift << " rows " << rows << " strides " << dstStride << "/"
                                                 << srcStride;
                ASSERT_EQ(src.bytes, before);
            }
}

// The last byte's source under a mask, as a saved image's row keeps pixels past its right
// edge as 0.
TEST_P(SpanTest, CopyRowsKeepsTheLastByteUnderItsMask)
{
    for (int n : {1, 7, 8, 9, 31, 32, 33, 62, 63, 64, 65, 80})
        for (int shift : {0, 3})
            for (uint8_t keep : {0x80, 0xF8, 0xFE}) {
                const int rows = 3, stride = n + 1;
                Rows src(rows, n, stride, 0, 1, &seed_);
                Rows got(rows, n, n, 0, 0, &seed_);
                Rows want = got;
                fbspan::CopyRows(got.Row0(), n, src.Row0(), stride, rows, n, shift, Op::Copy, keep);
                for (int r = 0; r < rows; ++r)
                    for (int i = 0; i < n; ++i) {
                        const uint8_t* s = src.Row0() + r * stride;
                        uint8_t v = shift ? static_cast<uint8_t>(s[i] << shift | s[i + 1] >> (8 - shift)) : s[i];
                        want.Row0()[r * n + i] = i == n - 1 ? v & keep : v;
                    }
                ASSERT_EQ(got.bytes, want.bytes) << "n " << n << " shift " << shift << " keep " << int{keep};
            }
}

// Bits laid onto rows from any bit offset the callers give: the first byte's bits may start
// before the source row and the last byte's end past it, where they read as 0. The source rows
// lie end to end without a spare byte, so a sanitized build sees any read outside them.
TEST_P(SpanTest, PutRowsMatchTheBitModel)
{
    for (int n : Widths()) {
        if (n > 300)
            continue;
        for (int round = 0; round < 24; ++round) {
            const Op op = kOps[round % 5];
            // From 8 bits before the row to the last byte's first bit inside it.
            const int size = std::max(1, n - 1 + Rand(0, 2));
            const int offset = Rand(-8, size * 8 - 1 - 8 * (n - 1));
            const int rows = Rand(1, 9);
            const int stride = (Rand(0, 3) == 0 ? -1 : 1) * (n + Rand(0, 3));
            const int srcStride = (Rand(0, 3) == 0 ? -1 : 1) * (size + (Rand(0, 1) ? 0 : Rand(1, 3)));
            const uint8_t firstMask = static_cast<uint8_t>(Rand(1, 255)), lastMask = static_cast<uint8_t>(Rand(1, 255));
            Rows src(rows, size, srcStride, 0, 0, &seed_);
            Rows got(rows, n, stride, 1, 0, &seed_);
            Rows want = got;
            fbspan::PutRows(got.Row0(), stride, src.Row0(), srcStride, rows, n, size, offset, firstMask, lastMask, op);
            for (int r = 0; r < rows; ++r) {
                const uint8_t* s = src.Row0() + r * srcStride;
                uint8_t* d = want.Row0() + r * stride;
                for (int i = 0; i < n; ++i) {
                    uint8_t v = 0;
                    for (int b = 0; b < 8; ++b) {
                        const int bit = offset + 8 * i + b;
                        const int on = bit >= 0 && bit < size * 8 ? s[bit >> 3] >> (7 - (bit & 7)) & 1 : 0;
                        v = static_cast<uint8_t>(v | on << (7 - b));
                    }
                    const uint8_t m = static_cast<uint8_t>((i == 0 ? firstMask : 0xFF) & (i == n - 1 ? lastMask : 0xFF));
                    d[i] = MaskedOne(d[i], v, m, op);
                }
            }
            ASSERT_EQ(got.bytes, want.bytes) << "n " << n << " size " << size << " offset " << offset << " op "
                                             << static_cast<int>(op) << " rows " << rows << " strides " << stride
                                             << "/" << srcStride;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Units, SpanTest, VectorUnits(), VectorUnitName);

}  // namespace

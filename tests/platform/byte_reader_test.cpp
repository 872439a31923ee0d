// The checked little-endian reader: reads inside the range, and every range that ends
// past it or overflows fails through the reader's own function.
#include "ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace {

struct Failed {};
[[noreturn]] void Fail() { throw Failed(); }

const uint8_t Data[8] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF};

TEST(ByteReader, ReadsInsideTheRangeAndFailsPastIt) {
    const ByteReader r(Data, sizeof Data, Fail);
    constexpr uint64_t Huge = std::numeric_limits<uint64_t>::max();
    struct Case {
        const char* what;
        std::function<int64_t()> read;
        bool fails;
        int64_t value;
    };
    const Case cases[] = {
        {"U8 at 0", [&] { return r.U8(0); }, false, 0x01},
        {"U8 of the last byte", [&] { return r.U8(7); }, false, 0xFF},
        {"U8 one past the end", [&] { return r.U8(8); }, true, 0},
        {"U16 little-endian", [&] { return r.U16(0); }, false, 0x0201},
        {"U16 ending at the end", [&] { return r.U16(6); }, false, 0xFFFF},
        {"U16 one byte past the end", [&] { return r.U16(7); }, true, 0},
        {"U32 little-endian", [&] { return r.U32(0); }, false, 0x04030201},
        {"U32 ending at the end", [&] { return r.U32(4); }, false, 0xFFFFFFFE},
        {"U32 one byte past the end", [&] { return r.U32(5); }, true, 0},
        {"S16 negative", [&] { return r.S16(4); }, false, -2},
        {"S32 negative", [&] { return r.S32(4); }, false, -2},
        {"U32 at a huge position", [&] { return r.U32(Huge - 1); }, true, 0},
        {"At whose end overflows", [&] { return int64_t(*r.At(1, Huge)); }, true, 0},
        {"At of nothing at the end", [&] { return int64_t(r.At(8, 0) - Data); }, false, 8},
        {"At of nothing past the end", [&] { return int64_t(r.At(9, 0) - Data); }, true, 0},
        {"Sub reads from its start", [&] { return r.Sub(2, 2).U16(0); }, false, 0x0403},
        {"Sub ends where it was cut", [&] { return r.Sub(2, 2).U8(2); }, true, 0},
        {"Sub past the end", [&] { return int64_t(r.Sub(4, 5).Size()); }, true, 0},
        {"Left at the end", [&] { return int64_t(r.Left(8)); }, false, 0},
        {"Left past the end", [&] { return int64_t(r.Left(Huge)); }, false, 0},
        {"Has of a huge length", [&] { return int64_t(r.Has(1, Huge)); }, false, 0},
        {"Has of all", [&] { return int64_t(r.Has(0, 8)); }, false, 1},
        {"no data: nothing to read", [&] { return ByteReader(nullptr, 5, Fail).U8(0); }, true, 0},
    };
    for (const Case& c : cases) {
        if (c.fails) {
            EXPECT_THROW(c.read(), Failed) << c.what;
        } else {
            int64_t v = -1;
            EXPECT_NO_THROW(v = c.read()) << c.what;
            EXPECT_EQ(v, c.value) << c.what;
        }
    }
}

}  // namespace

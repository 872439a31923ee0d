// Bounds-checked little-endian reads over a byte range, for the readers of outside files.
// Every read checks its range first; one past the end calls the reader's fail function,
// which raises the picture class's own error and does not return.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader {
public:
    using FailFunction = void (*)();  // must throw

    ByteReader(const uint8_t* data, size_t size, FailFunction fail) : d_(data), n_(data ? size : 0), fail_(fail) {}

    size_t Size() const { return n_; }
    const uint8_t* Data() const { return d_; }
    // Whether len bytes from pos lie inside the range (no overflow for any values).
    bool Has(uint64_t pos, uint64_t len) const { return pos <= n_ && len <= n_ - pos; }
    // Bytes left from pos (0 past the end).
    uint64_t Left(uint64_t pos) const { return pos <= n_ ? n_ - pos : 0; }
    void Need(uint64_t pos, uint64_t len) const {
        if (!Has(pos, len)) Fail();
    }
    [[noreturn]] void Fail() const {
        fail_();
        __builtin_unreachable();
    }

    uint8_t U8(uint64_t pos) const {
        Need(pos, 1);
        return d_[pos];
    }
    uint16_t U16(uint64_t pos) const {
        Need(pos, 2);
        return static_cast<uint16_t>(d_[pos] | (d_[pos + 1] << 8));
    }
    uint32_t U32(uint64_t pos) const {
        Need(pos, 4);
        return uint32_t(d_[pos]) | (uint32_t(d_[pos + 1]) << 8) | (uint32_t(d_[pos + 2]) << 16) |
               (uint32_t(d_[pos + 3]) << 24);
    }
    int16_t S16(uint64_t pos) const { return static_cast<int16_t>(U16(pos)); }
    int32_t S32(uint64_t pos) const { return static_cast<int32_t>(U32(pos)); }
    float F32(uint64_t pos) const {
        uint32_t v = U32(pos);
        float f;
        __builtin_memcpy(&f, &v, sizeof f);
        return f;
    }
    // len bytes from pos, all of them inside the range.
    const uint8_t* At(uint64_t pos, uint64_t len) const {
        Need(pos, len);
        return d_ + pos;
    }
    // The len bytes from pos as a reader of their own, failing the same way.
    ByteReader Sub(uint64_t pos, uint64_t len) const {
        Need(pos, len);
        return ByteReader(d_ + pos, static_cast<size_t>(len), fail_);
    }

private:
    const uint8_t* d_;
    size_t n_;
    FailFunction fail_;
};

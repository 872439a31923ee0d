// BMP reader: any input either loads or raises the platform's error; a loaded picture
// writes and reads back the same, and draws.
#include "Graphics.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
int64_t Field(const uint8_t* d, size_t size, size_t at, int bytes) {
    if (at + bytes > size) return 0;
    int64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + i];
    return bytes == 4 ? static_cast<int32_t>(v) : static_cast<int16_t>(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Pictures of millions of pixels only cost time here (the limits have their tests).
    const bool core = Field(data, size, 14, 4) == 12;
    const int64_t w = Field(data, size, 18, core ? 2 : 4), h = Field(data, size, core ? 20 : 22, core ? 2 : 4);
    if (std::abs(w) * std::abs(h) > (int64_t(1) << 22)) return 0;
    TBitmap b;
    try {
        b.LoadFromBytes(data, size);
    } catch (const EInvalidGraphic&) {
        return 0;
    } catch (const EOutOfResources&) {
        return 0;
    }
    if (b.Width() <= 0 || b.Height() <= 0) __builtin_trap();
    // Tiny run-length files can declare huge pictures: check the writer on small ones.
    if (int64_t(b.Width()) * b.Height() > (1 << 20)) return 0;
    const std::vector<uint8_t> saved = b.SaveToBytes();
    TBitmap back;
    back.LoadFromBytes(saved.data(), saved.size());
    if (back.Width() != b.Width() || back.Height() != b.Height()) __builtin_trap();
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            uint32_t p = b.ScanLine(y)[x], q = back.ScanLine(y)[x];
            if (b.HasAlpha() ? p != q : (p & 0xFFFFFF) != (q & 0xFFFFFF)) __builtin_trap();
        }
    TBitmap target;
    target.SetSize(16, 16);
    b.SetTransparent(size & 1);
    target.Canvas().StretchDraw(Rect(-3, -2, 11 + static_cast<int>(size % 7), 9), &b);
    return 0;
}

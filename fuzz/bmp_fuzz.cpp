// BMP reader: any input either loads or raises the platform's error; a loaded picture
// writes and reads back the same, and draws.
#include "Graphics.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

// Pixel frames for the picture tests.
#pragma once

#include "Gif.h"
#include "Graphics.h"
#include "Pictures.h"

#include <memory>

// A frame of one colour.
inline TRasterImage FilledRaster(int w, int h, uint32_t colour, bool alpha = false) {
    TRasterImage r;
    r.Width = w;
    r.Height = h;
    r.HasAlpha = alpha;
    r.Pixels.assign(size_t(w) * size_t(h), colour);
    return r;
}

inline std::unique_ptr<TBitmap> BitmapOfRaster(const TRasterImage& r) {
    auto b = std::make_unique<TBitmap>();
    RasterToBitmap(r, *b);
    return b;
}

// A two-frame 4 x 4 GIF of the two colours (0xAARRGGBB), 10 ms each (played at 100 ms).
inline std::vector<uint8_t> TwoFrameGif(uint32_t first, uint32_t second) {
    std::vector<uint8_t> a = EncodeGif(FilledRaster(4, 4, first), clNone), b = EncodeGif(FilledRaster(4, 4, second), clNone);
    size_t tableB = 3 * (size_t(2) << (b[10] & 7));
    std::vector<uint8_t> v(a.begin(), a.end() - 1);
    // The second frame with its own colour table.
    std::vector<uint8_t> desc(b.begin() + 13 + long(tableB), b.begin() + 13 + long(tableB) + 10);
    desc[9] = uint8_t(0x80 | (b[10] & 7));
    v.insert(v.end(), {0x21, 0xF9, 4, 0, 1, 0, 0, 0});
    v.insert(v.end(), desc.begin(), desc.end());
    v.insert(v.end(), b.begin() + 13, b.begin() + 13 + long(tableB));
    v.insert(v.end(), b.begin() + 13 + long(tableB) + 10, b.end());
    return v;
}

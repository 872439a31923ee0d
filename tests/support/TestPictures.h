// Pixel frames for the picture tests.
#pragma once

#include "Gif.h"
#include "Graphics.h"
#include "Pictures.h"

#include <memory>
#include <vector>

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

// A GIF of two w x h frames of one colour each (0xAARRGGBB), delays in hundredths of a second.
inline std::vector<uint8_t> TwoFrameGif(int w, int h, uint32_t first, uint32_t second, int delay) {
    std::vector<uint8_t> a = EncodeGif(FilledRaster(w, h, first), clNone), b = EncodeGif(FilledRaster(w, h, second), clNone);
    const size_t tableA = 3 * (size_t(2) << (a[10] & 7)), tableB = 3 * (size_t(2) << (b[10] & 7));
    const std::vector<uint8_t> gce = {0x21, 0xF9, 4, 0, uint8_t(delay), uint8_t(delay >> 8), 0, 0};
    std::vector<uint8_t> v(a.begin(), a.end() - 1);
    v.insert(v.begin() + long(13 + tableA), gce.begin(), gce.end());
    // The second frame with its own colour table.
    std::vector<uint8_t> desc(b.begin() + long(13 + tableB), b.begin() + long(13 + tableB + 10));
    desc[9] = uint8_t(0x80 | (b[10] & 7));
    v.insert(v.end(), gce.begin(), gce.end());
    v.insert(v.end(), desc.begin(), desc.end());
    v.insert(v.end(), b.begin() + 13, b.begin() + long(13 + tableB));
    v.insert(v.end(), b.begin() + long(13 + tableB + 10), b.end());
    return v;
}

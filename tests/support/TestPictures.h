// Pixel frames for the picture tests.
#pragma once

#include "Gif.h"
#include "Graphics.h"
#include "Pictures.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Little-endian values appended to a file being built.
inline void Put16(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// The checksum of a PNG chunk's type and data.
inline uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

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

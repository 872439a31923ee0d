// Pixel frames for the picture tests.
#pragma once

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

// What the canvas asks of the window system (implemented in qt/QtCanvas.cpp): wide
// strokes as coverage, and text. No Qt types here.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <string>
#include <vector>

struct StrokeSegment {
    double x0, y0, x1, y1;  // pixel centres, relative to the mask's top-left pixel
};

// Pixels whose centres a stroke of the given width covers (round caps and joins, no
// antialiasing): mask[y * stride + x] != 0. The mask is w x h pixels.
void BackendStrokeMask(const std::vector<StrokeSegment>& segments, double width, int w, int h,
                       std::vector<uint8_t>& mask, int& stride);

// Writes text with the font's colour, the top-left corner of its cell at (x, y); with
// opaque, the cell is first filled with bk (0xAARRGGBB). Mixes do not apply to text.
void BackendTextOut(TBitmap& target, int x, int y, const std::string& text, const TFont& font, bool opaque,
                    uint32_t bk);
// Advance width and cell height of the text in the font.
void BackendTextExtent(const TFont& font, const std::string& text, int& width, int& height);

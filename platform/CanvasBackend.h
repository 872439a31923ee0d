// What the canvas asks of the window system (implemented in qt/QtCanvas.cpp): text.
// No Qt types here.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes text with the font's colour, the top-left corner of its cell at (x, y); with
// opaque, the cell is first filled with bk (0xAARRGGBB). Mixes do not apply to text.
// Returns the text's advance width, as BackendTextExtent gives it.
int BackendTextOut(TBitmap& target, int x, int y, const std::string& text, const TFont& font, bool opaque,
                    uint32_t bk);
// Advance width and cell height of the text in the font.
void BackendTextExtent(const TFont& font, const std::string& text, int& width, int& height);
// The bitmap's pixels are about to be freed or replaced: nothing may keep drawing on them.
void BackendReleasePixels(const uint32_t* bits);

// PNG pictures (libpng).
#pragma once

#include "Graphics.h"
#include "Pictures.h"

#include <cstdint>
#include <string>
#include <vector>

// Decodes a PNG file into the frame (every colour type and depth; HasAlpha when the file
// has an alpha channel or a transparent colour). Raises EInvalidGraphic
// "PNG image is not valid" on data it cannot read, cut files included.
void DecodePng(const uint8_t* data, size_t size, TRasterImage& out);
// 8-bit RGB, or RGBA when the frame has alpha.
std::vector<uint8_t> EncodePng(const TRasterImage& image);

class TPNGObject : public TBitmapGraphic {
public:
    const char* ClassName() const override { return "TPNGObject"; }
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    // A picture without an alpha channel gets a fully opaque one; one with it keeps it.
    void CreateAlpha();

protected:
    // Written anew from its pixels, also after loading.
    std::vector<uint8_t> Encode() const override;
    // The alpha channel is blended; Transparent leaves out pixels of the bitmap's
    // transparent colour in a picture without alpha.
    bool DrawTransparent() const override { return transparent_ && !bitmap_.HasAlpha(); }
};

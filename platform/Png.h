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

// Drawn with its alpha channel blended (a transparent colour of the file becomes alpha); a
// picture without one is drawn opaque, Transparent or not.
class TPNGObject : public TBitmapGraphic {
public:
    const char* ClassName() const override { return "TPNGObject"; }
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    // Decodes the file as it is read, without a copy of the whole file.
    void LoadFromFile(const std::string& path) override;
    // A picture without an alpha channel gets a fully opaque one; one with it keeps it.
    void CreateAlpha();

protected:
    // Written anew from its pixels, also after loading.
    std::vector<uint8_t> Encode() const override;
};

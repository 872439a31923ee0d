// Icons (.ico): the image of the best-fitting size, with its transparency.
#pragma once

#include "Graphics.h"
#include "Pictures.h"

#include <cstdint>
#include <string>
#include <vector>

// Decodes the icon image closest to 32 x 32 pixels (the most colours among equals):
// 1, 4, 8, 24 and 32-bit images with their mask, and PNG images. Raises EInvalidGraphic
// "Icon image is not valid" on data it cannot read.
void DecodeIco(const uint8_t* data, size_t size, TRasterImage& out);
// One 32-bit image with its mask.
std::vector<uint8_t> EncodeIco(const TRasterImage& image);

class TIcon : public TBitmapGraphic {
public:
    const char* ClassName() const override { return "TIcon"; }
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    // Takes the frame as the icon's one image.
    void AssignRaster(const TRasterImage& image);

protected:
    std::vector<uint8_t> Encode() const override;
};

// The program's own icon, 32 x 32, built into the program.
const TIcon& ApplicationIcon();

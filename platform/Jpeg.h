// JPEG pictures (libjpeg).
#pragma once

#include "Graphics.h"
#include "Pictures.h"

#include <cstdint>
#include <string>
#include <vector>

// Decodes a JPEG file into the frame (grey, colour and CMYK files). Raises EInvalidGraphic
// "JPEG image is not valid" on data it cannot read, cut files included.
void DecodeJpeg(const uint8_t* data, size_t size, TRasterImage& out);
// Baseline or progressive JPEG of the frame's pixels (alpha ignored), quality 1..100.
std::vector<uint8_t> EncodeJpeg(const TRasterImage& image, int quality, bool progressive, bool grayscale);

class TJPEGImage : public TBitmapGraphic {
public:
    const char* ClassName() const override { return "TJPEGImage"; }
    void LoadFromBytes(const uint8_t* data, size_t size) override;

    int CompressionQuality() const { return quality_; }
    void SetCompressionQuality(int q);
    bool ProgressiveEncoding() const { return progressive_; }
    void SetProgressiveEncoding(bool v) { progressive_ = v; }
    bool Grayscale() const { return grayscale_; }
    void SetGrayscale(bool v) { grayscale_ = v; }

protected:
    std::vector<uint8_t> Encode() const override;

private:
    int quality_ = 90;
    bool progressive_ = false;
    bool grayscale_ = false;
};

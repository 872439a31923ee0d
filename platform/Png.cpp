#include "Png.h"

#include "SysUtils.h"

#include <png.h>

#include <cstdio>

namespace {

const char* const InvalidPng = "PNG image is not valid";

// The simplified libpng interface keeps its error jumps inside libpng and reports
// failures by its return value.
struct ImageGuard {
    // Freed by the guard on every way out, exceptions included.
    png_image image{};
    ImageGuard() { image.version = PNG_IMAGE_VERSION; }
    ~ImageGuard() { png_image_free(&image); }
};

// The pixels of a file whose header was read, straight into a frame of the budget.
void FinishPng(ImageGuard& g, TRasterImage& out) {
    TRasterImage image;
    AllocateRaster(image, g.image.width, g.image.height, InvalidPng);
    image.HasAlpha = (g.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    g.image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&g.image, nullptr, image.Pixels.data(), image.Width * 4, nullptr))
        throw EInvalidGraphic(InvalidPng);
    out = std::move(image);
}

}  // namespace

void DecodePng(const uint8_t* data, size_t size, TRasterImage& out) {
    if (!data || size < 8) throw EInvalidGraphic(InvalidPng);
    ImageGuard g;
    if (!png_image_begin_read_from_memory(&g.image, data, size)) throw EInvalidGraphic(InvalidPng);
    FinishPng(g, out);
}

std::vector<uint8_t> EncodePng(const TRasterImage& image) {
    if (image.Width <= 0 || image.Height <= 0) throw EInvalidGraphic(InvalidPng);
    ImageGuard g;
    g.image.width = static_cast<png_uint_32>(image.Width);
    g.image.height = static_cast<png_uint_32>(image.Height);
    g.image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> rgb;
    const void* pixels = image.Pixels.data();
    int stride = image.Width * 4;
    if (!image.HasAlpha) {
        g.image.format = PNG_FORMAT_BGR;
        rgb.resize(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 3);
        uint8_t* d = rgb.data();
        // Drops the alpha byte: 0xFF112233 is written as 33 22 11, the order of PNG_FORMAT_BGR.
        for (uint32_t p : image.Pixels) {
            *d++ = static_cast<uint8_t>(p);
            *d++ = static_cast<uint8_t>(p >> 8);
            *d++ = static_cast<uint8_t>(p >> 16);
        }
        pixels = rgb.data();
        stride = image.Width * 3;
    }
    png_alloc_size_t size = 0;
    // Without a buffer this call only reports the size needed; the second call writes.
    if (!png_image_write_to_memory(&g.image, nullptr, &size, 0, pixels, stride, nullptr))
        throw EInvalidGraphic(InvalidPng);
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&g.image, bytes.data(), &size, 0, pixels, stride, nullptr))
        throw EInvalidGraphic(InvalidPng);
    bytes.resize(size);
    return bytes;
}

// ---- TPNGObject ----

void TPNGObject::LoadFromBytes(const uint8_t* data, size_t size) {
    TRasterImage image;
    DecodePng(data, size, image);
    TakeRaster(std::move(image), nullptr, 0);
}

void TPNGObject::LoadFromFile(const std::string& path) {
    std::FILE* file = OpenPictureFile(path);
    struct Close {
        std::FILE* file;
        ~Close() { std::fclose(file); }
    } close{file};
    ImageGuard g;
    if (!png_image_begin_read_from_stdio(&g.image, file)) throw EInvalidGraphic(InvalidPng);
    TRasterImage image;
    FinishPng(g, image);
    TakeRaster(std::move(image), nullptr, 0);
}

std::vector<uint8_t> TPNGObject::Encode() const {
    return EncodePng(Raster());
}

void TPNGObject::CreateAlpha() {
    if (bitmap_.HasAlpha()) return;
    // The alpha bytes are filled before the flag is set, since from then on they count as opacity.
    for (int y = 0; y < bitmap_.Height(); ++y) {
        uint32_t* row = bitmap_.ScanLine(y);
        for (int x = 0; x < bitmap_.Width(); ++x) row[x] |= 0xFF000000u;
    }
    bitmap_.SetHasAlpha(true);
    Changed();
}

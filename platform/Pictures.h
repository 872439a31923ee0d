// Pictures: the picture that an image shows, the picture classes registered by file
// extension, and the pixel frames that the file decoders fill.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Pixels 0xAARRGGBB, row 0 at the top; alpha is 0xFF everywhere unless HasAlpha.
struct TRasterImage {
    int Width = 0;
    int Height = 0;
    bool HasAlpha = false;
    TPixelBuffer Pixels;
    uint32_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width); }
    const uint32_t* Row(int y) const {
        return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width);
    }
};

// The picture budget: a picture read from a file, with every copy that its holder keeps
// of it, takes at most MaxPictureBytes, and each side is 1 to MaxBitmapSide pixels.
constexpr int64_t MaxPictureBytes = int64_t(256) << 20;
// Whether width x height pixels of bytesPerPixel bytes, kept as many times as the current
// TPictureCopies says, and extraBytes more fit the budget. Computed in 64 bits before
// anything is allocated; zero or negative sides do not fit.
bool PictureSizeFits(int64_t width, int64_t height, int64_t bytesPerPixel = 4, int64_t extraBytes = 0);
// The same, raising EInvalidGraphic(invalidText) when the size does not fit.
void CheckPictureSize(int64_t width, int64_t height, const char* invalidText, int64_t bytesPerPixel = 4,
                      int64_t extraBytes = 0);

// While one lives, pictures are read for a holder that keeps `copies` copies of their
// pixels in all (a speed button's glyph and its state images: 2); the budget covers them.
class TPictureCopies {
public:
    explicit TPictureCopies(int copies);
    ~TPictureCopies();
    TPictureCopies(const TPictureCopies&) = delete;
    TPictureCopies& operator=(const TPictureCopies&) = delete;

private:
    int saved_;
};

// Sizes the frame (pixels unset, for the decoder to write) or raises
// EInvalidGraphic(invalidText) when the size does not fit the budget.
void AllocateRaster(TRasterImage& image, int64_t width, int64_t height, const char* invalidText);

// The frame's pixels into a bitmap of its size (taken over when the frame is given up),
// and back.
void RasterToBitmap(const TRasterImage& image, TBitmap& bitmap);
void RasterToBitmap(TRasterImage&& image, TBitmap& bitmap);
void BitmapToRaster(const TBitmap& bitmap, TRasterImage& image);

// The bytes of a picture file; EFOpenError when it cannot be read.
std::string ReadPictureFile(const std::string& path);
// The same file open for reading as it is decoded; EFOpenError when it cannot be opened.
std::FILE* OpenPictureFile(const std::string& path);

// Writes a whole file, replacing it without ever leaving it cut; EFCreateError
// "Cannot create file "%s". %s" when it cannot.
void WritePictureFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A picture shown through one bitmap: the base of the file picture classes. A picture
// loaded from a file keeps the file's bytes and writes them back unchanged.
class TBitmapGraphic : public TGraphic {
public:
    int Width() const override { return bitmap_.Width(); }
    int Height() const override { return bitmap_.Height(); }
    // Reads the file; the bytes it keeps are the ones read, not a copy of them.
    void LoadFromFile(const std::string& path) override;
    void SaveToFile(const std::string& path) const override;
    // The file's bytes as read, or the picture in the class's format.
    std::vector<uint8_t> SaveToBytes() const;
    void Draw(TCanvas& canvas, const TRect& dest) const override;
    // What is shown.
    const TBitmap& Bitmap() const { return bitmap_; }
    // Whether drawing leaves out the bitmap's transparent colour.
    bool DrawsTransparent() const { return DrawTransparent(); }
    // Takes over a bitmap's pixels (an empty bitmap gives an empty picture).
    virtual void Assign(const TBitmap& bitmap);

protected:
    // A copy of what is shown.
    TRasterImage Raster() const;
    // The picture in the class's format.
    virtual std::vector<uint8_t> Encode() const = 0;
    // Transparent drawing leaves out the bitmap's transparent colour.
    virtual bool DrawTransparent() const { return false; }
    // New pixels, taken over, with the bytes they were read from (none for a taken-over
    // picture).
    void TakeRaster(TRasterImage&& image, const uint8_t* source, size_t size);
    // Keeps the bytes the picture was read from (none: keeps none).
    void KeepSource(const uint8_t* source, size_t size);
    TBitmap bitmap_;
    std::string source_;

private:
    // The file's bytes while LoadFromFile reads them, to be taken over by KeepSource.
    std::string* fileBytes_ = nullptr;
};

// The error text of the graphic's class for data it cannot take ("PNG image is not valid").
const char* InvalidPictureText(const TGraphic& graphic);

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// The graphic an image shows (or none), loaded by the file's extension.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Takes the graphic over (nullptr empties the picture).
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    // The graphic as a bitmap; an empty picture or one of another class is replaced by an
    // empty bitmap first.
    TBitmap& Bitmap();
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Picks the class by the extension (without regard to case), lets a new graphic of it
    // read the file and then takes it. On an error the picture is kept.
    void LoadFromFile(const std::string& path);
    // Writes the graphic in its own format; an empty picture writes nothing.
    void SaveToFile(const std::string& path) const;

    // Called after the graphic was replaced or changed itself.
    std::function<void()> OnChange;

    // Registers (or replaces) the class for an extension, given without the dot; no
    // factory takes the extension out.
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TGraphicFactory factory);
    static bool FileFormatRegistered(const std::string& extension);
    // A new graphic for the extension; EInvalidGraphic "Unknown picture file extension (.%s)".
    static std::unique_ptr<TGraphic> CreateForExtension(const std::string& extension);

private:
    void Changed();
    std::unique_ptr<TGraphic> graphic_;
};

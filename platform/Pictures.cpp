#include "Pictures.h"

#include "Gif.h"
#include "Icon.h"
#include "Jpeg.h"
#include "Png.h"
#include "SysUtils.h"

#include <cstring>
#include <map>

namespace {

// How many copies of a picture's pixels its holder keeps (TPictureCopies).
int KeptCopies = 1;

}  // namespace

bool PictureSizeFits(int64_t width, int64_t height, int64_t bytesPerPixel, int64_t extraBytes) {
    if (width <= 0 || height <= 0 || width > MaxBitmapSide || height > MaxBitmapSide) return false;
    if (bytesPerPixel < 0 || extraBytes < 0 || extraBytes > MaxPictureBytes) return false;
    // Both sides are at most 2^14 and a pixel a few bytes: no overflow.
    return width * height * bytesPerPixel * KeptCopies <= MaxPictureBytes - extraBytes;
}

void CheckPictureSize(int64_t width, int64_t height, const char* invalidText, int64_t bytesPerPixel,
                      int64_t extraBytes) {
    if (!PictureSizeFits(width, height, bytesPerPixel, extraBytes)) throw EInvalidGraphic(invalidText);
}

TPictureCopies::TPictureCopies(int copies) : saved_(KeptCopies) { KeptCopies = copies < 1 ? 1 : copies; }

TPictureCopies::~TPictureCopies() { KeptCopies = saved_; }

void AllocateRaster(TRasterImage& image, int64_t width, int64_t height, const char* invalidText) {
    CheckPictureSize(width, height, invalidText);
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Pixels.resize(static_cast<size_t>(width * height));
}

void RasterToBitmap(const TRasterImage& image, TBitmap& bitmap) {
    if (bitmap.Width() == image.Width && bitmap.Height() == image.Height && bitmap.Bits()) {
        std::memcpy(bitmap.Bits(), image.Pixels.data(), image.Pixels.size() * 4);
        bitmap.SetHasAlpha(image.HasAlpha);
        return;
    }
    bitmap.TakePixels(image.Width, image.Height, TPixelBuffer(image.Pixels), image.HasAlpha);
}

void RasterToBitmap(TRasterImage&& image, TBitmap& bitmap) {
    bitmap.TakePixels(image.Width, image.Height, std::move(image.Pixels), image.HasAlpha);
    image = TRasterImage();
}

void BitmapToRaster(const TBitmap& bitmap, TRasterImage& image) {
    image.Width = bitmap.Width();
    image.Height = bitmap.Height();
    image.HasAlpha = bitmap.HasAlpha();
    const uint32_t* bits = bitmap.Bits();
    image.Pixels.assign(bits, bits ? bits + static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) : bits);
    // Without an alpha channel the top byte carries no meaning, so it is forced to 0xFF:
    // 0x00112233 becomes 0xFF112233.
    if (!image.HasAlpha)
        for (uint32_t& p : image.Pixels) p |= 0xFF000000u;
}

void WritePictureFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFileReplacing(path, bytes.data(), bytes.size());
}

// ---- TBitmapGraphic ----

void TBitmapGraphic::SaveToFile(const std::string& path) const { WritePictureFile(path, SaveToBytes()); }

std::vector<uint8_t> TBitmapGraphic::SaveToBytes() const {
    return source_.empty() ? Encode() : std::vector<uint8_t>(source_.begin(), source_.end());
}

void TBitmapGraphic::LoadFromFile(const std::string& path) {
    std::string data = ReadPictureFile(path);
    fileBytes_ = &data;
    struct Forget {
        std::string*& bytes;
        ~Forget() { bytes = nullptr; }
    } forget{fileBytes_};
    LoadFromBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

void TBitmapGraphic::KeepSource(const uint8_t* source, size_t size) {
    if (fileBytes_ && source == reinterpret_cast<const uint8_t*>(fileBytes_->data()) && size == fileBytes_->size())
        source_ = std::move(*fileBytes_);
    else if (source)
        source_.assign(reinterpret_cast<const char*>(source), size);
    else
        source_.clear();
}

void TBitmapGraphic::Draw(TCanvas& canvas, const TRect& dest) const {
    if (!Empty()) canvas.DrawBitmap(dest, bitmap_, Rect(0, 0, Width(), Height()), DrawTransparent());
}

void TBitmapGraphic::Assign(const TBitmap& bitmap) {
    TRasterImage image;
    BitmapToRaster(bitmap, image);
    TakeRaster(std::move(image), nullptr, 0);
}

TRasterImage TBitmapGraphic::Raster() const {
    TRasterImage image;
    BitmapToRaster(bitmap_, image);
    return image;
}

void TBitmapGraphic::TakeRaster(TRasterImage&& image, const uint8_t* source, size_t size) {
    RasterToBitmap(std::move(image), bitmap_);
    KeepSource(source, size);
    Changed();
}

const char* InvalidPictureText(const TGraphic& graphic) {
    const std::string name = graphic.ClassName();
    if (name == "TBitmap") return "Bitmap image is not valid";
    if (name == "TJPEGImage") return "JPEG image is not valid";
    if (name == "TPNGObject") return "PNG image is not valid";
    if (name == "TGIFImage") return "GIF image is not valid";
    if (name == "TIcon") return "Icon image is not valid";
    return "Metafile image is not valid";
}

// ---- the registry ----

namespace {

struct FileFormat {
    std::string description;
    TGraphicFactory factory;
};

template <class T>
std::unique_ptr<TGraphic> Make() {
    return std::make_unique<T>();
}

// Keyed by the lower-cased extension; the built-in classes are there from the first use.
std::map<std::string, FileFormat>& Formats() {
    // As a function-local static, the table is ready even for a registration that runs during
    // static initialisation.
    static std::map<std::string, FileFormat> formats = {
        {"bmp", {"Bitmaps", Make<TBitmap>}},
        {"ico", {"Icons", Make<TIcon>}},
        {"png", {"Portable Network Graphics", Make<TPNGObject>}},
        {"jpg", {"JPEG Image File", Make<TJPEGImage>}},
        {"jpeg", {"JPEG Image File", Make<TJPEGImage>}},
        {"gif", {"GIF Image", Make<TGIFImage>}},
    };
    return formats;
}

// Text after the last "." of the file name, empty when there is none.
std::string ExtensionOf(const std::string& path) {
    std::string ext = ExtractFileExt(path);
    return ext.empty() ? ext : ext.substr(1);
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicFactory factory) {
    if (factory)
        Formats()[LowerCase(extension)] = FileFormat{description, std::move(factory)};
    else
        Formats().erase(LowerCase(extension));
}

bool TPicture::FileFormatRegistered(const std::string& extension) {
    return Formats().count(LowerCase(extension)) != 0;
}

std::unique_ptr<TGraphic> TPicture::CreateForExtension(const std::string& extension) {
    auto it = Formats().find(LowerCase(extension));
    if (it == Formats().end() || !it->second.factory)
        throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", {extension}));
    return it->second.factory();
}

// ---- TPicture ----

TPicture::TPicture() = default;

TPicture::~TPicture() {
    if (graphic_) graphic_->OnChange = nullptr;
}

void TPicture::Changed() {
    if (OnChange) OnChange();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
    // The old graphic's callback holds this picture's address, so it is unhooked before the
    // graphic is let go.
    if (graphic_) graphic_->OnChange = nullptr;
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = [this] { Changed(); };
    Changed();
}

TBitmap& TPicture::Bitmap() {
    auto* b = dynamic_cast<TBitmap*>(graphic_.get());
    if (!b) {
        auto fresh = std::make_unique<TBitmap>();
        b = fresh.get();
        // The pointer b stays valid, since the move hands over the same object. A graphic of
        // another class is lost here, and OnChange fires.
        SetGraphic(std::move(fresh));
    }
    return *b;
}

void TPicture::LoadFromFile(const std::string& path) {
    std::unique_ptr<TGraphic> g = CreateForExtension(ExtensionOf(path));
    g->LoadFromFile(path);
    SetGraphic(std::move(g));
}

void TPicture::SaveToFile(const std::string& path) const {
    if (graphic_ && !graphic_->Empty()) graphic_->SaveToFile(path);
}

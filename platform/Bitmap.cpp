// TGraphic's defaults and TBitmap: the pixel buffer, BMP reading and writing.
#include "ByteReader.h"
#include "CanvasBackend.h"
#include "Graphics.h"
#include "Pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

// ---- TGraphic ----

void TGraphic::SetTransparent(bool v) {
    // Setting the same value again must not report a change.
    if (v == transparent_) return;
    transparent_ = v;
    Changed();
}

std::string ReadPictureFile(const std::string& path) {
    // Only regular files, read without waiting (a pipe or device is refused), at most 1 GiB.
    return ReadStreamFile(path, uint64_t(1) << 30);
}

std::FILE* OpenPictureFile(const std::string& path) {
    int fd = -1;
    try {
        fd = OpenFileForReading(ResolvePath(path));
    } catch (const EInOutError& e) {
        throw EFOpenError(Format("Cannot open file \"%s\". %s", {path, e.Message()}));
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int err = errno;
        ::close(fd);
        throw EFOpenError(Format("Cannot open file \"%s\". %s", {path, InOutErrorText(err)}));
    }
    return file;
}

void TGraphic::LoadFromFile(const std::string& path) {
    const std::string data = ReadPictureFile(path);
    LoadFromBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// The default for graphics that cannot be written; the message names the actual class.
void TGraphic::SaveToFile(const std::string&) const {
    throw EInvalidGraphicOperation(Format("Cannot save a %s", {ClassName()}));
}

// ---- TBitmap ----

namespace {

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Pixel count of a size within the limits; EOutOfResources past them.
size_t CheckedArea(int64_t w, int64_t h) {
    // The sides are tested before the product, which therefore fits easily into 64 bits. Zero
    // passes and gives an area of 0, which SetSize needs for an empty bitmap.
    if (w < 0 || h < 0 || w > MaxBitmapSide || h > MaxBitmapSide || w * h > MaxBitmapPixels)
        throw EOutOfResources("Out of system resources");
    return static_cast<size_t>(w * h);
}

}  // namespace

TBitmap::TBitmap() = default;

// The canvas is not copied: it is bound to the other bitmap, and the copy makes its own on first
// use.
TBitmap::TBitmap(const TBitmap& other)
    : TGraphic(), width_(other.width_), height_(other.height_), hasAlpha_(other.hasAlpha_),
      transparentColorSet_(other.transparentColorSet_), transparentColor_(other.transparentColor_),
      pixels_(other.pixels_) {
    // A member of the base class, so it cannot stand in the initializer list.
    transparent_ = other.transparent_;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    Assign(other);
    return *this;
}

TBitmap::~TBitmap() {
    // The backend is told while the buffer still exists. Assign, SetSize and LoadFromBytes keep
    // the same order before they replace the pixels; new code that swaps the buffer must do so
    // too.
    BackendReleasePixels(Bits());
    delete canvas_;
}

// Copies the picture and its transparency settings but leaves this bitmap's canvas in place.
// Changed comes last, when all fields agree.
void TBitmap::Assign(const TBitmap& other) {
    if (&other == this) return;
    width_ = other.width_;
    height_ = other.height_;
    hasAlpha_ = other.hasAlpha_;
    transparentColorSet_ = other.transparentColorSet_;
    transparentColor_ = other.transparentColor_;
    transparent_ = other.transparent_;
    BackendReleasePixels(Bits());
    pixels_ = other.pixels_;
    Changed();
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    size_t n = CheckedArea(width, height);
    TPixelBuffer fresh;
    try {
        fresh.assign(n, 0xFFFFFFFFu);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of system resources");
    }
    BackendReleasePixels(Bits());
    pixels_.swap(fresh);
    width_ = width;
    height_ = height;
    Changed();
}

// Row 0 is the top one and rows follow each other without padding. The pointer is good only until
// the pixels are replaced. The test for an empty buffer covers a bitmap with a height but no
// width.
uint32_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= height_ || pixels_.empty()) throw EInvalidGraphicOperation("Scan line index out of range");
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
}

const uint32_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

TColor TBitmap::TransparentColor() const {
    if (transparentColorSet_) return transparentColor_;
    if (pixels_.empty()) return clNone;
    // Without a colour of its own the bitmap takes its bottom-left pixel: at 16 x 16 that is
    // element 240.
    uint32_t p = pixels_[static_cast<size_t>(height_ - 1) * static_cast<size_t>(width_)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void TBitmap::SetTransparentColor(TColor c) {
    // clDefault goes back to the colour taken from the picture.
    transparentColorSet_ = c != clDefault;
    transparentColor_ = c;
    Changed();
}

TCanvas& TBitmap::Canvas() {
    // Made on first use and owned by the bitmap, whose destructor deletes it.
    if (!canvas_) canvas_ = new TCanvas(this);
    return *canvas_;
}

void TBitmap::Draw(TCanvas& canvas, const TRect& dest) const {
    if (Empty()) return;
    canvas.DrawBitmap(dest, *this, Rect(0, 0, width_, height_), Transparent());
}

// ---- BMP reading ----

namespace {

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // Finds the lowest set bit and the length of the run of ones from there: 0x07E0 gives shift 5
    // and 6 bits. A zero mask must leave first, as the search for a set bit would find none.
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    uint32_t Get(uint32_t v) const {
        if (!mask) return 0;
        uint32_t x = (v & mask) >> shift;
        // Wide channels keep their top 8 bits; narrow ones are scaled with rounding, so 5 bits of
        // 16 give (4080 + 15) / 31 = 132 and 31 gives 255.
        if (bits >= 8) return x >> (bits - 8);
        uint32_t max = (1u << bits) - 1;
        return (x * 255 + max / 2) / max;
    }
};

// The order matters: LoadFromBytes refuses any value above BI_BITFIELDS.
enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// Decodes the run-length rows (bottom-up, file row 0 is the bottom row) straight into the
// pixels through the palette; pixels that no run reaches keep the colour of index 0.
void DecodeRle(const ByteReader& r, uint64_t pos, bool four, int w, int h, const std::vector<uint32_t>& palette,
               uint32_t* px) {
    std::fill(px, px + static_cast<size_t>(w) * static_cast<size_t>(h), palette[0]);
    int x = 0, y = 0;
    auto put = [&](uint32_t v) {
        if (x < w && y < h) px[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + x] = palette[v];
        ++x;
    };
    while (y < h) {
        if (!r.Has(pos, 2)) break;  // a truncated stream keeps what it decoded
        uint32_t count = r.U8(pos), value = r.U8(pos + 1);
        pos += 2;
        if (count) {
            for (uint32_t i = 0; i < count && x < w; ++i) put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // delta
            if (!r.Has(pos, 2)) break;
            x += static_cast<int>(r.U8(pos));
            y += static_cast<int>(r.U8(pos + 1));
            pos += 2;
            if (x > w) x = w;
        } else {  // absolute run of `value` pixels, padded to 16 bits
            uint32_t bytes = four ? (value + 1) / 2 : value;
            if (!r.Has(pos, bytes)) break;
            const uint8_t* in = r.At(pos, bytes);
            for (uint32_t i = 0; i < value; ++i) {
                uint32_t b = in[four ? i / 2 : i];
                if (x < w) put(four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            pos += (bytes + 1) & ~1u;
        }
    }
}

}  // namespace

void TBitmap::TakePixels(int width, int height, TPixelBuffer&& pixels, bool hasAlpha) {
    BackendReleasePixels(Bits());
    pixels_ = std::move(pixels);
    width_ = pixels_.empty() ? 0 : width;
    height_ = pixels_.empty() ? 0 : height;
    hasAlpha_ = hasAlpha;
    Changed();
}

void TBitmap::LoadFromBytes(const uint8_t* data, size_t size) {
    const ByteReader r(data, size, InvalidBitmap);
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') InvalidBitmap();
    const uint64_t offBits = r.U32(10);
    const uint32_t hdr = r.U32(14);
    int64_t w, h;
    uint32_t bpp, compression = BI_RGB, clrUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    bool core = hdr == 12;
    if (core) {
        w = r.U16(18);
        h = r.S16(20);
        bpp = r.U16(24);
    } else {
        if (hdr < 40 || !r.Has(14, hdr)) InvalidBitmap();
        w = r.S32(18);
        h = r.S32(22);
        bpp = r.U16(28);
        compression = r.U32(30);
        clrUsed = r.U32(46);
        if (hdr >= 52) masks[0] = r.U32(54), masks[1] = r.U32(58), masks[2] = r.U32(62);
        if (hdr >= 56) masks[3] = r.U32(66);
        if (compression == BI_BITFIELDS && hdr == 40) {
            masks[0] = r.U32(54);
            masks[1] = r.U32(58);
            masks[2] = r.U32(62);
        }
    }
    const bool topDown = h < 0;
    if (topDown) h = -h;
    if (w <= 0 || h <= 0) InvalidBitmap();
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) InvalidBitmap();
    if (compression == BI_RLE8 && (bpp != 8 || topDown)) InvalidBitmap();
    if (compression == BI_RLE4 && (bpp != 4 || topDown)) InvalidBitmap();
    if (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) InvalidBitmap();
    if (compression > BI_BITFIELDS) InvalidBitmap();
    if (!PictureSizeFits(w, h)) throw EOutOfResources("Out of system resources");

    // Palette: after the header (and the three masks of a bit-field 40-byte header).
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        uint64_t entries = clrUsed ? clrUsed : (uint64_t(1) << bpp);
        entries = std::min<uint64_t>(entries, uint64_t(1) << bpp);  // more colours than the depth can index
        const uint64_t entrySize = core ? 3 : 4;
        const uint64_t palPos = 14 + uint64_t(hdr);
        // A palette running past the file keeps the entries that are there.
        entries = std::min(entries, r.Left(palPos) / entrySize);
        palette.resize(1u << bpp, 0xFF000000u);
        for (uint64_t i = 0; i < entries; ++i) {
            const uint8_t* p = r.At(palPos + i * entrySize, 3);
            palette[i] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    }
    if (offBits >= size) InvalidBitmap();
    const bool rle = compression == BI_RLE4 || compression == BI_RLE8;
    const uint64_t stride = ((uint64_t(w) * bpp + 31) / 32) * 4;
    // Every row must be there before anything is allocated; the last one may lack its padding.
    if (!rle) r.Need(offBits + uint64_t(h - 1) * stride, (uint64_t(w) * bpp + 7) / 8);

    TPixelBuffer px;
    try {
        px.resize(static_cast<size_t>(w * h));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of system resources");
    }
    bool alpha = false;
    if (rle) {
        DecodeRle(r, offBits, compression == BI_RLE4, static_cast<int>(w), static_cast<int>(h), palette, px.data());
    } else {
        Channel cr, cg, cb, ca;
        if (bpp == 16 || bpp == 32) {
            if (compression == BI_BITFIELDS) {
                cr = Channel(masks[0]), cg = Channel(masks[1]), cb = Channel(masks[2]);
                ca = Channel(hdr >= 56 ? masks[3] : 0);
            } else if (bpp == 16) {
                cr = Channel(0x7C00), cg = Channel(0x03E0), cb = Channel(0x001F);
            } else {
                cr = Channel(0xFF0000), cg = Channel(0x00FF00), cb = Channel(0x0000FF);
            }
            alpha = ca.mask != 0;
        }
        for (int64_t fy = 0; fy < h; ++fy) {
            const uint8_t* in = r.At(offBits + uint64_t(fy) * stride, (uint64_t(w) * bpp + 7) / 8);
            uint32_t* out = px.data() + static_cast<size_t>(topDown ? fy : h - 1 - fy) * static_cast<size_t>(w);
            for (int64_t x = 0; x < w; ++x) {
                switch (bpp) {
                    case 1: out[x] = palette[(in[x >> 3] >> (7 - (x & 7))) & 1]; break;
                    case 4: out[x] = palette[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
                    case 8: out[x] = palette[in[x]]; break;
                    case 24:
                        out[x] = 0xFF000000u | (uint32_t(in[3 * x + 2]) << 16) | (uint32_t(in[3 * x + 1]) << 8) | in[3 * x];
                        break;
                    default: {
                        uint32_t v = bpp == 16 ? (in[2 * x] | (uint32_t(in[2 * x + 1]) << 8))
                                               : (in[4 * x] | (uint32_t(in[4 * x + 1]) << 8) |
                                                  (uint32_t(in[4 * x + 2]) << 16) | (uint32_t(in[4 * x + 3]) << 24));
                        uint32_t a = alpha ? ca.Get(v) : 0xFF;
                        out[x] = (a << 24) | (cr.Get(v) << 16) | (cg.Get(v) << 8) | cb.Get(v);
                    }
                }
            }
        }
    }
    // Everything read: only now the bitmap changes.
    TakePixels(static_cast<int>(w), static_cast<int>(h), std::move(px), alpha);
}

// ---- BMP writing ----

std::vector<uint8_t> TBitmap::SaveToBytes() const {
    // An opaque bitmap is written with 24 bits and the 40-byte header; one with alpha needs 32
    // bits and the 108-byte header, which has room for an alpha mask.
    std::vector<uint8_t> out;
    auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    const bool alpha = hasAlpha_;
    const uint32_t hdr = alpha ? 108 : 40;
    const uint32_t bpp = alpha ? 32 : 24;
    const uint64_t stride = ((uint64_t(width_) * bpp + 31) / 32) * 4;
    const uint64_t imageSize = stride * uint64_t(height_);
    // A 2 x 2 opaque bitmap has rows of 6 bytes padded to 8, so 16 bytes of pixels and a file of
    // 14 + 40 + 16 = 70.
    const uint64_t fileSize = 14 + hdr + imageSize;
    out.reserve(static_cast<size_t>(fileSize));
    out.push_back('B');
    out.push_back('M');
    u32(static_cast<uint32_t>(fileSize));
    u32(0);
    // The pixels follow the header directly, at 54 or 122, as no palette is written.
    u32(14 + hdr);
    u32(hdr);
    u32(static_cast<uint32_t>(width_));
    u32(static_cast<uint32_t>(height_));  // bottom-up
    u16(1);
    u16(bpp);
    u32(alpha ? BI_BITFIELDS : BI_RGB);
    u32(static_cast<uint32_t>(imageSize));
    u32(3780);  // 96 dots per inch
    u32(3780);
    u32(0);
    u32(0);
    if (alpha) {
        // Red, green, blue and alpha, at the offsets where LoadFromBytes looks for them, so a
        // saved alpha channel is read back.
        u32(0x00FF0000);
        u32(0x0000FF00);
        u32(0x000000FF);
        u32(0xFF000000);
        u32(0x73524742);  // "sRGB"
        // Fills the header to its stated size: 40 + 5 * 4 + 12 * 4 = 108.
        for (int i = 0; i < 12; ++i) u32(0);
    }
    // Starts with the bottom row, in keeping with the positive height in the header.
    for (int y = height_ - 1; y >= 0; --y) {
        const uint32_t* in = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        size_t start = out.size();
        for (int x = 0; x < width_; ++x) {
            uint32_t p = in[x];
            // Lowest byte first gives the file's order of blue, green, red and, if kept, alpha.
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
            if (alpha) out.push_back(uint8_t(p >> 24));
        }
        while (out.size() - start < stride) out.push_back(0);
    }
    return out;
}

void TBitmap::SaveToFile(const std::string& path) const {
    // The whole file is built in memory first, so a failure while encoding happens before the disk
    // is touched.
    std::vector<uint8_t> bytes = SaveToBytes();
    WriteFileReplacing(path, bytes.data(), bytes.size());
}

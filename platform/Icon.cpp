/*
 * Turns icon files into 32-bit rasters and back. DecodeIco checks the directory, picks one image
 * and hands its bytes to DecodePng or to DecodeDib, while EncodeIco writes a file holding a single
 * 32-bit image. TIcon loads through the first and saves through the second, and ApplicationIcon
 * paints its picture in code, with no file involved. Malformed input and sizes that cannot be
 * encoded end in Invalid(), which raises EInvalidGraphic with one shared text.
 */
#include "Icon.h"

#include "Png.h"
#include "SysUtils.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const InvalidIcon = "Icon image is not valid";

[[noreturn]] void Invalid() { throw EInvalidGraphic(InvalidIcon); }

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

struct Entry {
    int width, height, bits;
    uint32_t size, offset;
};

// A device-independent bitmap of 2 x height rows: the colour rows, then the mask rows.
void DecodeDib(const uint8_t* p, size_t size, TRasterImage& out) {
    if (size < 40) Invalid();
    uint32_t headerSize = U32(p);
    int32_t w = static_cast<int32_t>(U32(p + 4));
    int32_t h2 = static_cast<int32_t>(U32(p + 8));
    uint32_t bits = U16(p + 14), compression = U32(p + 16), used = U32(p + 32);
    if (headerSize < 40 || headerSize > size || w <= 0 || h2 <= 0 || compression != 0) Invalid();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Invalid();
    // The stored height counts colour and mask rows together, so 64 means a picture 32 rows high.
    int64_t h = h2 / 2;
    TRasterImage image;
    AllocateRaster(image, w, h, InvalidIcon);
    image.HasAlpha = true;
    // A used count of 0, or one not below the full table, means the full table: at 8 bits, 16
    // reads 16 entries, but 0 or 300 reads 256. Pixel indexes past a short table become opaque
    // black below.
    uint32_t paletteSize = bits <= 8 ? (used && used < (1u << bits) ? used : (1u << bits)) : 0;
    uint64_t pos = headerSize;
    if (pos + uint64_t(paletteSize) * 4 > size) Invalid();
    const uint8_t* palette = p + pos;
    pos += uint64_t(paletteSize) * 4;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 = 4 words,
    // or 16 bytes. The 64-bit arithmetic keeps a huge width from wrapping past the size checks.
    const uint64_t stride = ((uint64_t(w) * bits + 31) / 32) * 4;
    const uint64_t maskStride = ((uint64_t(w) + 31) / 32) * 4;
    if (pos + stride * uint64_t(h) > size) Invalid();
    const uint8_t* colours = p + pos;
    pos += stride * uint64_t(h);
    // A mask that is cut short is tolerated: with a null mask no pixel is hidden.
    const uint8_t* mask = pos + maskStride * uint64_t(h) <= size ? p + pos : nullptr;
    bool anyAlpha = false;
    for (int64_t y = 0; y < h; ++y) {
        // Rows are stored bottom up, so y = 0 reads the last one.
        const uint8_t* row = colours + stride * uint64_t(h - 1 - y);
        uint32_t* dst = image.Row(static_cast<int>(y));
        for (int32_t x = 0; x < w; ++x) {
            uint32_t px;
            if (bits == 32) {
                px = U32(row + 4 * x);
                // One nonzero alpha byte is enough to trust the alpha channel. If all are zero the
                // picture would be invisible, so the mask decides instead.
                anyAlpha = anyAlpha || (px >> 24) != 0;
            } else if (bits == 24) {
                const uint8_t* q = row + 3 * x;
                px = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
            } else {
                uint32_t index = bits == 8 ? row[x]
                               : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                           : (row[x / 8] >> (7 - x % 8)) & 1;
                px = index < paletteSize ? (0xFF000000u | (U32(palette + 4 * index) & 0xFFFFFFu)) : 0xFF000000u;
            }
            dst[x] = px;
        }
    }
    // Without alpha values of its own the mask says which pixels are left out.
    if (bits != 32 || !anyAlpha) {
        for (int64_t y = 0; y < h; ++y) {
            uint32_t* dst = image.Row(static_cast<int>(y));
            const uint8_t* m = mask ? mask + maskStride * uint64_t(h - 1 - y) : nullptr;
            for (int32_t x = 0; x < w; ++x) {
                // The leftmost pixel is the highest bit: x = 10 tests bit 5 of byte 1.
                bool hidden = m && ((m[x / 8] >> (7 - x % 8)) & 1);
                dst[x] = hidden ? 0 : (dst[x] | 0xFF000000u);
            }
        }
    }
    // Handed over only after every check, so a failure leaves the caller's raster as it was.
    out = std::move(image);
}

}  // namespace

void DecodeIco(const uint8_t* data, size_t size, TRasterImage& out) {
    if (!data || size < 6 || U16(data) != 0 || (U16(data + 2) != 1 && U16(data + 2) != 2)) Invalid();
    uint32_t count = U16(data + 4);
    if (count == 0 || 6 + uint64_t(count) * 16 > size) Invalid();
    const Entry* best = nullptr;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        // The directory has one byte per side, in which 0 stands for 256.
        Entry en{e[0] ? e[0] : 256, e[1] ? e[1] : 256, static_cast<int>(U16(e + 6)), U32(e + 8), U32(e + 12)};
        // An entry that points outside the data is skipped, so the remaining images can still be
        // used.
        if (en.size == 0 || uint64_t(en.offset) + en.size > size) continue;
        entries.push_back(en);
    }
    auto distance = [](const Entry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); };
    // The size nearest 32 x 32 wins: 16 x 16 and 48 x 48 both score 32, and then the greater bit
    // count decides, or the earlier entry if that is equal too. best points into entries, which
    // must not grow from here on.
    for (const Entry& e : entries)
        if (!best || distance(e) < distance(*best) || (distance(e) == distance(*best) && e.bits > best->bits))
            best = &e;
    if (!best) Invalid();
    const uint8_t* p = data + best->offset;
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (best->size >= 8 && std::memcmp(p, pngSignature, 8) == 0) {
        // PNG errors are raised again with the icon's own text.
        try {
            DecodePng(p, best->size, out);
        } catch (const EInvalidGraphic&) {
            Invalid();
        }
        return;
    }
    DecodeDib(p, best->size, out);
}

std::vector<uint8_t> EncodeIco(const TRasterImage& image) {
    const int w = image.Width, h = image.Height;
    if (w <= 0 || h <= 0 || w > 256 || h > 256) Invalid();
    const uint32_t maskStride = ((uint32_t(w) + 31) / 32) * 4;
    const uint32_t dibSize = 40 + uint32_t(w) * uint32_t(h) * 4 + maskStride * uint32_t(h);
    std::vector<uint8_t> v;
    v.reserve(22 + dibSize);
    Put16(v, 0);
    Put16(v, 1);
    Put16(v, 1);
    v.push_back(uint8_t(w == 256 ? 0 : w));
    v.push_back(uint8_t(h == 256 ? 0 : h));
    v.push_back(0);
    v.push_back(0);
    Put16(v, 1);
    Put16(v, 32);
    Put32(v, dibSize);
    // The image follows the 6-byte header and the single 16-byte entry.
    Put32(v, 22);
    Put32(v, 40);
    Put32(v, uint32_t(w));
    // Doubled to count the mask rows, which DecodeDib halves again.
    Put32(v, uint32_t(h) * 2);
    Put16(v, 1);
    Put16(v, 32);
    for (int i = 0; i < 6; ++i) Put32(v, 0);
    for (int y = h - 1; y >= 0; --y) {
        const uint32_t* row = image.Row(y);
        for (int x = 0; x < w; ++x) Put32(v, image.HasAlpha ? row[x] : (row[x] | 0xFF000000u));
    }
    for (int y = h - 1; y >= 0; --y) {
        const uint32_t* row = image.Row(y);
        std::vector<uint8_t> bits(maskStride, 0);
        // Only fully transparent pixels are masked; partly transparent ones keep their alpha in
        // the colour rows.
        for (int x = 0; x < w; ++x)
            if (image.HasAlpha && (row[x] >> 24) == 0) bits[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        v.insert(v.end(), bits.begin(), bits.end());
    }
    return v;
}

// ---- TIcon ----

void TIcon::LoadFromBytes(const uint8_t* data, size_t size) {
    // Decoded into a local first, so data that raises never reaches TakeRaster.
    TRasterImage image;
    DecodeIco(data, size, image);
    image.HasAlpha = true;
    TakeRaster(image, data, size);
}

std::vector<uint8_t> TIcon::Encode() const {
    return EncodeIco(Raster());
}

void TIcon::AssignRaster(const TRasterImage& image) { TakeRaster(image, nullptr, 0); }

// Built on the first call and kept until the program ends, so callers may hold the reference.
const TIcon& ApplicationIcon() {
    // A blue tile with rounded corners and a white "T".
    static const TIcon icon = [] {
        TRasterImage r;
        r.Width = r.Height = 32;
        r.HasAlpha = true;
        r.Pixels.assign(32 * 32, 0);
        for (int y = 1; y < 31; ++y)
            for (int x = 1; x < 31; ++x) {
                // cx and cy measure how far a pixel reaches into a corner and are 0 along the
                // straight parts. Pixel (2, 2) gives 9 + 9 = 18 and is left transparent; (2, 3)
                // gives 9 + 4 = 13 and is painted.
                int cx = x < 5 ? 5 - x : x > 26 ? x - 26 : 0, cy = y < 5 ? 5 - y : y > 26 ? y - 26 : 0;
                if (cx * cx + cy * cy > 16) continue;
                bool bar = (y >= 7 && y < 11 && x >= 7 && x < 25) || (y >= 11 && y < 26 && x >= 14 && x < 18);
                r.Row(y)[x] = bar ? 0xFFFFFFFFu : 0xFF1F5FBFu;
            }
        TIcon i;
        i.AssignRaster(r);
        return i;
    }();
    return icon;
}

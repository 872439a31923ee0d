#include "Icon.h"

#include "ByteReader.h"
#include "Png.h"
#include "SysUtils.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const InvalidIcon = "Icon image is not valid";

[[noreturn]] void Invalid() { throw EInvalidGraphic(InvalidIcon); }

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
// The size and the data are checked before the pixels are allocated.
void DecodeDib(const ByteReader& r, TRasterImage& out) {
    if (r.Size() < 40) Invalid();
    const uint32_t headerSize = r.U32(0);
    const int32_t w = r.S32(4), h2 = r.S32(8);
    const uint32_t bits = r.U16(14), compression = r.U32(16), used = r.U32(32);
    if (headerSize < 40 || headerSize > r.Size() || w <= 0 || h2 <= 0 || compression != 0) Invalid();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Invalid();
    const int64_t h = h2 / 2;
    CheckPictureSize(w, h, InvalidIcon);
    const uint32_t paletteSize = bits <= 8 ? (used && used < (1u << bits) ? used : (1u << bits)) : 0;
    uint64_t pos = headerSize;
    const uint8_t* palette = r.At(pos, uint64_t(paletteSize) * 4);
    pos += uint64_t(paletteSize) * 4;
    const uint64_t stride = ((uint64_t(w) * bits + 31) / 32) * 4;
    const uint64_t maskStride = ((uint64_t(w) + 31) / 32) * 4;
    const uint8_t* colours = r.At(pos, stride * uint64_t(h));
    pos += stride * uint64_t(h);
    const uint8_t* mask = r.Has(pos, maskStride * uint64_t(h)) ? r.At(pos, maskStride * uint64_t(h)) : nullptr;
    TRasterImage image;
    AllocateRaster(image, w, h, InvalidIcon);
    image.HasAlpha = true;
    auto u32 = [](const uint8_t* q) {
        return uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16) | (uint32_t(q[3]) << 24);
    };
    bool anyAlpha = false;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = colours + stride * uint64_t(h - 1 - y);
        uint32_t* dst = image.Row(static_cast<int>(y));
        for (int32_t x = 0; x < w; ++x) {
            uint32_t px;
            if (bits == 32) {
                px = u32(row + 4 * x);
                anyAlpha = anyAlpha || (px >> 24) != 0;
            } else if (bits == 24) {
                const uint8_t* q = row + 3 * x;
                px = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
            } else {
                uint32_t index = bits == 8 ? row[x]
                               : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                           : (row[x / 8] >> (7 - x % 8)) & 1;
                px = index < paletteSize ? (0xFF000000u | (u32(palette + 4 * index) & 0xFFFFFFu)) : 0xFF000000u;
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
                bool hidden = m && ((m[x / 8] >> (7 - x % 8)) & 1);
                dst[x] = hidden ? 0 : (dst[x] | 0xFF000000u);
            }
        }
    }
    out = std::move(image);
}

}  // namespace

void DecodeIco(const uint8_t* data, size_t size, TRasterImage& out) {
    const ByteReader r(data, size, Invalid);
    if (size < 6 || r.U16(0) != 0 || (r.U16(2) != 1 && r.U16(2) != 2)) Invalid();
    const uint32_t count = r.U16(4);
    if (count == 0 || !r.Has(6, uint64_t(count) * 16)) Invalid();
    const Entry* best = nullptr;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = 6 + uint64_t(i) * 16;
        Entry en{r.U8(e) ? r.U8(e) : 256, r.U8(e + 1) ? r.U8(e + 1) : 256, static_cast<int>(r.U16(e + 6)),
                 r.U32(e + 8), r.U32(e + 12)};
        if (en.size == 0 || !r.Has(en.offset, en.size)) continue;
        entries.push_back(en);
    }
    auto distance = [](const Entry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); };
    for (const Entry& e : entries)
        if (!best || distance(e) < distance(*best) || (distance(e) == distance(*best) && e.bits > best->bits))
            best = &e;
    if (!best) Invalid();
    const ByteReader picture = r.Sub(best->offset, best->size);
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (best->size >= 8 && std::memcmp(picture.Data(), pngSignature, 8) == 0) {
        try {
            DecodePng(picture.Data(), picture.Size(), out);
        } catch (const EInvalidGraphic&) {
            Invalid();
        }
        return;
    }
    DecodeDib(picture, out);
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
    TRasterImage image;
    DecodeIco(data, size, image);
    image.HasAlpha = true;
    TakeRaster(std::move(image), data, size);
}

std::vector<uint8_t> TIcon::Encode() const {
    return EncodeIco(Raster());
}

void TIcon::AssignRaster(const TRasterImage& image) { TakeRaster(TRasterImage(image), nullptr, 0); }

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

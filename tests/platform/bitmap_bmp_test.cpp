// BMP reading and writing: files built byte by byte here, of every kind the reader
// knows, and broken ones that must fail cleanly.
#include "Graphics.h"
#include "SysUtils.h"
#include "TestPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct BmpSpec {
    int32_t width = 2, height = 2;  // negative height: top-down
    uint16_t bpp = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> masks;    // after a 40-byte header, or inside a larger one
    Bytes pixels;                   // rows as stored
};

Bytes Build(const BmpSpec& s) {
    Bytes h;
    const bool core = s.headerSize == 12;
    Put32(h, s.headerSize);
    if (core) {
        Put16(h, static_cast<uint32_t>(s.width));
        Put16(h, static_cast<uint32_t>(s.height));
        Put16(h, 1);
        Put16(h, s.bpp);
    } else {
        Put32(h, static_cast<uint32_t>(s.width));
        Put32(h, static_cast<uint32_t>(s.height));
        Put16(h, 1);
        Put16(h, s.bpp);
        Put32(h, s.compression);
        Put32(h, static_cast<uint32_t>(s.pixels.size()));
        Put32(h, 2835);
        Put32(h, 2835);
        Put32(h, static_cast<uint32_t>(s.palette.size()));
        Put32(h, 0);
        if (s.headerSize > 40)
            for (size_t i = 0; i < 4; ++i) Put32(h, i < s.masks.size() ? s.masks[i] : 0);
        while (h.size() < s.headerSize) h.push_back(0);
    }
    if (s.headerSize == 40)
        for (uint32_t m : s.masks) Put32(h, m);
    for (uint32_t c : s.palette) {
        h.push_back(uint8_t(c));
        h.push_back(uint8_t(c >> 8));
        h.push_back(uint8_t(c >> 16));
        if (!core) h.push_back(0);
    }
    Bytes f{'B', 'M'};
    Put32(f, static_cast<uint32_t>(14 + h.size() + s.pixels.size()));
    Put32(f, 0);
    Put32(f, static_cast<uint32_t>(14 + h.size()));
    f.insert(f.end(), h.begin(), h.end());
    f.insert(f.end(), s.pixels.begin(), s.pixels.end());
    return f;
}

// The picture as 0x00RRGGBB rows, top row first.
std::vector<uint32_t> Rgb(const TBitmap& b) {
    std::vector<uint32_t> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) v.push_back(b.ScanLine(y)[x] & 0xFFFFFF);
    return v;
}

TBitmap Load(const Bytes& f) {
    TBitmap b;
    b.LoadFromBytes(f.data(), f.size());
    return b;
}

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;

TEST(BmpRead, TwentyFourBitsBottomUpAndTopDown) {
    BmpSpec s;
    s.width = 3;
    // Rows of 9 bytes padded to 12; the first stored row is the bottom one.
    s.pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,   // bottom: red green blue
                255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0}; // top: white black red
    EXPECT_EQ(Rgb(Load(Build(s))), (std::vector<uint32_t>{W, K, R, R, G, B}));
    s.height = -2;
    TBitmap top = Load(Build(s));
    EXPECT_EQ(Rgb(top), (std::vector<uint32_t>{R, G, B, W, K, R}));
    EXPECT_EQ(top.Width(), 3);
    EXPECT_EQ(top.Height(), 2);
    EXPECT_FALSE(top.HasAlpha());
}

TEST(BmpRead, PaletteDepths) {
    BmpSpec one;
    one.bpp = 1;
    one.width = 9;
    one.height = 1;
    one.palette = {R, B};
    one.pixels = {0b10100000, 0b10000000, 0, 0};
    EXPECT_EQ(Rgb(Load(Build(one))), (std::vector<uint32_t>{B, R, B, R, R, R, R, R, B}));

    BmpSpec four;
    four.bpp = 4;
    four.width = 3;
    four.height = 1;
    four.palette = {K, R, G, B};
    four.pixels = {0x12, 0x30, 0, 0};
    EXPECT_EQ(Rgb(Load(Build(four))), (std::vector<uint32_t>{R, G, B}));

    BmpSpec eight;
    eight.bpp = 8;
    eight.width = 2;
    eight.height = 1;
    eight.palette = {K, W, G};
    eight.pixels = {2, 1, 0, 0};
    EXPECT_EQ(Rgb(Load(Build(eight))), (std::vector<uint32_t>{G, W}));
    // An index past a short palette reads as black, never outside it.
    eight.pixels = {200, 1, 0, 0};
    EXPECT_EQ(Rgb(Load(Build(eight))), (std::vector<uint32_t>{K, W}));

    // A colour count larger than the depth can index: only the first 2 entries count.
    one.palette = {R, B, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G};
    EXPECT_EQ(Rgb(Load(Build(one))), (std::vector<uint32_t>{B, R, B, R, R, R, R, R, B}));

    BmpSpec core = eight;  // the old 12-byte header with 3-byte palette entries
    core.headerSize = 12;
    core.palette = {K, W, G};
    core.pixels = {2, 1, 0, 0};
    EXPECT_EQ(Rgb(Load(Build(core))), (std::vector<uint32_t>{G, W}));
}

TEST(BmpRead, SixteenAndThirtyTwoBitsWithBitFields) {
    BmpSpec s;
    s.bpp = 16;
    s.width = 2;
    s.height = 1;
    s.pixels = {0x00, 0x7C, 0x1F, 0x00};  // 5-5-5: red, blue
    EXPECT_EQ(Rgb(Load(Build(s))), (std::vector<uint32_t>{R, B}));
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};  // 5-6-5
    s.pixels = {0xE0, 0x07, 0x00, 0xF8};  // green, red
    EXPECT_EQ(Rgb(Load(Build(s))), (std::vector<uint32_t>{G, R}));

    BmpSpec a;
    a.bpp = 32;
    a.width = 2;
    a.height = 1;
    a.pixels = {0x11, 0x22, 0x33, 0x80, 0, 0, 0, 0};
    TBitmap plain = Load(Build(a));
    EXPECT_FALSE(plain.HasAlpha());  // no alpha mask: the fourth byte is ignored
    EXPECT_EQ(plain.ScanLine(0)[0], 0xFF332211u);
    a.headerSize = 108;
    a.compression = 3;
    a.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    TBitmap alpha = Load(Build(a));
    EXPECT_TRUE(alpha.HasAlpha());
    EXPECT_EQ(alpha.ScanLine(0)[0], 0x80332211u);
    EXPECT_EQ(alpha.ScanLine(0)[1], 0x00000000u);
}

TEST(BmpRead, RunLengthEncoded) {
    BmpSpec s;
    s.bpp = 8;
    s.compression = 1;
    s.width = 6;
    s.height = 3;
    s.palette = {K, R, G, B};
    s.pixels = {
        3, 1,  0, 3, 2, 3, 1, 0,  0, 0,  // bottom row: 3 x red, absolute [green blue red], end of line
        0, 2, 2, 1,                       // delta: 2 right, 1 up (skips the middle row)
        2, 3, 0, 1,                       // 2 x blue, end of picture
    };
    EXPECT_EQ(Rgb(Load(Build(s))), (std::vector<uint32_t>{K, K, B, B, K, K,  // top
                                                          K, K, K, K, K, K,  // skipped
                                                          R, R, R, G, B, R}));

    BmpSpec f;
    f.bpp = 4;
    f.compression = 2;
    f.width = 5;
    f.height = 1;
    f.palette = {K, R, G, B};
    f.pixels = {3, 0x12, 0, 3, 0x31, 0x20, 0, 1};  // R G R, then absolute B R G (cut at the width)
    EXPECT_EQ(Rgb(Load(Build(f))), (std::vector<uint32_t>{R, G, R, B, R}));

    // Runs past the row end, deltas past the picture and a stream cut short stay inside.
    s.pixels = {255, 1, 0, 255, 255, 0, 2, 255, 255, 3, 2};
    TBitmap b = Load(Build(s));
    EXPECT_EQ(b.Width(), 6);
    s.pixels = {0, 50, 1, 2};  // absolute run longer than the data
    Load(Build(s));
}

TEST(BmpRead, BrokenFilesRaiseAndKeepThePicture) {
    TBitmap keep;
    keep.SetSize(2, 1);
    keep.Canvas().SetPixel(0, 0, clRed);
    BmpSpec good;
    good.width = 1;
    good.height = 1;
    good.pixels = {1, 2, 3, 0};
    Bytes base = Build(good);
    std::vector<Bytes> broken;
    broken.push_back({});
    broken.push_back({'B', 'M'});
    Bytes notBm = base;
    notBm[0] = 'X';
    broken.push_back(notBm);
    broken.push_back(Bytes(base.begin(), base.begin() + 30));  // header cut short
    Bytes noPixels = base;
    noPixels.resize(noPixels.size() - 4);
    broken.push_back(noPixels);
    for (auto [w, h, bpp, comp] : {std::tuple{0, 1, 24, 0}, {1, 0, 24, 0}, {1, 1, 7, 0}, {1, 1, 24, 1},
                                   {1, 1, 8, 2}, {1, 1, 24, 9}, {1, -1, 8, 1}}) {
        BmpSpec s = good;
        s.width = w;
        s.height = h;
        s.bpp = static_cast<uint16_t>(bpp);
        s.compression = static_cast<uint32_t>(comp);
        broken.push_back(Build(s));
    }
    Bytes bigHeader = base;
    bigHeader[14] = 0xFF;  // header larger than the file
    bigHeader[15] = 0xFF;
    broken.push_back(bigHeader);
    Bytes farPixels = base;
    farPixels[10] = 0xFF;  // pixel data offset past the end
    farPixels[13] = 0x7F;
    broken.push_back(farPixels);
    for (const Bytes& f : broken) {
        try {
            keep.LoadFromBytes(f.data(), f.size());
            ADD_FAILURE() << "loaded " << f.size() << " bytes";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Bitmap image is not valid");
        }
        EXPECT_EQ(keep.Width(), 2);
        EXPECT_EQ(keep.Canvas().Pixel(0, 0), clRed);
    }
    // Sizes that overflow or pass the limit: out of resources, nothing allocated.
    for (auto [w, h] : {std::pair{0x7FFFFFFF, 0x7FFFFFFF}, {100000, 1}, {16384, 16384}}) {
        BmpSpec s = good;
        s.width = w;
        s.height = h;
        Bytes f = Build(s);
        EXPECT_THROW(keep.LoadFromBytes(f.data(), f.size()), EOutOfResources);
    }
}

TEST(BmpWrite, RoundTrips) {
    TBitmap b;
    b.SetSize(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) b.ScanLine(y)[x] = 0xFF000000u | uint32_t(x * 40 << 16) | uint32_t(y * 70 << 8) | 9;
    Bytes f = b.SaveToBytes();
    ASSERT_GE(f.size(), 54u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[28], 24);  // 24 bits per pixel
    EXPECT_EQ(f.size(), 54u + 3 * 16);  // rows of 15 bytes padded to 16
    TBitmap back = Load(f);
    EXPECT_EQ(Rgb(back), Rgb(b));

    b.SetHasAlpha(true);
    b.ScanLine(1)[2] = 0x40102030u;
    TBitmap withAlpha = Load(b.SaveToBytes());
    EXPECT_TRUE(withAlpha.HasAlpha());
    EXPECT_EQ(withAlpha.ScanLine(1)[2], 0x40102030u);

    // Through a file, and the file errors.
    TempDir dir;
    std::string path = dir.path() + "/pic.bmp";
    back.SaveToFile(path);
    TBitmap fromFile;
    fromFile.LoadFromFile(path);
    EXPECT_EQ(Rgb(fromFile), Rgb(back));
    EXPECT_THROW(fromFile.LoadFromFile(dir.path() + "/missing.bmp"), EFOpenError);
    EXPECT_THROW(fromFile.LoadFromFile(dir.path()), EFOpenError);
    std::ofstream(dir.path() + "/text.bmp") << "not a picture";
    EXPECT_THROW(fromFile.LoadFromFile(dir.path() + "/text.bmp"), EInvalidGraphic);
    EXPECT_EQ(fromFile.Width(), 5);
}

}  // namespace

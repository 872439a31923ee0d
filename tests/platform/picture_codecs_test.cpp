// The picture file decoders and encoders on their own pixel frames.
#include "Gif.h"
#include "Icon.h"
#include "Jpeg.h"
#include "Png.h"
#include "SysUtils.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Red grows by 4 per column and green by 4 per row, and both wrap after 64 steps, so a 64 x 64
// picture holds 4096 different colours. Blue stays at 0x80.
TRasterImage Gradient(int w, int h, bool alpha = false) {
    TRasterImage r;
    r.Width = w;
    r.Height = h;
    r.HasAlpha = alpha;
    r.Pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The ramp runs from 0 in the first column to 255 in the last: for w = 19, x = 9 gives
            // 9 * 255 / 18 = 127. A width of 1 divides by 1 instead of 0. Column 0 has alpha 0 but
            // keeps its colour bits, so an exact round trip also shows that a codec preserves the
            // colour of fully transparent pixels.
            uint32_t a = alpha ? uint32_t((x * 255) / (w > 1 ? w - 1 : 1)) : 0xFF;
            r.Row(y)[x] = (a << 24) | (uint32_t(x * 4 & 0xFF) << 16) | (uint32_t(y * 4 & 0xFF) << 8) | 0x80;
        }
    return r;
}

// A picture of a few flat colours: what GIF keeps exactly.
TRasterImage Flat(int w, int h, std::vector<uint32_t> colours) {
    TRasterImage r;
    r.Width = w;
    r.Height = h;
    r.Pixels.resize(size_t(w) * size_t(h));
    // Each colour runs for three pixels and the pattern moves on by one per row: with four colours
    // row 0 begins 0,0,0,1,1,1 and row 1 begins 1,1,1,2,2,2. The list must not be empty, since its
    // size is the divisor.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r.Row(y)[x] = colours[size_t((x / 3 + y) % int(colours.size()))];
    return r;
}

int Channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

bool Near(uint32_t a, uint32_t b, int tolerance) {
    // Blue, green and red are compared. Alpha at shift 24 is left out, so a test that cares about
    // it has to check it separately.
    for (int s : {0, 8, 16})
        if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
    return true;
}

// The message of the EInvalidGraphic that f raises, or "" when it raises none.
std::string InvalidText(const std::function<void()>& f) {
    try {
        // An exception of another type passes through and fails the calling test, so a wrong
        // exception class cannot be mistaken for a missing one.
        f();
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
    return "";
}

// Overwrites four existing bytes, so v must already reach at + 4. PNG stores numbers high byte
// first: 1000000 is written as 00 0F 42 40.
void PutBE32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
}

}  // namespace

// ---- JPEG ----

TEST(JpegCodec, RoundTripKeepsSizeAndColours) {
    struct Case { bool progressive; bool grey; };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        // Neither side is a multiple of the 8-pixel JPEG block, so the partly filled blocks at the
        // right and bottom edges are exercised too.
        TRasterImage src = Gradient(37, 23);
        std::vector<uint8_t> file = EncodeJpeg(src, 95, c.progressive, c.grey);
        TRasterImage out;
        DecodeJpeg(file.data(), file.size(), out);
        ASSERT_EQ(out.Width, 37);
        ASSERT_EQ(out.Height, 23);
        EXPECT_FALSE(out.HasAlpha);
        // The steps hit rows 0, 11, 22 and columns 0, 9, 18, 27, 36, which include the last row
        // and the last column.
        for (int y = 0; y < 23; y += 11)
            for (int x = 0; x < 37; x += 9) {
                uint32_t p = out.Row(y)[x];
                EXPECT_EQ(p >> 24, 0xFFu);
                // Grey output is checked for equal blue and red, not against the source, whose
                // colours are gone. Colour output may differ by 12 per channel because JPEG is
                // lossy.
                if (c.grey) {
                    EXPECT_EQ(Channel(p, 0), Channel(p, 16));
                } else {
                    EXPECT_TRUE(Near(p, src.Row(y)[x], 12)) << x << "," << y << std::hex << " " << p;
                }
            }
    }
}

TEST(JpegCodec, BadDataRaisesItsText) {
    std::vector<uint8_t> file = EncodeJpeg(Gradient(64, 64), 90, false, false);
    std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() / 2));
    std::vector<uint8_t> junk(200, 0x41);
    // Height and width in the frame header (SOF0) made 65000 x 65000.
    std::vector<uint8_t> huge = file;
    // After the two marker bytes come two length bytes and one precision byte, so height sits at i
    // + 5 and width at i + 7, high byte first: 0xFDE8 is 65000. The file is encoded as
    // non-progressive, which is why the marker is C0.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xFD;
            huge[i + 6] = huge[i + 8] = 0xE8;
            break;
        }
    for (const auto* bytes : {&cut, &junk, &huge}) {
        TRasterImage out;
        // A marker value that a decoder writing its output before it has succeeded would
        // overwrite.
        out.Width = 7;
        EXPECT_EQ(InvalidText([&] { DecodeJpeg(bytes->data(), bytes->size(), out); }), "JPEG image is not valid");
        EXPECT_EQ(out.Width, 7);  // untouched
    }
    TRasterImage none;
    EXPECT_EQ(InvalidText([&] { DecodeJpeg(nullptr, 0, none); }), "JPEG image is not valid");
}

// ---- PNG ----

TEST(PngCodec, RoundTripExact) {
    for (bool alpha : {false, true}) {
        TRasterImage src = Gradient(19, 11, alpha);
        std::vector<uint8_t> file = EncodePng(src);
        TRasterImage out;
        DecodePng(file.data(), file.size(), out);
        ASSERT_EQ(out.Width, 19);
        ASSERT_EQ(out.Height, 11);
        EXPECT_EQ(out.HasAlpha, alpha);
        // PNG is lossless, so the whole pixel vector must match, alpha included.
        EXPECT_EQ(out.Pixels, src.Pixels);
    }
}

TEST(PngCodec, BadDataRaisesItsText) {
    std::vector<uint8_t> file = EncodePng(Gradient(64, 64));
    // The closing IEND chunk takes 12 bytes, so dropping 20 also removes the last 8 bytes of the
    // chunk before it.
    std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() - 20));
    std::vector<uint8_t> crc = file;
    crc[20] ^= 0x55;  // IHDR data with the old checksum
    // IHDR claims 1,000,000 x 1,000,000 with a correct checksum.
    std::vector<uint8_t> huge = file;
    // IHDR data starts at 16, after the 8-byte signature, the length and the type: width at 16,
    // height at 20, checksum at 29. The checksum covers the type and the 13 data bytes, hence 17
    // bytes from offset 12. With it recomputed, the refusal has to come from the size itself.
    PutBE32(huge, 16, 1000000);
    PutBE32(huge, 20, 1000000);
    PutBE32(huge, 29, Crc32(huge.data() + 12, 17));
    std::vector<uint8_t> zero = file;
    PutBE32(zero, 16, 0);
    PutBE32(zero, 29, Crc32(zero.data() + 12, 17));
    for (const auto* bytes : {&cut, &crc, &huge, &zero}) {
        TRasterImage out;
        EXPECT_EQ(InvalidText([&] { DecodePng(bytes->data(), bytes->size(), out); }), "PNG image is not valid");
        EXPECT_EQ(out.Width, 0);
    }
}

// ---- GIF ----

namespace {

// Pieces of a one-frame file as EncodeGif writes it.
struct GifPieces {
    std::vector<uint8_t> palette;  // colour table
    // Bits per palette index, from 1 to 8; the palette holds 2^bits entries of three bytes.
    int bits = 0;
    std::vector<uint8_t> lzw;      // code size byte and data blocks
};

// Walks the fixed layout: a 13-byte header, the global colour table, an optional 8-byte control
// block and a 10-byte descriptor. With bits = 2 the table fills bytes 13 to 24, and the descriptor
// starts at 25, or at 33 after a control block. What remains, less the trailer, is the compressed
// data with its closing zero block. Other extension blocks, local tables and further frames are
// not handled.
GifPieces Split(const std::vector<uint8_t>& f) {
    GifPieces p;
    p.bits = (f[10] & 7) + 1;
    size_t pos = 13;
    p.palette.assign(f.begin() + long(pos), f.begin() + long(pos + 3 * (size_t(1) << p.bits)));
    pos += p.palette.size();
    if (f[pos] == 0x21) pos += 8;  // the graphic control block
    pos += 10;                     // image descriptor
    p.lzw.assign(f.begin() + long(pos), f.end() - 1);
    return p;
}

struct FrameDesc {
    TRasterImage image;
    // The delay is in hundredths of a second; a negative transparent value means that no index is
    // transparent.
    int left, top, disposal, delay, transparent;
};

// An animation whose frames carry local colour tables.
std::vector<uint8_t> Animation(int w, int h, const std::vector<FrameDesc>& frames) {
    // The zero flags byte announces no global colour table, so the frames follow right after these
    // 13 bytes and each must bring its own table. Sizes are stored low byte first.
    std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0};
    for (const FrameDesc& f : frames) {
        // Each frame is encoded as a file of its own, and its table and compressed data are then
        // lifted into the animation.
        GifPieces p = Split(EncodeGif(f.image, clNone));
        // Disposal occupies the bits from 2 upwards and bit 0 switches the transparent index on:
        // disposal 1 with an index gives 4 | 1 = 5.
        uint8_t flags = uint8_t((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0));
        v.insert(v.end(), {0x21, 0xF9, 4, flags, uint8_t(f.delay), uint8_t(f.delay >> 8),
                           uint8_t(f.transparent < 0 ? 0 : f.transparent), 0});
        // In the last descriptor byte 0x80 announces a local colour table, and the low three bits
        // give its size as bits - 1.
        v.insert(v.end(), {0x2C, uint8_t(f.left), uint8_t(f.left >> 8), uint8_t(f.top), uint8_t(f.top >> 8),
                           uint8_t(f.image.Width), uint8_t(f.image.Width >> 8), uint8_t(f.image.Height),
                           uint8_t(f.image.Height >> 8), uint8_t(0x80 | (p.bits - 1))});
        v.insert(v.end(), p.palette.begin(), p.palette.end());
        v.insert(v.end(), p.lzw.begin(), p.lzw.end());
    }
    v.push_back(0x3B);
    return v;
}

constexpr uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;

}  // namespace

TEST(GifCodec, OneFrameRoundTripExact) {
    TRasterImage src = Flat(21, 9, {Red, Green, Blue, White});
    std::vector<uint8_t> file = EncodeGif(src, clNone);
    TGifAnimation anim;
    DecodeGif(file.data(), file.size(), anim);
    ASSERT_EQ(anim.Frames.size(), 1u);
    TGifPlayer player;
    // Reset already puts the first frame on the screen; Step is needed just for the later ones.
    player.Reset(&anim);
    EXPECT_EQ(player.Screen().Pixels, src.Pixels);
}

TEST(GifCodec, ManyColoursAreQuantised) {
    TRasterImage src = Gradient(64, 64);
    std::vector<uint8_t> file = EncodeGif(src, clNone);
    TGifAnimation anim;
    DecodeGif(file.data(), file.size(), anim);
    TGifPlayer player;
    player.Reset(&anim);
    int far = 0;
    // Counts the pixels that miss by more than 40 in some channel. Fewer than 64 of the 4096 may
    // do so, which leaves room for a few poor palette matches.
    for (size_t i = 0; i < src.Pixels.size(); ++i) far += !Near(player.Screen().Pixels[i], src.Pixels[i], 40);
    EXPECT_LT(far, 64);
}

TEST(GifCodec, TransparentColourGetsAnIndex) {
    TRasterImage src = Flat(6, 2, {Red, White});
    std::vector<uint8_t> file = EncodeGif(src, clWhite);  // 0x00BBGGRR white
    TGifAnimation anim;
    DecodeGif(file.data(), file.size(), anim);
    TGifPlayer player;
    player.Reset(&anim);
    // A transparent pixel must come out as 0 in all four channels, not merely with alpha 0.
    for (size_t i = 0; i < src.Pixels.size(); ++i)
        EXPECT_EQ(player.Screen().Pixels[i], src.Pixels[i] == White ? 0u : Red) << i;
}

TEST(GifCodec, FramesDelaysAndDisposal) {
    // The last frame below hides its pixels through index 0, so the test relies on the encoder
    // giving a frame's single colour that index.
    TRasterImage red = Flat(4, 4, {Red}), green = Flat(2, 2, {Green}), blue = Flat(2, 2, {Blue});
    std::vector<uint8_t> file = Animation(4, 4, {
        {red, 0, 0, gdKeep, 0, -1},          // delay 0: 100 ms
        {green, 1, 1, gdBackground, 1, -1},  // 10 ms: 100 ms; cleared afterwards
        {blue, 2, 2, gdPrevious, 5, -1},     // 50 ms; the screen before it comes back
        {blue, 0, 0, gdNone, 30, 0},         // every pixel transparent: nothing drawn
    });
    TGifAnimation anim;
    DecodeGif(file.data(), file.size(), anim);
    ASSERT_EQ(anim.Frames.size(), 4u);
    EXPECT_EQ(anim.Frames[0].DelayMs, 100);
    EXPECT_EQ(anim.Frames[1].DelayMs, 100);
    EXPECT_EQ(anim.Frames[2].DelayMs, 50);
    EXPECT_EQ(anim.Frames[3].DelayMs, 300);
    TGifPlayer p;
    p.Reset(&anim);
    auto at = [&](int x, int y) { return p.Screen().Pixels[size_t(y * 4 + x)]; };
    EXPECT_EQ(at(1, 1), Red);
    p.Step();
    EXPECT_EQ(at(1, 1), Green);
    EXPECT_EQ(at(3, 3), Red);
    p.Step();  // green cleared to transparent, blue drawn
    // Green covered columns and rows 1 to 2. Clearing it leaves transparency there, not the red of
    // the first frame.
    EXPECT_EQ(at(1, 1), 0u);
    EXPECT_EQ(at(2, 2), Blue);
    EXPECT_EQ(at(0, 0), Red);
    p.Step();  // blue taken back
    // The screen that comes back is the one saved after green was cleared, so (2, 2) is
    // transparent rather than green or red.
    EXPECT_EQ(at(2, 2), 0u);
    EXPECT_EQ(at(3, 3), Red);
    EXPECT_EQ(at(0, 0), Red);
    p.Step();  // back to the first frame on a cleared screen
    EXPECT_EQ(p.Current(), 0);
    EXPECT_EQ(at(1, 1), Red);
}

TEST(GifCodec, FrameOutsideTheScreenIsCut) {
    TRasterImage green = Flat(3, 3, {Green});
    // The 3 x 3 frame at (2, 2) would reach column and row 4 of a screen that ends at 3, so just
    // its upper left 2 x 2 pixels are drawn.
    std::vector<uint8_t> file = Animation(4, 4, {{green, 2, 2, gdNone, 10, -1}});
    TGifAnimation anim;
    DecodeGif(file.data(), file.size(), anim);
    TGifPlayer p;
    p.Reset(&anim);
    EXPECT_EQ(p.Screen().Width, 4);
    EXPECT_EQ(p.Screen().Pixels[3 * 4 + 3], Green);
    EXPECT_EQ(p.Screen().Pixels[0], 0u);
}

TEST(GifCodec, InterlacedRowsComeBackInPlace) {
    // Ten rows of their own colours, stored in the four passes' order.
    const int h = 10;
    TRasterImage rows = Flat(3, h, {Red});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3; ++x) rows.Row(y)[x] = 0xFF000000u | uint32_t(y * 20) << 8;
    TRasterImage stored = rows;
    // For ten rows the passes visit 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. Stored row 1
    // therefore holds picture row 8.
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    int next = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < h; y += step[pass]) {
            std::memcpy(stored.Row(next), rows.Row(y), 3 * 4);
            ++next;
        }
    std::vector<uint8_t> file = EncodeGif(stored, clNone);
    GifPieces p = Split(file);
    // Counting back from the end: one trailer byte, the compressed data, then the last byte of the
    // descriptor, which holds the flags. The pixels were reordered beforehand, so setting the flag
    // makes the file consistent.
    file[file.size() - 1 - p.lzw.size() - 1] |= 0x40;  // the descriptor's interlace flag
    TGifAnimation anim;
    DecodeGif(file.data(), file.size(), anim);
    TGifPlayer player;
    player.Reset(&anim);
    EXPECT_EQ(player.Screen().Pixels, rows.Pixels);
}

TEST(GifCodec, DelayClamp) {
    // Delays of 0 and 1 become 100 ms; from 2 on the value is multiplied by 10, up to the largest
    // 16-bit value.
    const int cases[][2] = {{0, 100}, {1, 100}, {2, 20}, {10, 100}, {65535, 655350}};
    for (auto& c : cases) EXPECT_EQ(GifFrameDelayMs(c[0]), c[1]) << c[0];
}

TEST(GifCodec, BadDataRaisesItsText) {
    TRasterImage src = Flat(40, 30, {Red, Green, Blue});
    std::vector<uint8_t> file = EncodeGif(src, clNone);
    GifPieces p = Split(file);
    // Position of the LZW code size byte. The 10-byte image descriptor ends just before it, so the
    // edits below count from here.
    size_t codeSizeAt = file.size() - 1 - p.lzw.size();
    std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() - 6));
    std::vector<uint8_t> code9 = file, code1 = file;
    // GIF image data uses code sizes 2 to 8, so 9 and 1 are the nearest values outside the range.
    code9[codeSizeAt] = 9;
    code1[codeSizeAt] = 1;
    std::vector<uint8_t> zeroFrame = file;
    // The width is at bytes 5 and 6 of the descriptor, after the 0x2C mark and the two 16-bit
    // offsets.
    zeroFrame[codeSizeAt - 10 + 5] = zeroFrame[codeSizeAt - 10 + 6] = 0;  // frame width 0
    std::vector<uint8_t> noFrames(file.begin(), file.begin() + 13 + long(p.palette.size()));
    noFrames.push_back(0x3B);
    // The frame is a valid 2 x 2 picture; the screen size alone is what has to be refused.
    std::vector<uint8_t> huge = Animation(65535, 65535, {{Flat(2, 2, {Red}), 0, 0, 0, 0, -1}});
    // 0x99 stands where a block must begin, and it is none of the marks 0x21, 0x2C and 0x3B.
    std::vector<uint8_t> junk = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x99};
    for (const auto* bytes : {&cut, &code9, &code1, &zeroFrame, &noFrames, &huge, &junk}) {
        TGifAnimation anim;
        EXPECT_EQ(InvalidText([&] { DecodeGif(bytes->data(), bytes->size(), anim); }), "GIF image is not valid");
        EXPECT_TRUE(anim.Frames.empty());
    }
    // Without the trailer, after a whole frame: accepted.
    std::vector<uint8_t> noTrailer(file.begin(), file.end() - 1);
    TGifAnimation anim;
    DecodeGif(noTrailer.data(), noTrailer.size(), anim);
    EXPECT_EQ(anim.Frames.size(), 1u);
}

// ---- ICO ----

namespace {


// An 8-bit image: colour index (x + y) % 3 over red, green, blue; the mask hides x == 0.
std::vector<uint8_t> Dib8(int w, int h) {
    std::vector<uint8_t> v;
    Put32(v, 40);
    Put32(v, uint32_t(w));
    // An icon's bitmap header counts the colour rows and the mask rows together, so the height is
    // doubled.
    Put32(v, uint32_t(h * 2));
    Put16(v, 1);
    Put16(v, 8);
    for (int i = 0; i < 6; ++i) Put32(v, i == 4 ? 3 : 0);  // 3 colours used
    Put32(v, 0x000000FF);  // blue (B G R x)
    Put32(v, 0x0000FF00);  // green
    Put32(v, 0x00FF0000);  // red
    // Rows are padded to four bytes, and the mask has one bit per pixel: a width of 48 gives 48
    // colour bytes and (48 + 31) / 32 * 4 = 8 mask bytes.
    int stride = (w + 3) / 4 * 4, maskStride = (w + 31) / 32 * 4;
    // Rows are stored from the bottom up, for the colours and the mask alike.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < stride; ++x) v.push_back(uint8_t(x < w ? (x + y) % 3 : 0));
    for (int y = h - 1; y >= 0; --y)
        for (int b = 0; b < maskStride; ++b) v.push_back(b == 0 ? 0x80 : 0);
    return v;
}

std::vector<uint8_t> Ico(const std::vector<std::pair<int, std::vector<uint8_t>>>& images) {
    std::vector<uint8_t> v;
    Put16(v, 0);
    Put16(v, 1);
    Put16(v, uint32_t(images.size()));
    // The data follows the 6-byte header and one 16-byte entry per image: with three images the
    // first starts at 6 + 48 = 54.
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (const auto& [size, data] : images) {
        v.insert(v.end(), {uint8_t(size), uint8_t(size), 0, 0});
        Put16(v, 1);
        // The entry says 8 bits for every image, even when a test stores another depth or a PNG,
        // so the decoder has to take the depth from the image itself.
        Put16(v, 8);
        Put32(v, uint32_t(data.size()));
        Put32(v, offset);
        offset += uint32_t(data.size());
    }
    for (const auto& image : images) v.insert(v.end(), image.second.begin(), image.second.end());
    return v;
}

}  // namespace

TEST(IcoCodec, PalettedImageWithMask) {
    std::vector<uint8_t> file = Ico({{16, Dib8(16, 16)}, {32, Dib8(32, 32)}, {48, Dib8(48, 48)}});
    TRasterImage out;
    DecodeIco(file.data(), file.size(), out);
    ASSERT_EQ(out.Width, 32);  // the size closest to 32 x 32
    ASSERT_EQ(out.Height, 32);
    EXPECT_TRUE(out.HasAlpha);
    EXPECT_EQ(out.Row(5)[0], 0u);  // masked
    const uint32_t colour[3] = {Blue, Green, Red};
    for (int y : {0, 7, 31})
        for (int x : {1, 2, 30}) EXPECT_EQ(out.Row(y)[x], colour[(x + y) % 3]) << x << "," << y;
}

// An image of the given depth whose pixel (x, y) has palette index (or, at 24 bits, the
// colour of index) (x + 2y) % colours; the mask hides nothing.
std::vector<uint8_t> Dib(int bits, int w, int h) {
    const uint32_t colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};  // B G R x
    const int count = bits == 1 ? 2 : 4;
    std::vector<uint8_t> v;
    Put32(v, 40);
    Put32(v, uint32_t(w));
    Put32(v, uint32_t(h * 2));
    Put16(v, 1);
    Put16(v, uint32_t(bits));
    // Field 4 is the number of colours used. At 24 bits it is 0 and no palette is written.
    for (int i = 0; i < 6; ++i) Put32(v, i == 4 && bits <= 8 ? uint32_t(count) : 0);
    if (bits <= 8)
        for (int i = 0; i < count; ++i) Put32(v, colours[i]);
    // For a width of 13 the rows take 4 bytes at 1 bit, 8 at 4 bits and 40 at 24 bits, where 39
    // are pixels and one is padding.
    const int stride = (w * bits + 31) / 32 * 4, maskStride = (w + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(stride), 0);
        for (int x = 0; x < w; ++x) {
            int i = (x + 2 * y) % count;
            if (bits == 24) {
                row[size_t(3 * x)] = uint8_t(colours[i]);
                row[size_t(3 * x + 1)] = uint8_t(colours[i] >> 8);
                row[size_t(3 * x + 2)] = uint8_t(colours[i] >> 16);
            } else if (bits == 4) {
                // The even pixel of a pair goes into the high half of the byte.
                row[size_t(x / 2)] |= uint8_t(i << (x % 2 ? 0 : 4));
            } else {
                // The leftmost pixel is the top bit: x = 9 lands in byte 1, shifted by 6.
                row[size_t(x / 8)] |= uint8_t(i << (7 - x % 8));
            }
        }
        v.insert(v.end(), row.begin(), row.end());
    }
    v.insert(v.end(), size_t(maskStride * h), 0);
    return v;
}

TEST(IcoCodec, EveryDepth) {
    const uint32_t colours[4] = {Blue, Green, Red, White};
    for (int bits : {1, 4, 24}) {
        // The directory entry claims 13 x 13 while the image is 13 x 5, so the height checked
        // below must come from the image's own header.
        std::vector<uint8_t> file = Ico({{13, Dib(bits, 13, 5)}});
        TRasterImage out;
        DecodeIco(file.data(), file.size(), out);
        ASSERT_EQ(out.Width, 13) << bits;
        ASSERT_EQ(out.Height, 5) << bits;
        const int count = bits == 1 ? 2 : 4;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) ASSERT_EQ(out.Row(y)[x], colours[(x + 2 * y) % count]) << bits << " " << x << "," << y;
    }
}

TEST(IcoCodec, EncodedIconReadsBack) {
    TRasterImage src = Gradient(24, 24, true);
    std::vector<uint8_t> file = EncodeIco(src);
    TRasterImage out;
    DecodeIco(file.data(), file.size(), out);
    EXPECT_EQ(out.Pixels, src.Pixels);
}

TEST(IcoCodec, PngImageInside) {
    TRasterImage src = Gradient(20, 20, true);
    std::vector<uint8_t> file = Ico({{20, EncodePng(src)}});
    TRasterImage out;
    DecodeIco(file.data(), file.size(), out);
    EXPECT_EQ(out.Pixels, src.Pixels);
}

TEST(IcoCodec, BadDataRaisesItsText) {
    std::vector<uint8_t> good = Ico({{32, Dib8(32, 32)}});
    std::vector<uint8_t> cut(good.begin(), good.end() - 300);  // the entry reaches past the end
    std::vector<uint8_t> huge = good;
    // The image starts at 22, after the header and one entry, and its width is at + 4, low byte
    // first. Three bytes of 0xFF give 16777215.
    huge[22 + 4] = 0xFF, huge[22 + 5] = 0xFF, huge[22 + 6] = 0xFF;  // width 16 million
    std::vector<uint8_t> rle = good;
    rle[22 + 16] = 1;  // compressed
    // A complete PNG signature followed by two stray bytes: it is recognised as PNG, yet the error
    // must still be the icon's.
    std::vector<uint8_t> badPng = Ico({{20, std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}}});
    // An icon header that announces no images; the next one announces an image but has type 7
    // instead of 1.
    std::vector<uint8_t> none = {0, 0, 1, 0, 0, 0};
    std::vector<uint8_t> cursorless = {0, 0, 7, 0, 1, 0};
    for (const auto* bytes : {&cut, &huge, &rle, &badPng, &none, &cursorless}) {
        TRasterImage out;
        EXPECT_EQ(InvalidText([&] { DecodeIco(bytes->data(), bytes->size(), out); }), "Icon image is not valid");
    }
}

// The picture budget: small files that claim large pictures are refused with their class's
// text before their pixels are allocated; those within the budget take one buffer.
#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gif.h"
#include "Icon.h"
#include "Jpeg.h"
#include "Png.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

// Every allocation through operator new is counted: the largest request since Reset.
namespace {
std::atomic<size_t> LargestRequest{0};
void* Counted(size_t n) {
    size_t seen = LargestRequest.load(std::memory_order_relaxed);
    while (n > seen && !LargestRequest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t n) { return Counted(n); }
void* operator new[](size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t MB = size_t(1) << 20;

// A BMP of a 40-byte header, a palette of `colours` entries and the data.
Bytes Bmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, uint32_t colours, const Bytes& data) {
    Bytes f{'B', 'M'};
    Put32(f, uint32_t(54 + 4 * colours + data.size()));
    Put32(f, 0);
    Put32(f, 54 + 4 * colours);
    Put32(f, 40);
    Put32(f, uint32_t(w));
    Put32(f, uint32_t(h));
    Put16(f, 1);
    Put16(f, bpp);
    Put32(f, compression);
    Put32(f, uint32_t(data.size()));
    Put32(f, 2835);
    Put32(f, 2835);
    Put32(f, colours);
    Put32(f, 0);
    for (uint32_t i = 0; i < colours; ++i) Put32(f, i ? 0x00FFFFFFu : 0x00FF0000u);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// An RLE8 bitmap whose data is only "end of picture": every pixel has colour 0 (red).
Bytes EmptyRle(int32_t w, int32_t h) { return Bmp(w, h, 8, 1, 2, {0, 1}); }

// An icon of one entry whose 32-bit bitmap claims w x h and holds `data` bytes of rows.
Bytes Ico(int32_t w, int32_t h, size_t data) {
    Bytes f;
    Put16(f, 0);
    Put16(f, 1);
    Put16(f, 1);
    f.insert(f.end(), {0, 0, 0, 0});
    Put16(f, 1);
    Put16(f, 32);
    Put32(f, uint32_t(40 + data));
    Put32(f, 22);
    Put32(f, 40);
    Put32(f, uint32_t(w));
    Put32(f, uint32_t(h * 2));
    Put16(f, 1);
    Put16(f, 32);
    for (int i = 0; i < 6; ++i) Put32(f, 0);
    f.resize(f.size() + data, 0x7F);
    return f;
}

// A GIF's logical screen set to w x h; its frames stay as they are.
Bytes WithScreen(Bytes gif, int w, int h) {
    gif[6] = uint8_t(w), gif[7] = uint8_t(w >> 8), gif[8] = uint8_t(h), gif[9] = uint8_t(h >> 8);
    return gif;
}

// A PNG whose header claims w x h (checksum right) and whose data then ends.
Bytes CutPng(uint32_t w, uint32_t h) {
    Bytes png = EncodePng(FilledRaster(64, 64, 0xFF123456u));
    for (int i = 0; i < 4; ++i) {
        png[16 + size_t(i)] = uint8_t(w >> (24 - 8 * i));
        png[20 + size_t(i)] = uint8_t(h >> (24 - 8 * i));
    }
    const uint32_t crc = Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    png.resize(png.size() / 2);
    return png;
}

// The message that loading raises ("" when it loads), with the largest allocation made.
struct Outcome {
    std::string text;
    size_t largest;
};
Outcome Load(const std::function<void()>& load) {
    LargestRequest = 0;
    std::string text;
    try {
        load();
    } catch (const Exception& e) {
        text = e.Message();
    }
    return {text, LargestRequest.load()};
}

template <class T>
std::function<void()> Into(const Bytes& file) {
    return [file] {
        T picture;
        picture.LoadFromBytes(file.data(), file.size());
    };
}

TEST(PictureBudget, ClaimsPastTheBudgetOrTheDataAreRefusedBeforeTheyAllocate) {
    const Bytes gif = TwoFrameGif(1, 1, 0xFFFF0000u, 0xFF0000FFu, 10);
    const Bytes jpeg = EncodeJpeg(FilledRaster(64, 64, 0xFF123456u), 90, false, false);
    struct Case {
        const char* what;
        std::function<void()> load;
        const char* text;
        size_t mostBytes;  // the largest allocation allowed
    };
    const Case cases[] = {
        {"24-bit bitmap of 16384 x 8192 in 118 bytes", Into<TBitmap>(Bmp(16384, 8192, 24, 0, 0, Bytes(64, 1))),
         "Out of system resources", MB},
        {"24-bit bitmap of 16384 x 4096 in 118 bytes", Into<TBitmap>(Bmp(16384, 4096, 24, 0, 0, Bytes(64, 1))),
         "Bitmap image is not valid", MB},
        {"bitmap cut in its last row", Into<TBitmap>(Bmp(4, 4, 24, 0, 0, Bytes(12 * 3 + 11, 1))),
         "Bitmap image is not valid", MB},
        {"run-length bitmap of 16384 x 8192, only its end", Into<TBitmap>(EmptyRle(16384, 8192)),
         "Out of system resources", MB},
        {"run-length bitmap of 16384 x 4097, only its end", Into<TBitmap>(EmptyRle(16384, 4097)),
         "Out of system resources", MB},
        {"icon of 16384 x 4096 without its rows", Into<TIcon>(Ico(16384, 4096, 64)), "Icon image is not valid", MB},
        {"icon of 16384 x 8192", Into<TIcon>(Ico(16384, 8192, 64)), "Icon image is not valid", MB},
        {"icon cut in its colour rows", Into<TIcon>(Ico(8, 8, 8 * 8 * 4 - 1)), "Icon image is not valid", MB},
        {"png of 16384 x 8192", Into<TPNGObject>(CutPng(16384, 8192)), "PNG image is not valid", MB},
        {"png of 16384 x 4096, cut", Into<TPNGObject>(CutPng(16384, 4096)), "PNG image is not valid",
         size_t(MaxPictureBytes)},
        {"jpeg cut in half", Into<TJPEGImage>(Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2))),
         "JPEG image is not valid", MB},
        {"gif of a 16384 x 4096 screen and 1 x 1 frames", Into<TGIFImage>(WithScreen(gif, 16384, 4096)),
         "GIF image is not valid", MB},
        {"gif of a 16384 x 2049 screen and 1 x 1 frames", Into<TGIFImage>(WithScreen(gif, 16384, 2049)),
         "GIF image is not valid", MB},
    };
    for (const Case& c : cases) {
        const Outcome o = Load(c.load);
        EXPECT_EQ(o.text, c.text) << c.what;
        EXPECT_LE(o.largest, c.mostBytes) << c.what;
    }
}

TEST(PictureBudget, PicturesWithinTheBudgetTakeOneBuffer) {
    const Bytes gif = TwoFrameGif(1, 1, 0xFFFF0000u, 0xFF0000FFu, 10);
    struct Case {
        const char* what;
        Bytes file;
        std::function<int(const Bytes&)> load;  // the loaded picture's width
        int width;
        size_t mostBytes;
    };
    auto bitmap = [](const Bytes& f) {
        TBitmap b;
        b.LoadFromBytes(f.data(), f.size());
        EXPECT_EQ(b.ScanLine(b.Height() - 1)[0], 0xFFFF0000u) << "colour 0 where no run reaches";
        return b.Width();
    };
    auto animation = [](const Bytes& f) {
        TGIFImage g;
        g.LoadFromBytes(f.data(), f.size());
        EXPECT_EQ(g.FrameCount(), 2);
        return g.Width();
    };
    auto still = [](const Bytes& f) {
        TGIFImage g;
        g.LoadFromBytes(f.data(), f.size());
        EXPECT_EQ(g.FrameCount(), 1);
        EXPECT_EQ(g.Bitmap().ScanLine(0)[0], 0xFFFF0000u);
        EXPECT_EQ(g.Bitmap().ScanLine(1)[1], 0u) << "no frame there";
        return g.Width();
    };
    const size_t screen = size_t(4096) * 2048 * 4;
    const Case cases[] = {
        {"run-length bitmap of 4096 x 2048, only its end", EmptyRle(4096, 2048), bitmap, 4096, screen},
        {"gif of a 4096 x 2048 screen and 1 x 1 frames", WithScreen(gif, 4096, 2048), animation, 4096, screen},
        {"still gif of a 8192 x 4096 screen and a 1 x 1 frame",
         WithScreen(EncodeGif(FilledRaster(1, 1, 0xFFFF0000u), clNone), 8192, 4096), still, 8192, 4 * screen},
    };
    for (const Case& c : cases) {
        int width = 0;
        const Outcome o = Load([&] { width = c.load(c.file); });
        EXPECT_EQ(o.text, "") << c.what;
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_LE(o.largest, c.mostBytes) << c.what;
    }
}

TEST(PictureBudget, HoldersThatKeepCopiesShareIt) {
    // 16384 x 3000 pixels fit alone; a glyph keeps them twice.
    Application->Initialize();
    const Bytes big = EmptyRle(16384, 3000), small = EmptyRle(64, 16);
    TSpeedButton button(nullptr);
    {
        const TPictureCopies copies(2);
        const Outcome refused = Load([&] { button.Glyph().LoadFromBytes(big.data(), big.size()); });
        EXPECT_EQ(refused.text, "Out of system resources");
        EXPECT_LE(refused.largest, MB);
        EXPECT_FALSE(button.HasGlyph());
        button.Glyph().LoadFromBytes(small.data(), small.size());
        EXPECT_EQ(button.NumGlyphs(), 4);
    }
    EXPECT_TRUE(PictureSizeFits(16384, 3000));
    EXPECT_FALSE(PictureSizeFits(16384, 4096, 4, 1));
    EXPECT_FALSE(PictureSizeFits(16385, 1));
    EXPECT_FALSE(PictureSizeFits(1, 0));
}

TEST(PictureBudget, AnImageShowsItsPictureWithoutACopy) {
    Application->Initialize();
    struct Case {
        const char* what;
        bool alpha, stretch, transparent;
        bool asIs;
    };
    const Case cases[] = {
        {"opaque picture", false, false, false, true},
        {"picture with alpha", true, false, false, true},
        {"picture with alpha, transparent", true, false, true, true},
        {"transparent bitmap colour", false, false, true, false},
        {"stretched", false, true, false, false},
    };
    for (const Case& c : cases) {
        TImage image(nullptr);
        image.SetCenter(true);
        image.SetStretch(c.stretch);
        image.SetTransparent(c.transparent);
        image.Picture().SetGraphic(BitmapOfRaster(FilledRaster(40, 30, 0x80FF0000u, c.alpha)));
        image.SetBounds(0, 0, 60, 50);
        TPoint at{-1, -1};
        const TBitmap* shown = image.ShownAsIs(at);
        EXPECT_EQ(shown != nullptr, c.asIs) << c.what;
        if (!shown) continue;
        EXPECT_EQ(static_cast<const TGraphic*>(shown), image.Picture().Graphic()) << c.what;
        EXPECT_EQ(at, Point(10, 10)) << c.what;
        EXPECT_TRUE(image.View().Width() == 60) << c.what << ": the drawn view stays at hand";
        EXPECT_NE(image.ShownAsIs(at), nullptr);
    }
}

TEST(PictureBudget, AnImagesDrawnViewSharesItWithThePicture) {
    Application->Initialize();
    const Bytes png = EncodePng(FilledRaster(4, 4, 0xFF00FF00u));
    struct Case {
        const char* what;
        int width, height;
        bool stretch, transparent;
        std::unique_ptr<TGraphic> picture;
        const char* text;
    };
    auto pngPicture = [&] {
        auto p = std::make_unique<TPNGObject>();
        p->LoadFromBytes(png.data(), png.size());
        return p;
    };
    Case cases[] = {
        {"stretched onto 16384 x 8192", 16384, 8192, true, false, pngPicture(), "PNG image is not valid"},
        {"stretched onto 16384 x 4000", 16384, 4000, true, false, pngPicture(), ""},
        {"bitmap colour left out on 16384 x 8192", 16384, 8192, false, true,
         BitmapOfRaster(FilledRaster(4, 4, 0xFF00FF00u)), "Out of system resources"},
        {"shown as it is on 16384 x 8192", 16384, 8192, false, false, pngPicture(), ""},
    };
    for (Case& c : cases) {
        TImage image(nullptr);
        image.SetBounds(0, 0, c.width, c.height);
        image.Picture().SetGraphic(std::move(c.picture));
        std::string text;
        try {
            image.SetTransparent(c.transparent);
            image.SetStretch(c.stretch);
        } catch (const Exception& e) {
            text = e.Message();
        }
        EXPECT_EQ(text, c.text) << c.what;
        if (!text.empty()) {
            LargestRequest = 0;
            EXPECT_TRUE(image.View().Empty()) << c.what << ": nothing is drawn";
            EXPECT_LE(LargestRequest.load(), MB) << c.what;
        }
    }
}

}  // namespace

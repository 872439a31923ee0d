// The metafile player: EMF and WMF records drawn through the canvas onto a bitmap, the
// mapping modes, objects and saved states, records it skips, and the files it refuses
// ("Metafile image is not valid") without losing the picture it had.
#include "Metafile.h"
#include "Pictures.h"
#include "SysUtils.h"
#include "TestClips.h"
#include "TestMetafiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

TMetafile Load(const std::string& bytes) {
    TMetafile m;
    m.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return m;
}

std::string ErrorOf(const std::string& bytes) {
    try {
        Load(bytes);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(loaded)";
}

// Plays the metafile into a white 100 x 100 bitmap over the whole of it.
struct Played {
    explicit Played(const std::string& bytes, TRect dest = Rect(0, 0, 100, 100)) {
        bmp.SetSize(100, 100);
        Load(bytes).Draw(bmp.Canvas(), dest);
    }
    uint32_t At(int x, int y) { return ColorToRGB(bmp.Canvas().Pixel(x, y)); }
    TBitmap bmp;
};

constexpr uint32_t Red = 0x0000FF, Blue = 0xFF0000, White = 0xFFFFFF, Black = 0;

TEST(Metafile, EmfSizeAndRecords) {
    Emf e;
    e.Box(43, 10, 10, 50, 40);
    TMetafile m = Load(e.Bytes());
    EXPECT_TRUE(m.Enhanced());
    EXPECT_EQ(m.Width(), 94);  // 25 mm at 96 pixels an inch
    EXPECT_EQ(m.Height(), 94);
    EXPECT_EQ(m.RecordCount(), 3);
}

TEST(Metafile, EmfRectangleWithPenAndBrush) {
    Emf e;
    e.Pen(1, 0, 1, Blue).Brush(2, 0, Red).Select(1).Select(2).Box(43, 10, 10, 50, 40);
    Played p(e.Bytes());
    EXPECT_EQ(p.At(10, 10), Blue);
    EXPECT_EQ(p.At(49, 39), Blue) << "the right and bottom edges are left out";
    EXPECT_EQ(p.At(50, 20), White);
    EXPECT_EQ(p.At(30, 25), Red);
    EXPECT_EQ(p.At(5, 5), White);
}

TEST(Metafile, EmfMappingModes) {
    struct Case {
        const char* name;
        std::function<void(Emf&)> setup;
    } cases[] = {
        {"text", [](Emf&) {}},
        {"anisotropic", [](Emf& e) {
             e.Rec(17, Le32(8)).Two(9, 1000, 500).Two(11, 100, 50).Two(10, 100, 100).Two(12, 0, 0);
         }},
        {"isotropic takes the smaller scale", [](Emf& e) {
             e.Rec(17, Le32(7)).Two(9, 100, 100).Two(11, 100, 300);
         }},
        {"scaled extents", [](Emf& e) {
             e.Rec(17, Le32(8)).Two(9, 100, 100).Two(11, 50, 50)
                 .Rec(31, I32(2) + I32(1) + I32(2) + I32(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emf e;
        e.Brush(1, 0, Red).Select(1).Select(0x80000008);  // no pen
        c.setup(e);
        // "text": 20..60; "anisotropic": window (100,100) + 1000 x 500 onto 100 x 50
        bool text = std::string(c.name) == "text";
        bool aniso = std::string(c.name) == "anisotropic";
        if (text)
            e.Box(43, 20, 20, 60, 60);
        else if (aniso)
            e.Box(43, 300, 300, 700, 700);
        else
            e.Box(43, 20, 20, 60, 60);
        Played p(e.Bytes());
        EXPECT_EQ(p.At(21, 21), Red);
        EXPECT_EQ(p.At(57, 57), Red);
        EXPECT_EQ(p.At(19, 30), White);
        EXPECT_EQ(p.At(30, 62), White);
    }
}

// Fixed modes count up: 0.1 mm units on 4 pixels a millimetre, y from the bottom.
TEST(Metafile, EmfLometricCountsUpwards) {
    Emf e;
    e.Brush(1, 0, Red).Select(1).Select(0x80000008);
    e.Rec(17, Le32(2)).Two(12, 0, 100).Box(43, 0, 0, 100, 100);  // 10 mm: 40 pixels
    Played p(e.Bytes());
    EXPECT_EQ(p.At(20, 80), Red);
    EXPECT_EQ(p.At(20, 50), White);
    EXPECT_EQ(p.At(50, 80), White);
}

TEST(Metafile, EmfLinesStockObjectsAndSavedStates) {
    Emf e;
    e.Two(27, 0, 5).Two(54, 20, 5);  // black stock pen by default
    e.Brush(1, 0, Red).Brush(2, 0, Blue).Select(1).Rec(33, "").Select(2).Rec(34, I32(-1));
    e.Box(43, 30, 30, 40, 40);                 // red again after the restore
    e.Select(0x80000005).Box(43, 50, 50, 60, 60);  // null brush: inside stays white
    // a 16-bit polyline
    e.Rec(87, I32(0) + I32(0) + I32(0) + I32(0) + Le32(3) + I16(0) + I16(90) + I16(10) + I16(90) + I16(10) + I16(80));
    Played p(e.Bytes());
    EXPECT_EQ(p.At(0, 5), Black);
    EXPECT_EQ(p.At(19, 5), Black);
    EXPECT_EQ(p.At(20, 5), White) << "a line leaves out its end point";
    EXPECT_EQ(p.At(35, 35), Red);
    EXPECT_EQ(p.At(55, 55), White);
    EXPECT_EQ(p.At(50, 55), Black);
    EXPECT_EQ(p.At(5, 90), Black);
    EXPECT_EQ(p.At(10, 85), Black);
}

TEST(Metafile, EmfEllipseArcAndPolygon) {
    Emf e;
    e.Brush(1, 0, Red).Select(1).Box(42, 10, 10, 31, 31);
    e.Rec(3, I32(0) + I32(0) + I32(0) + I32(0) + Le32(3) + I32(50) + I32(50) + I32(90) + I32(50) + I32(50) + I32(90));
    Played p(e.Bytes());
    EXPECT_EQ(p.At(20, 20), Red);
    EXPECT_EQ(p.At(11, 11), White) << "outside the ellipse";
    EXPECT_EQ(p.At(55, 60), Red);
    EXPECT_EQ(p.At(85, 85), White);
}

TEST(Metafile, EmfTextAndBitmaps) {
    Emf e;
    // "Hi" at (5, 5), top-aligned, opaque background.
    std::string text = I32(0) + I32(0) + I32(0) + I32(0) + I32(1) + I32(0) + I32(0) + I32(5) + I32(5) + Le32(2) +
                       Le32(76) + Le32(0) + I32(0) + I32(0) + I32(0) + I32(0) + Le32(0) + std::string("H\0i\0", 4);
    e.Rec(84, std::string(text.data(), text.size()));
    // A 2 x 2 24-bit bitmap (bottom row blue, blue; top row red, white) stretched to 40 x 40 at (50, 50).
    std::string bmi = Le32(40) + I32(2) + I32(2) + Le16(1) + Le16(24) + Le32(0) + Le32(16) + Le32(0) + Le32(0) +
                      Le32(0) + Le32(0);
    std::string bits = std::string("\xFF\0\0\xFF\0\0\0\0", 8) + std::string("\0\0\xFF\xFF\xFF\xFF\0\0", 8);
    std::string head = I32(0) + I32(0) + I32(0) + I32(0) + I32(50) + I32(50) + I32(0) + I32(0) + I32(2) + I32(2) +
                       Le32(80) + Le32(40) + Le32(120) + Le32(16) + Le32(0) + Le32(0x00CC0020) + I32(40) + I32(40);
    e.Rec(81, head + bmi + bits);
    Played p(e.Bytes());
    int ink = 0;
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 30; ++x) ink += p.At(x, y) == Black;
    EXPECT_GT(ink, 10) << "the text's pixels";
    EXPECT_EQ(p.At(55, 55), Red);
    EXPECT_EQ(p.At(85, 55), White);
    EXPECT_EQ(p.At(55, 85), Blue);
    EXPECT_EQ(p.At(95, 95), White);
}

// Unknown records are skipped; records whose counts, offsets or objects lie outside do
// nothing; the records after them still draw.
TEST(Metafile, EmfHostileRecordsAreSkipped) {
    Emf e;
    e.handles = 4;
    e.Rec(9999, "abcd")
        .Rec(3, I32(0) + I32(0) + I32(0) + I32(0) + Le32(0x40000000))  // points beyond the record
        .Rec(8, I32(0) + I32(0) + I32(0) + I32(0) + Le32(2) + Le32(3) + Le32(2) + Le32(2) + I32(0) + I32(0) +
                    I32(1) + I32(1) + I32(2) + I32(2))  // polygon counts beyond the total
        .Rec(84, std::string(68, '\0') + Le32(0xFFFFFFF0))  // text offset outside
        .Rec(81, std::string(72, '\0'))                     // bitmap without header
        .Brush(100, 0, Blue).Select(100).Select(3).Rec(34, I32(-5)).Rec(34, I32(7))
        .Rec(9, I32(0) + I32(0)).Rec(17, Le32(99))  // zero extent, unknown mode
        .Rec(43, "")                                // too short
        .Brush(1, 0, Red).Select(1).Box(43, 10, 10, 20, 20)
        .Box(43, -2000000000, -2000000000, 2000000000, 2000000000);
    TBitmap bmp;
    bmp.SetSize(100, 100);
    Load(e.Bytes()).Draw(bmp.Canvas(), Rect(0, 0, 30, 30));  // smaller than the frame
    EXPECT_EQ(ColorToRGB(bmp.Canvas().Pixel(4, 4)), Red);
}

TEST(Metafile, DrawingKeepsTheCanvasSettings) {
    Emf e;
    e.Pen(1, 0, 3, Blue).Brush(2, 2, Red, 3).Select(1).Select(2).Box(43, 10, 10, 50, 40);
    TBitmap bmp;
    bmp.SetSize(100, 100);
    TCanvas& c = bmp.Canvas();
    c.Pen().SetColor(clLime);
    c.Brush().SetStyle(bsCross);
    c.MoveTo(7, 8);
    Load(e.Bytes()).Draw(c, Rect(0, 0, 100, 100));
    EXPECT_EQ(c.Pen().Color(), clLime);
    EXPECT_EQ(c.Pen().Width(), 1);
    EXPECT_EQ(c.Brush().Style(), bsCross);
    EXPECT_EQ(c.PenPos(), Point(7, 8));
}

TEST(Metafile, WmfPlaceableScalesItsBoxIntoTheDestination) {
    Wmf w;
    w.Rec(0x020B, {0, 0}).Rec(0x020C, {1000, 1000});
    w.Rec(0x02FC, {0}, Le32(Red) + I16(0));  // brush: slot 0
    w.Rec(0x02FA, {5, 0, 0}, Le32(0));        // null pen: slot 1
    w.Rec(0x012D, {0}).Rec(0x012D, {1});
    w.Rec(0x041B, {400, 500, 100, 100});      // rectangle (100, 100) - (500, 400)
    w.Rec(0x01F0, {0});                       // deleted: the next brush takes slot 0
    w.Rec(0x02FC, {0}, Le32(Blue) + I16(0)).Rec(0x012D, {0});
    w.Rec(0x0418, {900, 900, 600, 600});      // ellipse
    TMetafile m = Load(w.Bytes());
    EXPECT_FALSE(m.Enhanced());
    EXPECT_EQ(m.Width(), 100);  // 1000 units at 960 an inch
    Played p(w.Bytes());
    EXPECT_EQ(p.At(20, 20), Red);
    EXPECT_EQ(p.At(48, 38), Red);
    EXPECT_EQ(p.At(52, 20), White);
    EXPECT_EQ(p.At(75, 75), Blue);
    EXPECT_EQ(p.At(61, 61), White);
    // Drawn at twice the size, the figures scale with it.
    Played big(w.Bytes(), Rect(0, 0, 200, 200));
    EXPECT_EQ(big.At(90, 70), Red);
}

TEST(Metafile, WmfWithoutPlaceableHeaderTakesItsWindow) {
    Wmf w;
    w.Rec(0x020C, {50, 50}).Rec(0x02FC, {0}, Le32(Red) + I16(0)).Rec(0x012D, {0});
    w.Rec(0x041B, {40, 40, 10, 10}).Rec(0x0213, {45, 45});
    w.Rec(0x0521, {2}, "ab" + I16(1) + I16(1)).Rec(0x0A32, {30, 5, 2, 2, 0, 0, 10, 10}, "cd");
    TMetafile m = Load(w.Bytes(0, 0, 0, false));
    EXPECT_EQ(m.Width(), 50);
    Played p(w.Bytes(0, 0, 0, false));
    EXPECT_EQ(p.At(30, 50), Red);  // 50 units onto 100 pixels
    EXPECT_EQ(p.At(85, 50), White);
}

TEST(Metafile, WmfHostileRecordsAreSkipped) {
    Wmf w;
    w.objects = 1;
    w.Rec(0x0325, {30000, 1, 2})    // polyline longer than its record
        .Rec(0x0538, {3, 100, 100}) // polypolygon past its record
        .Rec(0x0521, {500})         // text past its record
        .Rec(0x0B41, {0, 0, 2, 2, 0, 0, 10, 10, 0, 0}, "junk")
        .Rec(0x02FC, {0}, Le32(Blue) + I16(0)).Rec(0x02FC, {0}, Le32(Red) + I16(0))  // no second slot
        .Rec(0x012D, {0}).Rec(0x012D, {5}).Rec(0x0127, {-3}).Rec(0x1234, {1, 2, 3})
        .Rec(0x020C, {0, 0}).Rec(0x0410, {0, 1, 0, 1})
        .Rec(0x041B, {300, 300, 100, 100});
    Played p(w.Bytes());
    EXPECT_EQ(p.At(20, 20), Blue);
}

TEST(Metafile, FilesThatAreNotValid) {
    Emf e;
    e.Box(43, 1, 1, 5, 5);
    std::string emf = e.Bytes();
    Wmf w;
    w.Rec(0x041B, {4, 4, 1, 1});
    std::string wmf = w.Bytes();
    auto with = [](std::string s, size_t at, const std::string& bytes) { return s.replace(at, bytes.size(), bytes); };
    struct Case { const char* name; std::string bytes; } cases[] = {
        {"empty", ""},
        {"text", "this is not a picture at all"},
        {"EMF cut in a record", emf.substr(0, emf.size() - 6)},
        {"EMF without its end record", emf.substr(0, emf.size() - 20)},
        {"EMF record size past the file", with(emf, 92, Le32(0x7FFFFFF0))},
        {"EMF record size below 8", with(emf, 92, Le32(4))},
        {"EMF record size not a multiple of 4", with(emf, 92, Le32(26))},
        {"EMF header size past the file", with(emf, 4, Le32(1u << 30))},
        {"EMF frame too large", Emf().Bytes(2000000000, 2000000000)},
        {"WMF cut in a record", wmf.substr(0, wmf.size() - 8)},
        {"WMF record size past the file", with(wmf, 40, Le32(0x7FFFFFFF))},
        {"WMF record size 0", with(wmf, 40, Le32(0))},
        {"WMF header size not 9", with(wmf, 24, Le16(10))},
        {"WMF type 3", with(wmf, 22, Le16(3))},
        {"WMF no units per inch", w.Bytes(1000, 1000, 0)},
        {"WMF inverted box", w.Bytes(-5, 10)},
        {"WMF without header nor window extent", w.Bytes(0, 0, 0, false)},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.bytes), "Metafile image is not valid") << c.name;
}

TEST(Metafile, TooManyRecords) {
    Emf e;
    for (int i = 0; i < TMetafile::MaxRecords; ++i) e.Rec(9999, "");
    EXPECT_EQ(ErrorOf(e.Bytes()), "Metafile image is not valid");
}

TEST(Metafile, AFailedLoadKeepsThePicture) {
    Emf e;
    e.Box(43, 1, 1, 5, 5);
    TMetafile m = Load(e.Bytes());
    std::string bad = "garbage";
    EXPECT_THROW(m.LoadFromBytes(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()), EInvalidGraphic);
    EXPECT_EQ(m.Width(), 94);
    EXPECT_EQ(m.RecordCount(), 3);
}

TEST(Metafile, PicturesLoadEmfAndWmfByTheirExtension) {
    RegisterMetafileFormats();
    TempDir dir;
    Emf e;
    e.Box(43, 1, 1, 5, 5);
    Wmf w;
    TPicture picture;
    picture.LoadFromFile(dir.write("a.EMF", e.Bytes()));
    ASSERT_NE(dynamic_cast<TMetafile*>(picture.Graphic()), nullptr);
    EXPECT_TRUE(static_cast<TMetafile*>(picture.Graphic())->Enhanced());
    picture.LoadFromFile(dir.write("b.wmf", w.Bytes()));
    ASSERT_NE(dynamic_cast<TMetafile*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 100);
    // A file the class cannot read: its error, and the picture stays.
    EXPECT_THROW(picture.LoadFromFile(dir.write("c.wmf", "junk")), EInvalidGraphic);
    EXPECT_EQ(picture.Width(), 100);
    // A file past the size limit is not read into memory.
    const std::string big = dir.write("big.emf", "");
    std::filesystem::resize_file(big, TMetafile::MaxFileSize + 1);
    EXPECT_THROW(picture.LoadFromFile(big), EInvalidGraphic);
    EXPECT_THROW(picture.LoadFromFile(dir.path() + "/missing.emf"), EFOpenError);
    TPicture::RegisterFileFormat("emf", "", nullptr);  // the test leaves no format behind
    TPicture::RegisterFileFormat("wmf", "", nullptr);
}

std::vector<uint32_t> PixelsOf(const TBitmap& bmp) {
    std::vector<uint32_t> px;
    for (int y = 0; y < bmp.Height(); ++y) px.insert(px.end(), bmp.ScanLine(y), bmp.ScanLine(y) + bmp.Width());
    return px;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 100 tiny run-length bitmaps, each claiming its size: past the budget the file is refused
// before any is decoded; within it each is decoded once at load, and drawing is quick.
TEST(Metafile, HundredEmbeddedBitmapsLoadAndDrawQuickly) {
    struct Case {
        const char* name;
        int side;
        const char* error;
    } cases[] = {
        {"16384 x 8192 each", 16384, "Metafile image is not valid"},
        {"512 x 512 each", 512, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emf e;
        for (int i = 0; i < 100; ++i)
            e.StretchDib(10, 10, 40, 40, c.side, c.side / 2, Rle8Header(c.side, c.side / 2, 0xFF0000, 0xFFFFFF),
                         RleEnd());
        const std::string bytes = e.Bytes();
        EXPECT_LT(bytes.size(), 14000u);
        const auto start = std::chrono::steady_clock::now();
        if (c.error) {
            EXPECT_EQ(ErrorOf(bytes), c.error);
        } else {
            TMetafile m = Load(bytes);
            EXPECT_EQ(m.BitmapBytes(), int64_t(100) * c.side * (c.side / 2) * 4);
            TBitmap bmp;
            bmp.SetSize(100, 100);
            m.Draw(bmp.Canvas(), Rect(0, 0, 100, 100));
            m.Draw(bmp.Canvas(), Rect(0, 0, 100, 100));
            EXPECT_EQ(ColorToRGB(bmp.Canvas().Pixel(30, 30)), Red);
            EXPECT_EQ(ColorToRGB(bmp.Canvas().Pixel(80, 80)), White);
        }
        EXPECT_LT(SecondsSince(start), 5.0);
    }
}

// The bitmaps of one metafile together within the picture budget (256 MB of pixels);
// a bitmap whose side the decoder refuses is skipped and counts nothing.
TEST(Metafile, EmbeddedBitmapsShareThePictureBudget) {
    auto emf = [](std::vector<std::pair<int, int>> sizes) {
        Emf e;
        for (auto [w, h] : sizes) e.StretchDib(0, 0, 10, 10, w, h, Rle8Header(w, h, 0xFF0000, 0), RleEnd());
        return e.Bytes();
    };
    Wmf w;
    w.Rec(0x0B41, {0x20, 0xCC, 8192, 16384, 0, 0, 10, 10, 0, 0}, Rle8Header(16384, 8192, 0xFF0000, 0) + RleEnd());
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"one EMF bitmap of 512 MB", emf({{16384, 8192}}), "Metafile image is not valid"},
        {"one WMF bitmap of 512 MB", w.Bytes(), "Metafile image is not valid"},
        {"two of 128 MB and one more pixel", emf({{8192, 4096}, {8192, 4096}, {1, 1}}), "Metafile image is not valid"},
        {"a side past 16384 is skipped", emf({{16385, 1}, {2, 2}}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error) {
            EXPECT_EQ(ErrorOf(c.bytes), c.error);
        } else {
            EXPECT_EQ(Load(c.bytes).BitmapBytes(), 16);
        }
    }
}

// An embedded bitmap is decoded once: every drawing gives the same pixels.
TEST(Metafile, EmbeddedBitmapDrawnTwiceGivesTheSamePixels) {
    const std::string header = Le32(40) + I32(2) + I32(2) + Le16(1) + Le16(24) + Le32(0) + Le32(16) + Le32(0) +
                               Le32(0) + Le32(0) + Le32(0);
    const std::string bits = std::string("\xFF\0\0\xFF\0\0\0\0", 8) + std::string("\0\0\xFF\xFF\xFF\xFF\0\0", 8);
    Emf e;
    e.StretchDib(50, 50, 40, 40, 2, 2, header, bits);
    e.StretchDib(10, 60, 30, 30, 3, 3, Rle8Header(3, 3, 0xFF0000, 0x0000FF), std::string("\x02\x01\0\0\x03\x01\0\1", 8));
    Wmf w;
    w.Rec(0x0B41, {0x20, 0xCC, 2, 2, 0, 0, 400, 400, 500, 500}, header + bits);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"EMF", e.Bytes()}, {"WMF", w.Bytes()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMetafile m = Load(c.bytes);
        TBitmap first, second;
        first.SetSize(100, 100);
        second.SetSize(100, 100);
        m.Draw(first.Canvas(), Rect(0, 0, 100, 100));
        m.Draw(second.Canvas(), Rect(0, 0, 100, 100));
        m.Draw(second.Canvas(), Rect(0, 0, 100, 100));
        EXPECT_EQ(ColorToRGB(first.Canvas().Pixel(55, 55)), Red);
        EXPECT_EQ(ColorToRGB(first.Canvas().Pixel(55, 85)), Blue);
        EXPECT_TRUE(PixelsOf(first) == PixelsOf(second));
    }
}

// The object table holds the slots the records create, not the header's count: the
// drawing is the same as with a header that counts exactly those.
TEST(Metafile, ObjectTableSizedByTheObjectsUsed) {
    auto emf = [](int handles) {
        Emf e;
        e.handles = handles;
        e.Pen(1, 0, 1, Blue).Brush(2, 0, Red).Select(1).Select(2).Box(43, 10, 10, 50, 40);
        e.Brush(70000, 0, Blue).Select(70000).Box(43, 60, 60, 90, 90);  // past any count: ignored
        return e.Bytes();
    };
    auto wmf = [](int objects) {
        Wmf w;
        w.objects = objects;
        w.Rec(0x02FC, {0}, Le32(Red) + I16(0)).Rec(0x02FA, {0, 0, 0}, Le32(Blue));
        w.Rec(0x012D, {0}).Rec(0x012D, {1}).Rec(0x041B, {400, 500, 100, 100});
        w.Rec(0x01F0, {0}).Rec(0x02FC, {0}, Le32(Blue) + I16(0)).Rec(0x012D, {0}).Rec(0x041B, {900, 900, 600, 600});
        return w.Bytes();
    };
    struct Case {
        const char* name;
        std::string huge, exact;
        int slots;
    } cases[] = {
        {"EMF", emf(65535), emf(3), 3},
        {"WMF", wmf(65535), wmf(2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.huge).ObjectSlots(), c.slots);
        Played huge(c.huge), exact(c.exact);
        EXPECT_EQ(huge.At(30, 25), Red);
        EXPECT_TRUE(PixelsOf(huge.bmp) == PixelsOf(exact.bmp));
    }
}


}  // namespace

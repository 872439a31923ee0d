// TPicture's registry and the picture classes on real files.
#include "Gif.h"
#include "Icon.h"
#include "Jpeg.h"
#include "Pictures.h"
#include "Png.h"
#include "SysUtils.h"
#include "TestPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

// Built from the range, so zero bytes inside the file data are kept.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// One file of each registered kind, 8 x 6 pixels of one colour.
struct PictureFiles {
    TempDir dir;
    std::string bmp, jpg, png, gif, ico;
    PictureFiles() {
        TRasterImage red = FilledRaster(8, 6, 0xFFFF0000u);
        bmp = dir.path() + "/pic.bmp";
        BitmapOfRaster(red)->SaveToFile(bmp);
        // The upper and mixed case extensions are deliberate: the tests use them to check that the
        // lookup ignores case.
        jpg = dir.write("photo.JPG", Bytes(EncodeJpeg(red, 90, false, false)));
        png = dir.write("logo.png", Bytes(EncodePng(red)));
        gif = dir.write("anim.Gif", Bytes(EncodeGif(red, clNone)));
        ico = dir.write("app.ico", Bytes(EncodeIco(red)));
    }
};

}  // namespace

TEST(Picture, ClassFollowsTheExtensionWithoutRegardToCase) {
    PictureFiles f;
    const std::pair<std::string, const char*> cases[] = {
        {f.bmp, "TBitmap"}, {f.jpg, "TJPEGImage"}, {f.png, "TPNGObject"}, {f.gif, "TGIFImage"}, {f.ico, "TIcon"},
    };
    for (const auto& [path, cls] : cases) {
        TPicture p;
        int changes = 0;
        // Counts notifications. The check below asks for at least one, so a load may notify more
        // than once.
        p.OnChange = [&] { ++changes; };
        p.LoadFromFile(path);
        ASSERT_NE(p.Graphic(), nullptr) << path;
        EXPECT_STREQ(p.Graphic()->ClassName(), cls);
        EXPECT_EQ(p.Width(), 8);
        EXPECT_EQ(p.Height(), 6);
        EXPECT_GE(changes, 1);
    }
    // "jpeg" is registered as well.
    EXPECT_STREQ(TPicture::CreateForExtension("JPEG")->ClassName(), "TJPEGImage");
}

TEST(Picture, ErrorsKeepThePicture) {
    PictureFiles f;
    std::string txt = f.dir.write("notes.txt", "hello");
    std::string none = f.dir.write("noext", "x");
    struct Case { std::string path; std::string text; };
    // The damaged files have registered extensions, so their errors come from the format's
    // decoder; the first two fail on the extension alone. The icon bytes need an explicit length
    // because the literal begins with a zero byte, which would otherwise end the string at once.
    const Case cases[] = {
        {txt, "Unknown picture file extension (.txt)"},
        {none, "Unknown picture file extension (.)"},
        {f.dir.write("bad.bmp", "BMxx"), "Bitmap image is not valid"},
        {f.dir.write("bad.jpg", "\xFF\xD8\xFF"), "JPEG image is not valid"},
        {f.dir.write("bad.PNG", "\x89PNG\r\n\x1A\n...."), "PNG image is not valid"},
        {f.dir.write("bad.gif", "GIF89a"), "GIF image is not valid"},
        {f.dir.write("bad.ico", std::string("\0\0\1\0\1\0", 6)), "Icon image is not valid"},
        {f.dir.write("empty.png", ""), "PNG image is not valid"},
    };
    TPicture p;
    p.LoadFromFile(f.png);
    // The address is compared after each failed load: the very same object has to stay, not an
    // equal copy.
    TGraphic* before = p.Graphic();
    for (const Case& c : cases) {
        try {
            p.LoadFromFile(c.path);
            ADD_FAILURE() << c.path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.text) << c.path;
            // The handler catches the base class, so the exact class is checked by its name.
            EXPECT_STREQ(e.ClassName(), "EInvalidGraphic") << c.path;
        }
        EXPECT_EQ(p.Graphic(), before);
    }
    EXPECT_THROW(p.LoadFromFile(f.dir.path() + "/missing.png"), EFOpenError);
    // Neither a folder nor a pipe is read (a pipe would never end).
    std::filesystem::create_directory(f.dir.path() + "/folder.png");
    // Both names end in a registered extension, so the refusal has to come from the kind of file
    // and not from the extension.
    const std::string pipe = f.dir.path() + "/pipe.gif";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {f.dir.path() + "/folder.png", pipe}) {
        try {
            p.LoadFromFile(path);
            ADD_FAILURE() << path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". File access denied");
        }
    }
    EXPECT_EQ(p.Graphic(), before);
}

TEST(Picture, RegisteredFormatsAndTheBitmap) {
    EXPECT_FALSE(TPicture::FileFormatRegistered("xyz"));
    TPicture::RegisterFileFormat("XYZ", "Test pictures", [] { return std::unique_ptr<TGraphic>(new TPNGObject); });
    EXPECT_TRUE(TPicture::FileFormatRegistered("xyz"));
    EXPECT_STREQ(TPicture::CreateForExtension("Xyz")->ClassName(), "TPNGObject");
    // A null factory removes the entry. The registry is shared by the whole process, so a leftover
    // "xyz" would be visible to other tests.
    TPicture::RegisterFileFormat("xyz", "", nullptr);  // the test leaves no format behind
    EXPECT_FALSE(TPicture::FileFormatRegistered("xyz"));
    EXPECT_THROW(TPicture::CreateForExtension("xyz"), EInvalidGraphic);

    // Bitmap replaces a picture of another class by an empty bitmap and keeps a bitmap.
    PictureFiles f;
    TPicture p;
    p.LoadFromFile(f.jpg);
    // Asking for the bitmap is not a plain read here: it discards the loaded JPEG and installs an
    // empty bitmap in the picture.
    TBitmap& b = p.Bitmap();
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(p.Graphic(), &b);
    b.SetSize(3, 3);
    EXPECT_EQ(&p.Bitmap(), &b);
}

TEST(Picture, SavingWritesTheGraphicsOwnFormat) {
    PictureFiles f;
    // PNG is absent from this list; below it is checked by loading the saved file and comparing a
    // pixel, not byte by byte.
    for (const std::string& path : {f.jpg, f.gif, f.ico}) {
        TPicture p;
        p.LoadFromFile(path);
        std::string copy = f.dir.path() + "/copy.bin";
        p.SaveToFile(copy);
        EXPECT_EQ(FileBytes(copy), FileBytes(path)) << path;  // written back as read
    }
    TPicture p;
    p.LoadFromFile(f.png);
    std::string out = f.dir.path() + "/out.png";
    p.SaveToFile(out);
    TPicture back;
    back.LoadFromFile(out);
    EXPECT_STREQ(back.Graphic()->ClassName(), "TPNGObject");
    EXPECT_EQ(static_cast<TPNGObject*>(back.Graphic())->Bitmap().ScanLine(2)[3], 0xFFFF0000u);

    TPicture empty;
    std::string nothing = f.dir.path() + "/nothing.bmp";
    // Saving a picture without a graphic neither raises nor creates a file.
    empty.SaveToFile(nothing);
    EXPECT_FALSE(std::filesystem::exists(nothing));
    EXPECT_THROW(p.SaveToFile(f.dir.path() + "/no/such/folder/x.png"), EFCreateError);
}

TEST(PictureClasses, TakeOverABitmapAndSave) {
    TempDir dir;
    TBitmap surface = *BitmapOfRaster(FilledRaster(10, 4, 0xFF00FF00u));
    surface.ScanLine(3)[0] = 0xFFFFFFFFu;  // bottom-left: the transparent colour

    TJPEGImage j;
    j.Assign(surface);
    j.SaveToFile(dir.path() + "/s.jpg");
    TRasterImage r;
    std::string jpg = FileBytes(dir.path() + "/s.jpg");
    DecodeJpeg(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size(), r);
    EXPECT_EQ(r.Width, 10);

    TPNGObject p;
    p.Assign(surface);
    p.SetTransparent(true);
    p.CreateAlpha();
    p.SaveToFile(dir.path() + "/s.png");
    std::string png = FileBytes(dir.path() + "/s.png");
    // The frame r still holds the JPEG result, so the decoder must replace both its size and its
    // alpha flag.
    DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), r);
    EXPECT_TRUE(r.HasAlpha);
    EXPECT_EQ(r.Row(0)[0], 0xFF00FF00u);  // opaque alpha channel

    TGIFImage g;
    g.Assign(surface);
    g.SetTransparent(true);
    g.SaveToFile(dir.path() + "/s.gif");
    TGIFImage back;
    back.LoadFromFile(dir.path() + "/s.gif");
    EXPECT_EQ(back.Bitmap().ScanLine(3)[0] >> 24, 0u);  // white left out
    EXPECT_EQ(back.Bitmap().ScanLine(0)[0], 0xFF00FF00u);
}

TEST(PictureClasses, GifPlaysItsFramesInALoop) {
    // Two frames: red, then a green one whose left half is transparent.
    TRasterImage red = FilledRaster(4, 2, 0xFFFF0000u), green = FilledRaster(4, 2, 0xFF00FF00u);
    // White is set in column 0 of both rows, so that column alone becomes transparent when the
    // frame is encoded with clWhite.
    green.Row(0)[0] = green.Row(1)[0] = 0xFFFFFFFFu;
    std::vector<uint8_t> a = EncodeGif(red, clNone), b = EncodeGif(green, clWhite);
    // Splice: the second file's frame (from its graphic control block on) after the first's.
    auto frameStart = [](const std::vector<uint8_t>& v) { return 13 + 3 * (size_t(2) << (v[10] & 7)); };
    std::vector<uint8_t> two(a.begin(), a.end() - 1);
    size_t bStart = frameStart(b);
    // The second frame needs its own colour table: the first's table flag moves into it.
    std::vector<uint8_t> frame(b.begin() + long(bStart), b.end());
    // The control block, when present, takes 8 bytes and comes before the image descriptor.
    size_t desc = frame[0] == 0x21 ? 8 : 0;
    frame[desc + 9] = uint8_t(0x80 | (b[10] & 7));
    // A local table belongs directly after the 10-byte descriptor and before the compressed data.
    // The flag set above announces it with the size of b's global table.
    frame.insert(frame.begin() + long(desc + 10), b.begin() + 13, b.begin() + long(bStart));
    // Bytes 3 and 4 are the flags and the low delay byte of the control block, so both edits need
    // the frame to begin with one. The transparent colour used to encode b calls for it.
    frame[3] = uint8_t(frame[3] | (1 << 2));  // keep the frame after it (disposal 1)
    frame[4] = 25;                             // 250 ms
    // The frame was copied up to b's end, so b's trailer now closes the joined file.
    two.insert(two.end(), frame.begin(), frame.end());

    TGIFImage g;
    g.LoadFromBytes(two.data(), two.size());
    ASSERT_EQ(g.FrameCount(), 2);
    EXPECT_TRUE(g.Animate());
    EXPECT_TRUE(g.Transparent());
    EXPECT_EQ(g.CurrentFrame(), 0);
    EXPECT_EQ(g.Bitmap().ScanLine(0)[0], 0xFFFF0000u);
    // NextFrame returns the delay of the frame it moves to: 250 for the second, then 100 when it
    // wraps round to the first.
    EXPECT_EQ(g.NextFrame(), 250);
    EXPECT_EQ(g.Bitmap().ScanLine(0)[0], 0xFFFF0000u);  // red shows through
    EXPECT_EQ(g.Bitmap().ScanLine(0)[1], 0xFF00FF00u);
    EXPECT_EQ(g.NextFrame(), 100);
    EXPECT_EQ(g.CurrentFrame(), 0);

    TGIFImage copy(g);
    EXPECT_EQ(copy.FrameCount(), 2);
    EXPECT_EQ(copy.CurrentFrame(), 0);
}

TEST(PictureClasses, DrawnWithTheirTransparency) {
    TBitmap target;
    target.SetSize(4, 2);  // white
    TCanvas& c = target.Canvas();

    TPNGObject half;
    TRasterImage alpha = FilledRaster(2, 1, 0x800000FFu, true);  // half-transparent blue
    std::vector<uint8_t> png = EncodePng(alpha);
    half.LoadFromBytes(png.data(), png.size());
    c.Draw(0, 0, &half);
    uint32_t p = target.ScanLine(0)[0];
    // Blue is full in both the source and the white target, so it stays at 255. Green falls to 255
    // * (255 - 128) / 255 = 127. The tolerances allow for rounding in the blend.
    EXPECT_NEAR(int(p & 0xFF), 255, 1);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 127, 2);

    // An opaque GIF shows its background colour where it is transparent.
    TRasterImage red = FilledRaster(2, 1, 0xFFFF0000u);
    red.Row(0)[1] = 0xFF000000u;
    std::vector<uint8_t> gif = EncodeGif(red, clBlack);
    TGIFImage g;
    g.LoadFromBytes(gif.data(), gif.size());
    // Drawn at (2, 1), the GIF's transparent second pixel falls on column 3, where the white of
    // the target must remain.
    c.Draw(2, 1, &g);
    EXPECT_EQ(target.ScanLine(1)[3] & 0xFFFFFF, 0xFFFFFFu);  // left out
    g.SetTransparent(false);
    c.Draw(2, 1, &g);
    // The test fixes no particular background colour; it asks that the pixel is no longer white.
    EXPECT_NE(target.ScanLine(1)[3] & 0xFFFFFF, 0xFFFFFFu);
}

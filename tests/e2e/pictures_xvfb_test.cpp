// A script's images through the tovak program: on a real X server the pixels of BMP,
// PNG, JPEG, GIF and icon files where they belong; offscreen the loading errors and
// hostile files that end the start-up.
#include "Gif.h"
#include "Icon.h"
#include "Jpeg.h"
#include "Png.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// An unset variable gives an empty string, since a std::string must not be built from a null
// pointer. Callers therefore cannot tell unset from empty.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Turns encoder output into the string that TempDir::write takes. The length comes from the
// iterators, so zero bytes inside a picture do not cut it short.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A version 1.1 script with a 420 x 300 window (yellow unless said) and the given images.
std::string Script(const std::string& items, const std::string& objects, bool badge = false, int colour = 65535) {
    // The switch is worded the other way round from the parameter: badge = true writes
    // __WIDGETSYSDISABLE__=false. The colour number has red in its lowest byte, so 65535 is yellow
    // and 255 is red. Items and objects must bring their own line ends.
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
           "script P;\r\n"
           "$VAR {\r\nsysvar __WIDGETSYSDISABLE__=" + std::string(badge ? "false" : "true") + ";\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n" + items + "}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty title=Pictures;\r\nproperty width=420;\r\nproperty height=300;\r\n"
           "property color.i=" + std::to_string(colour) + ";\r\n}\r\n" + objects + "}\r\n"
           "$CODE {\r\n}\r\n"
           "!script;\r\n";
}

// An image at (left, top) showing the file, with more member lines.
std::string Image(const std::string& name, int left, int top, const std::string& file, const std::string& more = "") {
    // The box is 40 x 40 whatever the picture's size. A smaller picture sits at the top left of it
    // unless the extra lines ask for stretching.
    return name + " {\r\nproperty left=" + std::to_string(left) + ";\r\nproperty top=" + std::to_string(top) +
           ";\r\nproperty width=40;\r\nproperty height=40;\r\n" + more + "property image=" + file + ";\r\n}\r\n";
}

// Screen colours with red in the high byte, without the alpha byte that the raster pixels below
// carry on top.
constexpr uint32_t Yellow = 0xFFFF00, Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, Black = 0x000000;

// Writes one file per format, shows them all in a single window and compares chosen pixels. The
// pictures have different colours or marked pixels, so a wrong file, a shifted position or a
// flipped image shows up as a wrong colour. Without an X server the test is skipped, not failed.
TEST(PicturesOnXServer, EveryFormatShowsItsPixelsWhereTheyBelong) {
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
    const std::string bin = Env("TOVAK_BIN");
    ASSERT_FALSE(bin.empty());
    const std::string display = Xvfb::Shared().Display();
    TempDir dir;
    const std::string& d = dir.path();
    // The script's folder is the object path; the current folder holds another logo.png.
    BitmapOfRaster(FilledRaster(20, 20, 0xFFFF0000u))->SaveToFile(d + "/RED.bmp");
    // This one is green and the next is blue, so the spot at (70, 20) tells which of the two
    // folders was used.
    dir.write("logo.png", Bytes(EncodePng(FilledRaster(20, 20, 0xFF00FF00u))));
    dir.write("cwd/logo.png", Bytes(EncodePng(FilledRaster(20, 20, 0xFF0000FFu))));
    // The script asks for photo.jpg, so the file is found only if letter case is ignored. JPEG is
    // lossy, which is why its spot alone has a tolerance.
    dir.write("photo.JPG", Bytes(EncodeJpeg(FilledRaster(20, 20, 0xFF0000FFu), 95, false, false)));
    TRasterImage gif = FilledRaster(20, 20, 0xFFFF0000u);
    // Picture row 0 appears at window row 10, so the spot at (170, 10) fails if the image is drawn
    // upside down or a row off.
    for (int x = 0; x < 20; ++x) gif.Row(0)[x] = 0xFF000000u;  // a black top row
    dir.write("anim.gif", Bytes(EncodeGif(gif, clNone)));
    TRasterImage ico = FilledRaster(16, 16, 0xFF000000u, true);
    // The high byte of a pixel is its alpha: 0xFF000000 is opaque black, while 0 lets the yellow
    // window show through at (210, 10).
    ico.Row(0)[0] = 0;  // a transparent corner
    dir.write("app.ico", Bytes(EncodeIco(ico)));
    // Four quadrants of 2 x 2 pixels, stretched to 40 x 40.
    TRasterImage quads = FilledRaster(2, 2, 0xFFFF0000u);
    // Together with the red start colour this gives red and green above, blue and black below.
    // Stretched twenty times, each pixel becomes a 20 x 20 block.
    quads.Row(0)[1] = 0xFF00FF00u;
    quads.Row(1)[0] = 0xFF0000FFu;
    quads.Row(1)[1] = 0xFF000000u;
    dir.write("quads.png", Bytes(EncodePng(quads)));
    // A glyph of two 16 x 16 state images: red up, blue disabled; white bottom-left.
    TRasterImage glyph = FilledRaster(32, 16, 0xFFFF0000u);
    // Columns 0 to 15 stay red for the first state image and 16 to 31 turn blue for the second, so
    // blue in the enabled button would mean the wrong half was taken.
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) glyph.Row(y)[x] = 0xFF0000FFu;
    glyph.Row(15)[0] = 0xFFFFFFFFu;
    BitmapOfRaster(glyph)->SaveToFile(d + "/arrows.bmp");

    const std::string items = "create image [Bmp];\r\ncreate image [Png];\r\ncreate image [Jpg];\r\n"
                              "create image [Gif];\r\ncreate image [Ico];\r\ncreate image [Big];\r\n"
                              "create speedbutton [Speed1];\r\n";
    // The bitmap is asked for as red.BMP but stored as RED.bmp. The boxes are 50 pixels apart and
    // 40 wide, which leaves a 10 pixel strip of window between them.
    const std::string objects = Image("Bmp", 10, 10, "red.BMP") + Image("Png", 60, 10, "logo.png") +
                                Image("Jpg", 110, 10, "photo.jpg") + Image("Gif", 160, 10, "anim.gif") +
                                Image("Ico", 210, 10, "app.ico") +
                                Image("Big", 260, 10, "quads.png", "property stretch=yes;\r\n") +
                                "Speed1 {\r\nproperty left=10;\r\nproperty top=100;\r\nproperty width=80;\r\n"
                                "property height=30;\r\nproperty title=Go;\r\nproperty glyph=arrows.bmp;\r\n}\r\n";
    const std::string path = dir.write("pictures.tvo", Script(items, objects));
    // The program starts in the folder that holds the blue logo.png, while the script and the
    // green one are in its parent.
    Process tovak({bin, path}, Xvfb::Shared().QtEnv(), d + "/cwd");
    ASSERT_TRUE(tovak.Started());
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid(); });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    const unsigned long id = window->id;

    struct Spot { const char* what; int x, y; uint32_t rgb; int tolerance; };
    // The plain pictures are probed 10 pixels in from their corner. The bitmap covers x = 10 to 29
    // and its box goes on to 49, so x = 45 is inside the box but beyond the picture. The stretched
    // spots lie 5 pixels in from the outer corners of the box, well away from the seams between
    // the blocks at x = 280 and y = 30.
    const Spot spots[] = {
        {"form", 5, 5, Yellow, 0},
        {"bmp named in other letter case", 20, 20, Red, 0},
        {"right of the bmp: the image box shows what lies behind", 45, 20, Yellow, 0},
        {"png from the object path", 70, 20, Green, 0},
        {"jpeg", 120, 20, Blue, 8},
        {"gif", 170, 20, Red, 0},
        {"gif's top row", 170, 10, Black, 0},
        {"icon", 215, 15, Black, 0},
        {"icon's transparent corner", 210, 10, Yellow, 0},
        {"stretched: top left", 265, 15, Red, 0},
        {"stretched: top right", 295, 15, Green, 0},
        {"stretched: bottom left", 265, 45, Blue, 0},
        {"stretched: bottom right", 295, 45, Black, 0},
    };
    for (const Spot& s : spots) {
        uint32_t seen = 0;
        EXPECT_TRUE(WaitForWindowPixel(display, id, s.x, s.y, s.rgb, seen, s.tolerance))
            << s.what << ": " << std::hex << seen;
    }
    // The glyph's up image left of the caption, in the button's left half.
    int redAt = -1;
    // Looks along y = 115, the middle of a button that starts at 100 and is 30 high, for the first
    // pure red pixel. If there is none, redAt stays -1, which the next check has to catch, because
    // -1 would pass the one after it.
    for (int x = 10; x < 90 && redAt < 0; ++x)
        if (WindowPixel(display, id, x, 115) == Red) redAt = x;
    EXPECT_GE(redAt, 10) << "the glyph is drawn";
    // The button spans x = 10 to 89, so its middle is at 50.
    EXPECT_LT(redAt, 50) << "left of the caption";
    ASSERT_TRUE(CloseWindow(display, id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Watches a single pixel while the two frames, one red and one blue, take turns.
TEST(PicturesOnXServer, AnAnimatedGifPlaysItsFrames) {
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
    const std::string bin = Env("TOVAK_BIN");
    const std::string display = Xvfb::Shared().Display();
    TempDir dir;
    dir.write("anim.gif", Bytes(TwoFrameGif(20, 20, 0xFFFF0000u, 0xFF0000FFu, 10)));
    const std::string path = dir.write("gif.tvo", Script("create image [G];\r\n", Image("G", 10, 10, "anim.gif")));
    Process tovak({bin, path}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid(); });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    uint32_t seen = 0;
    // Each colour is waited for in turn. The first blue needs the second frame to be shown, and
    // the second red needs the animation to start over after its last frame, so a GIF that stops
    // there fails.
    for (uint32_t colour : {Red, Blue, Red, Blue})
        EXPECT_TRUE(WaitForWindowPixel(display, window->id, 20, 20, colour, seen)) << std::hex << seen;
    ASSERT_TRUE(CloseWindow(display, window->id));
    EXPECT_EQ(tovak.Wait(10000).exitCode, 0);
}

// Follows the badge through a whole visit: at rest, lit under the pointer, clicked, its box
// answered, at rest again. The panel's margin has the window's red when resting and yellow when
// lit, so one pixel near the corner shows the state.
TEST(PicturesOnXServer, TheBadgeLightsUpAndShowsItsBox) {
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
    const std::string bin = Env("TOVAK_BIN");
    const std::string display = Xvfb::Shared().Display();
    TempDir dir;
    // The window is red here, because the default yellow could not be told from the lit panel.
    const std::string path = dir.write("badge.tvo", Script("", "", true, 255));
    Process tovak({bin, path}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid(); });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    const unsigned long id = window->id;
    // The badge is placed from the bottom right corner, so the probes count back from the real
    // window size and not from the script's 420 x 300.
    const int w = window->width, h = window->height;
    uint32_t seen = 0;
    // The panel's margin at rest has the window's colour; the icon is drawn in it.
    EXPECT_TRUE(WaitForWindowPixel(display, id, w - 38, h - 38, Red, seen)) << std::hex << seen;
    EXPECT_TRUE(WaitForWindowPixel(display, id, w - 20, h - 20, 0xFFFFFF, seen)) << std::hex << seen << " icon";
    // The program has to be serving events before the pointer moves.
    ASSERT_TRUE(LoopServes(display, id));
    // The pointer is moved in screen coordinates, so the window's position is added. The click
    // below takes coordinates inside the window.
    ASSERT_TRUE(MovePointer(display, window->x + w - 38, window->y + h - 38));
    EXPECT_TRUE(WaitForWindowPixel(display, id, w - 37, h - 37, Yellow, seen)) << std::hex << seen << " lit";
    ASSERT_TRUE(ClickInWindow(display, *window, w - 20, h - 20));
    // The box belongs to the same process as the main window, so the process number alone could
    // not tell them apart and the main window's id is passed as well.
    auto box = WaitForBox(display, tovak.Pid(), {id});
    ASSERT_TRUE(box) << "the about box";
    // Answered once the box serves its events; again should the key come too early.
    bool gone = false;
    // The panel going back to red is the sign that the answer arrived. If the key was lost, the
    // short wait runs out, gone stays false and the key is sent again, at most three times in all.
    for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
        ASSERT_TRUE(LoopServes(display, box->id));
        ASSERT_TRUE(AnswerBox(display, *box));
        gone = WaitForWindowPixel(display, id, w - 37, h - 37, Red, seen, 0, 3000);
    }
    // Repeats the check outside the loop, so that three lost answers are reported along with the
    // colour last seen.
    EXPECT_TRUE(WaitForWindowPixel(display, id, w - 37, h - 37, Red, seen)) << std::hex << seen << " resting again";
    ASSERT_TRUE(CloseWindow(display, id));
    EXPECT_EQ(tovak.Wait(10000).exitCode, 0);
}

// ---- errors that end the start-up (offscreen) ----

void PutBE32(std::string& s, size_t at, uint32_t x) {
    // Overwrites four bytes in place, highest first, so the string must already reach at + 4. For
    // 1,000,000, which is 0x000F4240, it writes 00 0F 42 40.
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(uint8_t(x >> (24 - 8 * i)));
}

// The checksum PNG uses for its chunks, computed bit by bit over n bytes starting at from. It lets
// a changed header still carry a matching checksum.
uint32_t Crc32(const std::string& s, size_t from, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < from + n; ++i) {
        c ^= uint8_t(s[i]);
        // 0u - (c & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Gives the program one bad file per run and expects exit code 1 with the text that belongs to the
// format. Most files are valid ones with a few bytes changed or the end cut off, so the reader
// gets past the signature before it meets the fault.
TEST(PictureErrors, EndTheStartUpWithTheirText) {
    const std::string bin = Env("TOVAK_BIN");
    ASSERT_FALSE(bin.empty());
    TempDir dir;
    const std::string png = Bytes(EncodePng(FilledRaster(64, 64, 0xFF123456u)));
    std::string hugePng = png;  // 1,000,000 x 1,000,000 with a correct checksum
    // The signature takes 8 bytes, then come a 4-byte length and a 4-byte type, which puts the
    // width at 16 and the height at 20.
    PutBE32(hugePng, 16, 1000000);
    PutBE32(hugePng, 20, 1000000);
    // This must come after both sizes are written. The checksum covers the type and the 13 data
    // bytes, 17 bytes from offset 12, and is stored right behind them at 29. With the old checksum
    // the file could be refused for that instead of its size.
    PutBE32(hugePng, 29, Crc32(hugePng, 12, 17));
    const std::string jpg = Bytes(EncodeJpeg(FilledRaster(64, 64, 0xFF123456u), 90, false, false));
    std::string hugeGif = Bytes(EncodeGif(FilledRaster(4, 4, 0xFFFF0000u), clNone));
    // The screen's width and height follow the 6-byte signature as two bytes each.
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = char(0xFF);  // a 65535 x 65535 screen
    std::string zeroIco = Bytes(EncodeIco(FilledRaster(4, 4, 0xFFFF0000u, true)));
    // A 6-byte header and one 16-byte entry put the image's own header at 22, with the width 4
    // bytes into it. The width was 4, so its two upper bytes are zero already.
    zeroIco[22 + 4] = zeroIco[22 + 5] = 0;  // width 0
    std::string hugeBmp = "BM" + std::string(52, '\0');
    // Builds a bare 54-byte bitmap header: pixels start at 54, the info header has 40 bytes, and
    // there is one plane of 24 bits per pixel.
    hugeBmp[10] = 54, hugeBmp[14] = 40, hugeBmp[26] = 1, hugeBmp[28] = 24;
    hugeBmp[18] = hugeBmp[19] = hugeBmp[20] = char(0xFF), hugeBmp[21] = 0x7F;  // width 2^31 - 1
    // With a height of 1, the single row alone would need about 2^31 x 3 bytes, over 6 GB. The
    // file holds no pixels at all.
    hugeBmp[22] = 1;
    struct Case { const char* what; std::string file; std::string content; const char* text; };
    const Case cases[] = {
        {"unknown extension", "notes.txt", "text", "Unknown picture file extension (.txt)"},
        {"png that is none", "bad.png", "not a png at all", "PNG image is not valid"},
        {"png of a huge size", "huge.png", hugePng, "PNG image is not valid"},
        {"cut png", "cut.png", png.substr(0, png.size() / 2), "PNG image is not valid"},
        {"cut jpeg", "cut.jpg", jpg.substr(0, jpg.size() / 2), "JPEG image is not valid"},
        {"empty jpeg", "empty.jpeg", "", "JPEG image is not valid"},
        {"gif of a huge screen", "huge.gif", hugeGif, "GIF image is not valid"},
        {"icon of no width", "zero.ico", zeroIco, "Icon image is not valid"},
        {"bitmap of a huge width", "huge.bmp", hugeBmp, "Out of system resources"},
    };
    for (const Case& c : cases) {
        dir.write(c.file, c.content);
        // The script is overwritten for each case, which is fine because RunProcess has returned
        // before the next one is written. Its code block is empty, so only a loading error can end
        // the program in time.
        const std::string path = dir.write("e.tvo", Script("create image [I];\r\n", Image("I", 0, 0, c.file)));
        const ProcessResult r = RunProcess({bin, path}, {}, 20000);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << c.what << "\n" << r.err;
    }
}

}  // namespace

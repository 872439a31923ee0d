// Canvas commands through the tovak program: drawn and saved files hold the drawn pixels,
// the canvas errors end start-up, hostile numbers do not crash it, a cut save keeps the old
// file.
#include "Graphics.h"
#include "Jpeg.h"
#include "Png.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Builds the script for the canvas tests. The code is always followed by stopexecute, so a run
// without an error ends by itself and needs no one to close a window. Objects stand after the
// form's closing brace and bring their own braces, while size goes inside the form and replaces
// both default dimensions at once.
std::string Script(const std::string& code, const std::string& items = "", const std::string& objects = "",
                   const std::string& size = "property width=200;\r\nproperty height=150;\r\n") {
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\nscript C;\r\n$VAR {\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n" + items + "}\r\n"
           "$OBJECTS {\r\nForm1 {\r\n" + size + "}\r\n" + objects + "}\r\n"
           "$CODE {\r\n" + code + "stopexecute;\r\n}\r\n!script;\r\n";
}

// An unset variable becomes an empty string, because building a std::string from a null pointer is
// undefined; the tests assert that the result is not empty before they start anything.
std::string Bin() {
    const char* bin = std::getenv("TOVAK_BIN");
    return bin ? bin : "";
}

// 0xRRGGBB of a raster pixel.
uint32_t Rgb(const TRasterImage& r, int x, int y) { return r.Row(y)[x] & 0xFFFFFFu; }

// Compares red, green and blue separately, each within the tolerance, inclusive. With tolerance
// 40, 0x0A00F0 is near 0x0000FF (differences 10, 0 and 15), but 0x3000FF is not, as its red is off
// by 48. The casts to int matter: an unsigned difference would wrap instead of going negative.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// These are in 0xRRGGBB order, while the script's numbers have red in the low byte: pen.color=255
// draws Red and $FF0000 fills with Blue.
constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00, White = 0xFFFFFF;

// A red outline filled blue from (10, 10) to (50, 40), one green pixel at (5, 5), saved in
// the three forms.
const std::string Drawing = "draw new workspace;\r\n"
                            "draw set pen.color=255;\r\n"
                            "draw set brush.color.i=$FF0000;\r\n"
                            "draw new rectangle (10,10,50,40);\r\n"
                            "draw new pixel (5,5,$00FF00);\r\n";

TEST(CanvasRun, SavedFilesHoldTheDrawnPixels) {
    const std::string bin = Bin();
    ASSERT_FALSE(bin.empty());
    TempDir dir;
    // The first two saves give no extension and end up as shot.bmp and shot.jpg; the third names
    // its file in full. The text command comes after the saves, so its letters near (1, 1) cannot
    // cover the probed pixel at (5, 5) in the files, yet an error in it still spoils the exit
    // code.
    const std::string script = dir.write("s.tvo", Script(Drawing + "draw out shot;\r\ndraw out JPEG shot;\r\n"
                                                         "draw output PNG shot.png;\r\nkresli novy text (1,1,'x');\r\n"));
    const ProcessResult r = RunProcess({bin, script}, {}, 60000, dir.path());
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 300);

    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    // The points pin down the rectangle's edges: its left and top are included, its right and
    // bottom are not. So (10, 10) and (49, 39) are outline, while (9, 9) and (50, 40) are still
    // background.
    const Probe probes[] = {
        {10, 10, Red}, {49, 39, Red}, {30, 25, Blue}, {5, 5, Green}, {50, 40, White}, {120, 80, White}, {9, 9, White},
    };

    TBitmap bmp;
    bmp.LoadFromFile(dir.path() + "/shot.bmp");
    EXPECT_GT(bmp.Width(), 60);
    EXPECT_GT(bmp.Height(), 50);
    for (const Probe& p : probes) {
        const TColor c = bmp.Canvas().Pixel(p.x, p.y);  // BGR
        // Swaps the outer bytes and keeps green in place, so the canvas value 0x0000FF for red
        // becomes 0xFF0000 and can be compared with the probes.
        const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        EXPECT_EQ(rgb, p.rgb) << "bmp at " << p.x << "," << p.y;
    }

    TRasterImage png;
    const std::string pngBytes = FileBytes(dir.path() + "/shot.png");
    DecodePng(reinterpret_cast<const uint8_t*>(pngBytes.data()), pngBytes.size(), png);
    EXPECT_EQ(png.Width, bmp.Width());
    EXPECT_EQ(png.Height, bmp.Height());
    EXPECT_TRUE(png.HasAlpha);  // an alpha channel in which every pixel is opaque
    // ASSERT stops at the first pixel that is not opaque; EXPECT would print one failure for each
    // such pixel of the picture.
    for (uint32_t px : png.Pixels) ASSERT_EQ(px >> 24, 0xFFu);
    for (const Probe& p : probes) EXPECT_EQ(Rgb(png, p.x, p.y), p.rgb) << "png at " << p.x << "," << p.y;

    // JPEG is lossy, so exact probes are of no use here. Only two points are compared, within 40
    // per channel: (30, 25), the centre of the rectangle, and (120, 80), far out in the
    // background.
    TRasterImage jpg;
    const std::string jpgBytes = FileBytes(dir.path() + "/shot.jpg");
    DecodeJpeg(reinterpret_cast<const uint8_t*>(jpgBytes.data()), jpgBytes.size(), jpg);
    EXPECT_EQ(jpg.Width, bmp.Width());
    // Inside the figures, away from the edges the compression blurs.
    EXPECT_TRUE(Near(Rgb(jpg, 30, 25), Blue, 40));
    EXPECT_TRUE(Near(Rgb(jpg, 120, 80), White, 40));
}

TEST(CanvasRun, CanvasErrorsEndStartUpOnce) {
    const std::string bin = Bin();
    ASSERT_FALSE(bin.empty());
    TempDir dir;
    // An opaque blue picture of 20 x 20 pixels, encoded here so that the test needs no picture
    // file of its own. Image1 loads it by its bare name, which works because the program runs in
    // the same directory.
    const std::vector<uint8_t> jpeg = EncodeJpeg(FilledRaster(20, 20, 0xFF0000FFu), 90, false, false);
    dir.write("photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    const std::string image = "Image1 {\r\nproperty width=40;\r\nproperty height=40;\r\nproperty image=photo.jpg;\r\n}\r\n";
    struct Case {
        const char* what;
        std::string script;
        std::string stderrText;
    };
    // For the ellipse with three of its four numbers, the expected message quotes the whole list
    // '1,2,3' and not a single field. The zoom case opens no workspace first, so its number is
    // checked even without one.
    const Case cases[] = {
        {"field missing", Script("draw new workspace;\r\ndraw new ellipse (1,2,3);\r\n"), "'1,2,3' is not a valid integer value"},
        {"colour that is no number", Script("draw new workspace;\r\ndraw set pen.color=$w;\r\n"),
         "'$w' is not a valid integer value"},
        {"second workspace", Script("draw new workspace;\r\ndraw new workspace;\r\n"),
         "A component named CanvasWorkspace already exists"},
        {"zoom that is no number", Script("draw zoom 2x;\r\n"), "'2x' is not a valid floating point value"},
        {"drawing on a jpeg", Script("draw workspace Image1;\r\ndraw new ellipse (1,1,5,5);\r\n", "create image [Image1];\r\n", image),
         "Can only modify an image if it contains a bitmap"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("s.tvo", c.script);
        const ProcessResult r = RunProcess({bin, path}, {}, 60000, dir.path());
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err.substr(0, 300);
        // The second search starts one past the first hit and must find nothing, which proves that
        // the text is written once. If the text is missing altogether, first + 1 wraps to 0 and
        // the second check passes, so only the first one reports the failure.
        const size_t first = r.err.find(c.stderrText);
        EXPECT_NE(first, std::string::npos) << c.what << "\n" << r.err.substr(0, 300);
        EXPECT_EQ(r.err.find(c.stderrText, first + 1), std::string::npos) << c.what << "\n" << r.err.substr(0, 300);
    }
}

TEST(CanvasRun, HostileNumbersEndWithZeroOrOne) {
    const std::string bin = Bin();
    ASSERT_FALSE(bin.empty());
    // Gives 20001 numbers in about 220 KB of text. The count is odd, so the last number has no
    // partner to form a point with.
    std::string manyPoints = "1";
    for (int i = 0; i < 20000; ++i) manyPoints += ",2147483647";
    // Most numbers sit on the limits of a signed 32-bit integer, where adding, negating or
    // subtracting two coordinates overflows; 99999999999 does not fit at all. For the zoom, 1e308
    // is close to the largest double and 1e-308 lies below the smallest normal one.
    const std::string cases[] = {
        "draw set pen.width=2147483647;\r\ndraw new line (0,0,100,100);\r\n",
        "draw set pen.width=99999999999;\r\n",
        "draw set font.size=2147483647;\r\ndraw new text (0,0,'big');\r\n",
        "draw set font.size=-2147483648;\r\ndraw new text (-2147483648,-2147483648,'big');\r\n",
        "draw new rect (2147483647,2147483647,2147483647,2147483647);\r\n",
        "draw new rect (-2147483648,-2147483648,-2147483648,-2147483648);\r\n",
        "draw new diagonal (2147483647,-2147483648,2147483647);\r\n",
        "draw new lineangle (0,0,2147483647,2147483647);\r\n",
        "draw new lineangle (0,0,-2147483648,-2147483648);\r\n",
        "draw new ellipse (-2147483648,-2147483648,2147483647,2147483647);\r\n",
        "draw new chord (-2147483648,0,2147483647,1,0,0,0,0);\r\n",
        "draw new pie (0,0,0,0,0,0,0,0);\r\n",
        "draw new polybezier (1,2,3);\r\n",
        "draw set pen.style=dot;\r\ndraw new ellipse (10222222,10,50,50);\r\ndraw new pie (-2147483648,0,2147483647,9,0,0,1,1);\r\n",
        "draw new polybezier (" + manyPoints + ");\r\n",
        "draw new polygon (" + manyPoints + ");\r\n",
        "draw new pixel (2147483647,-2147483648,-1);\r\n",
        "draw zoom 1e308;\r\n",
        "draw zoom -1e308;\r\n",
        "draw zoom 0;\r\n",
        "draw zoom 1e-308;\r\ndraw new ellipse (1,1,5,5);\r\n",
        "draw zoom 99999;\r\ndraw new ellipse (1,1,5,5);\r\n",
        "draw set pen.width=-5;\r\ndraw set pen.mode=xor;\r\ndraw set brush.style=diagcross;\r\ndraw new pie (0,0,50,50,0,0,0,0);\r\n",
    };
    TempDir dir;
    for (const std::string& code : cases) {
        const std::string path = dir.write("s.tvo", Script("draw new workspace;\r\n" + code));
        const ProcessResult r = RunProcess({bin, path}, {}, 60000, dir.path());
        EXPECT_FALSE(r.timedOut) << code.substr(0, 80);
        // Either code is accepted, because a case may be drawn or refused with an error; a crash
        // or a hang is what fails here. The code is cut to 80 characters so that the point lists
        // do not flood the output.
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << code.substr(0, 80) << " ended with " << r.exitCode << "\n"
                                                         << r.err.substr(0, 300);
    }
}

// The child may write files of at most 32 KB, and gets the write error instead of the
// signal: the 400 x 300 bitmap stops half-way, the old file stays and no scratch file is left.
TEST(CanvasRun, ASaveStoppedHalfWayKeepsTheOldFile) {
    const std::string bin = Bin();
    ASSERT_FALSE(bin.empty());
    TempDir dir;
    const std::string old = "the old picture, byte for byte\r\n";
    // Two ways to reach the same shot.bmp: the short form with a default extension, and the form
    // that names the workspace and the full file name.
    const std::string kinds[] = {"draw out shot;\r\n", "draw out $CanvasWorkspace shot.bmp;\r\n"};
    for (const std::string& save : kinds) {
        const std::string target = dir.write("shot.bmp", old);
        const std::string script =
            dir.write("s.tvo", Script("draw new workspace;\r\ndraw new ellipse (10,10,300,200);\r\n" + save, "", "",
                                      "property width=400;\r\nproperty height=300;\r\n"));
        // An ignored signal stays ignored across exec, so a write past the limit fails with an
        // error instead of killing the program. The limit counts blocks of 512 bytes: 64 of them
        // are 32768 bytes, while 400 x 300 pixels need 120000 even at one byte each. exec puts the
        // program in the shell's place, so the exit code is its own, and passing the paths as $0
        // and $1 avoids quoting them.
        const ProcessResult r = RunProcess({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$1\"", bin, script},
                                           {}, 60000, dir.path());
        EXPECT_FALSE(r.timedOut) << save;
        EXPECT_EQ(r.exitCode, 1) << save << r.err.substr(0, 300);
        EXPECT_NE(r.err.find("Cannot create file \""), std::string::npos) << save << r.err.substr(0, 300);
        EXPECT_EQ(FileBytes(target), old) << save;
        // The two expected entries are shot.bmp and s.tvo. Both are rewritten in each round, so
        // the count is the same for both kinds of save.
        int files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
        EXPECT_EQ(files, 2) << save << ": a scratch file was left";
    }
}

}  // namespace

// Metafile pictures through the tovak program: on a real X server an EMF and a WMF image
// show their figures where they belong; offscreen metafiles that cannot be read end the
// start-up with "Metafile image is not valid".
#include "TestMetafiles.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A version 1.1 script with a yellow window and two stretched 100 x 100 images.
std::string Script(const std::string& first, const std::string& second, const std::string& code = "") {
    // The box is 100 x 100 and stretched, and the picture is taken as 100 x 100 too, so picture
    // pixel (x, y) lands at window pixel (left + x, 30 + y). The spots in the X server test are
    // worked out from this.
    auto image = [](const std::string& name, int left, const std::string& file) {
        return name + " {\r\nproperty left=" + std::to_string(left) +
               ";\r\nproperty top=30;\r\nproperty width=100;\r\nproperty height=100;\r\nproperty stretch=yes;\r\n"
               "property image=" + file + ";\r\n}\r\n";
    };
    // The first picture's box starts at x = 20 and the second's at x = 200, so they never overlap.
    // The number in color.i has red in its lowest byte: 65535 is 0x00FFFF, red plus green, which
    // is yellow.
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
           "script M;\r\n"
           "$VAR {\r\nsysvar __WIDGETSYSDISABLE__=true;\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\ncreate image [I1];\r\ncreate image [I2];\r\n}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty title=Metafiles;\r\nproperty width=320;\r\nproperty height=200;\r\n"
           "property color.i=65535;\r\n}\r\n" + image("I1", 20, first) + image("I2", 200, second) + "}\r\n"
           "$CODE {\r\n" + code + "}\r\n!script;\r\n";
}

// Screen colours are written with red in the high byte, the reverse of the colour numbers inside
// the metafiles below.
constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF;

// Red rectangles with a blue outline at (10, 10) - (50, 40) of the picture's 100 x 100.
std::string RedEmf() {
    // Metafile colours have blue in the high byte, so 0xFF0000 is the blue pen and 0x0000FF the
    // red brush. Both must be selected before the box is drawn, because a figure uses whatever pen
    // and brush are current.
    Emf e;
    e.Pen(1, 0, 1, 0xFF0000).Brush(2, 0, 0x0000FF).Select(1).Select(2).Box(43, 10, 10, 50, 40);
    return e.Bytes();
}
// Draws the same figure as RedEmf in units ten times finer.
std::string RedWmf() {
    Wmf w;
    // The window runs from 0 to 1000 in both directions, so ten units make one pixel of the 100 x
    // 100 picture.
    w.Rec(0x020B, {0, 0}).Rec(0x020C, {1000, 1000});
    // Objects are numbered in the order they are created: the red brush becomes 0 and the blue pen
    // 1, and the two selections below use those numbers.
    w.Rec(0x02FC, {0}, Le32(0x0000FF) + I16(0)).Rec(0x02FA, {0, 0, 0}, Le32(0xFF0000));
    // WMF stores rectangle parameters last to first: bottom 400, right 500, top 100, left 100.
    // Divided by ten that is (10, 10) - (50, 40).
    w.Rec(0x012D, {0}).Rec(0x012D, {1}).Rec(0x041B, {400, 500, 100, 100});
    return w.Bytes();
}

class Metafiles : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOVAK_BIN");
        // A fatal failure in SetUp keeps the test body from running, and it stops here before a
        // null pointer is turned into a string.
        ASSERT_NE(bin, nullptr) << "TOVAK_BIN is not set";
        bin_ = bin;
    }
    std::string bin_;
    TempDir dir_;
};

TEST_F(Metafiles, EmfAndWmfShowTheirFiguresOnTheXServer) {
    ASSERT_TRUE(Xvfb::Shared().Running()) << Xvfb::Shared().Error();
    const std::string display = Xvfb::Shared().Display();
    // One extension is in upper case and the other in lower case, so both spellings have to be
    // recognised for the spots to match.
    dir_.write("pic.EMF", RedEmf());
    dir_.write("pic.wmf", RedWmf());
    const std::string script = dir_.write("m.tvo", Script("pic.EMF", "pic.wmf"));
    EnvChanges env = Xvfb::Shared().QtEnv();
    env.emplace_back("TEMP", dir_.path());
    Process tovak({bin_, script}, env, dir_.path());
    ASSERT_TRUE(tovak.Started());
    // The title comes from the form's title property in Script.
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.title == "Metafiles"; });
    // If no window appears, the program's own error output becomes the failure message.
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    // Coordinates are written as box corner plus picture pixel. The right edge is looked for at
    // 49, not 50, because a rectangle's right side is exclusive: its outline covers columns 10 to
    // 49.
    const struct {
        int x, y;
        uint32_t rgb;
        const char* what;
    } spots[] = {
        {5, 5, 0xFFFF00, "the window"},
        {20 + 30, 30 + 25, Red, "inside the EMF rectangle"},
        {20 + 10, 30 + 20, Blue, "the EMF rectangle's left edge"},
        {20 + 49, 30 + 20, Blue, "the EMF rectangle's right edge"},
        {200 + 30, 30 + 25, Red, "inside the WMF rectangle"},
        {200 + 10, 30 + 25, Blue, "the WMF rectangle's left edge"},
    };
    // A failed spot does not end the loop, so one run reports every wrong spot together with the
    // colour that was seen.
    for (const auto& s : spots) {
        uint32_t seen = 0;
        EXPECT_TRUE(WaitForWindowPixel(display, window->id, s.x, s.y, s.rgb, seen)) << s.what << ": " << std::hex << seen;
    }
    // The script has no stopexecute, so the window must be closed before the program can be
    // expected to end.
    ASSERT_TRUE(CloseWindow(display, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Damages copies of two working metafiles and puts each in the second image. The first image is
// always readable, so the error has to come from the damaged one.
TEST_F(Metafiles, MetafilesThatCannotBeReadEndTheStartUp) {
    const std::string emf = RedEmf(), wmf = RedWmf();
    std::string hugeEmf = emf;
    // Bytes 32 to 39 hold the right and bottom of the frame in hundredths of a millimetre:
    // 2,000,000,000 of them are 20,000,000 mm.
    hugeEmf.replace(32, 8, I32(2000000000) + I32(2000000000));  // a frame of 20 km
    std::string badRecord = emf;
    // The header takes 88 bytes, and a record starts with a 4-byte type, which puts the first
    // record's size at 88 + 4 = 92. The new size is still a multiple of four, so only its length
    // is wrong.
    badRecord.replace(92, 4, Le32(0x7FFFFFF0));  // the first record runs past the file
    struct Case {
        const char* what;
        std::string file, content;
    } cases[] = {
        {"text named .emf", "a.emf", "not a metafile"},
        {"empty wmf", "b.wmf", ""},
        {"cut emf", "c.emf", emf.substr(0, emf.size() - 6)},
        {"cut wmf", "d.wmf", wmf.substr(0, wmf.size() - 9)},
        {"huge frame", "e.emf", hugeEmf},
        {"record past the file", "f.emf", badRecord},
        {"wmf without units per inch", "g.wmf", Wmf().Bytes(1000, 1000, 0)},
    };
    dir_.write("ok.wmf", wmf);
    for (const Case& c : cases) {
        dir_.write(c.file, c.content);
        // The code block is left empty, so a picture that loaded by mistake would leave the window
        // open until the time limit instead of ending with code 0.
        const std::string script = dir_.write("m.tvo", Script("ok.wmf", c.file));
        const ProcessResult r = RunProcess({bin_, script}, {{"TEMP", dir_.path()}}, 20000, dir_.path());
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find("Metafile image is not valid"), std::string::npos) << c.what << "\n" << r.err;
    }
    // Both readable: the script runs to its end.
    const std::string script = dir_.write("m.tvo", Script("ok.wmf", "ok.wmf", "stopexecute;\r\n"));
    // Here stopexecute is needed, as nobody closes the window.
    EXPECT_EQ(RunProcess({bin_, script}, {{"TEMP", dir_.path()}}, 20000, dir_.path()).exitCode, 0);
}

}  // namespace

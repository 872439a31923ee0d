// A script's shapes through the tovak program on a real X server: the figures' pixels.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A version 1.1 script: a yellow window with the given shape items and objects.
std::string Script(const std::string& items, const std::string& objects) {
    // The form is created before the given items. Its colour number has red in the lowest byte, so
    // 65535 comes out as yellow, a colour that none of the shapes use and that marks every place
    // where the window shows through.
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
           "script S;\r\n"
           "$VAR {\r\nsysvar __WIDGETSYSDISABLE__=true;\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n" + items + "}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty title=Shapes;\r\nproperty width=420;\r\nproperty height=300;\r\n"
           "property color.i=65535;\r\n}\r\n" + objects + "}\r\n"
           "$CODE {\r\n}\r\n"
           "!script;\r\n";
}

// Screen colours with red in the high byte, the reverse of the script's numbers: the circle's
// brush.color.i=255 is this Red.
constexpr uint32_t Yellow = 0xFFFF00, Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000;

// Draws three shapes side by side in one window and probes their outlines, insides and corners.
// Without an X server it is skipped.
TEST(ShapesOnXServer, CircleRectangleAndClearBrush) {
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
    const char* bin = std::getenv("TOVAK_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    const std::string items = "create shape [Circle1];\r\ncreate shape [Caps];\r\ncreate shape [Ring];\r\n";
    // Only the circle sets a brush colour and only the ring a pen width. The other probes
    // therefore also check the defaults: a black pen and a white brush.
    const std::string objects =
        // A red circle in a 60 x 60 box at (10, 10).
        "Circle1 {\r\nproperty left=10;\r\nproperty top=10;\r\nproperty width=60;\r\nproperty height=60;\r\n"
        "property shape=circle;\r\nproperty brush.color.i=255;\r\n}\r\n"
        // "Circle" matches no word: the default 65 x 65 rectangle at (100, 10).
        "Caps {\r\nproperty left=100;\r\nproperty top=10;\r\nproperty shape=Circle;\r\n}\r\n"
        // An ellipse with a clear brush inside a pen 9 pixels wide, at (200, 10).
        "Ring {\r\nproperty left=200;\r\nproperty top=10;\r\nproperty width=80;\r\nproperty height=60;\r\n"
        "property shape=ellipse;\r\nproperty pen.width=9;\r\nproperty brush.style=clear;\r\n}\r\n";
    const std::string path = dir.write("shapes.tvo", Script(items, objects));
    Process tovak({bin, path}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    const std::string display = Xvfb::Shared().Display();
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() || w.title == "Shapes"; });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    const unsigned long id = window->id;
    struct Probe {
        int x, y;
        uint32_t rgb;
        const char* what;
    };
    // A shape's box includes its first pixel but not left + width. The 65 x 65 rectangle at (100,
    // 10) ends at (164, 74), and x = 165 is already window. The ring's pen is 9 wide and lies
    // wholly inside the box, so at x = 240, the middle, it covers y = 10 to 18 and y = 20 is clear
    // again. The corner probes tell round figures from rectangles, which would be black or filled
    // there.
    const Probe probes[] = {
        {40, 40, Red, "the circle's inside"},
        {11, 11, Yellow, "the circle's corner shows the window"},
        {68, 68, Yellow, "the circle's other corner"},
        {40, 10, Black, "the circle's top"},
        {10, 40, Black, "the circle's left"},
        {100, 10, Black, "the rectangle's corner"},
        {164, 74, Black, "the rectangle's far corner (65 x 65)"},
        {165, 40, Yellow, "right of the rectangle"},
        {132, 42, White, "the rectangle's inside"},
        {240, 40, Yellow, "the ring's inside shows the window"},
        {240, 12, Black, "the ring's pen"},
        {240, 18, Black, "the ring's pen, 9 wide"},
        {240, 20, Yellow, "inside the pen"},
        {201, 11, Yellow, "the ring's corner"},
    };
    // Each probe waits for its colour, because the window can be found before the shapes are
    // painted.
    for (const Probe& p : probes) {
        uint32_t seen = 0;
        EXPECT_TRUE(WaitForWindowPixel(display, id, p.x, p.y, p.rgb, seen)) << p.what << ": " << std::hex << seen;
    }
    // Nothing in the script ends it, so the window is closed from outside, and the exit code then
    // shows whether the program shut down normally.
    ASSERT_TRUE(CloseWindow(display, id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

// A script's labels, buttons, speed buttons and edits through the tovak program: on a real
// X server their places and colours, offscreen the errors that end the start-up.
#include "TestSupport.h"
#include "Xvfb.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Writes scripts into a temporary folder, runs the program named by TOVAK_BIN on them as a child
// process, and judges it from outside. Script joins item lines, object blocks made by Block and
// ColourLabel, and code into one script text. The X server test finds the child's window, reads
// pixels from it, then closes it and expects a normal end. The error tests look only at the exit
// code and the error output.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A version 1.1 script with a form item and the given widget items and objects.
std::string Script(const std::string& items, const std::string& objects, const std::string& code = "") {
    // Each fragment is pasted right before a closing brace, so one that is not empty has to end
    // with its own CR LF.
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
           "script W;\r\n"
           "$VAR {\r\nsysvar __WIDGETSYSDISABLE__=true;\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n" + items + "}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty title=Widgets;\r\nproperty width=420;\r\nproperty height=300;\r\n"
           "property color.i=65535;\r\n}\r\n" + objects + "}\r\n"
           "$CODE {\r\n" + code + "}\r\n"
           "!script;\r\n";
}

// Pixels are compared as 0xRRGGBB, while a script's colour number has red in its lowest byte:
// 65535 is 0x00FFFF there and shows as yellow, 16711680 is 0xFF0000 there and shows as blue.
constexpr uint32_t Yellow = 0xFFFF00;
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Blue = 0x0000FF;
constexpr uint32_t White = 0xFFFFFF;

// A label of a plain colour without caption.
std::string Block(const std::string& name, const std::string& members) {
    return name + " {\r\n" + members + "}\r\n";
}
std::string ColourLabel(int left, int top, int colour, const std::string& more = "") {
    return "property autosize=false;\r\nproperty title=;\r\nproperty left=" + std::to_string(left) +
           ";\r\nproperty top=" + std::to_string(top) + ";\r\nproperty width=40;\r\nproperty height=20;\r\n"
           "property color.i=" + std::to_string(colour) + ";\r\n" + more;
}

class OnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp and keeps the test body from running, so a machine without an X
        // server reports no failure. An empty TOVAK_BIN does fail.
        if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
        bin_ = Env("TOVAK_BIN");
        ASSERT_FALSE(bin_.empty());
    }
    std::string bin_;
    TempDir dir_;
};

TEST_F(OnXServer, WidgetsStandInTheirPlacesAndColours) {
    const std::string display = Xvfb::Shared().Display();
    const std::string items =
        "create label [Red];\r\ncreate button [Button1];\r\ncreate label [Hidden];\r\ncreate label [Shown];\r\n"
        "create label [Under];\r\ncreate edit [Edit1];\r\ncreate speedbutton [Speed1];\r\n";
    const std::string objects =
        Block("Red", ColourLabel(10, 10, 255)) +
        Block("Button1", "property left=100;\r\nproperty top=10;\r\nproperty width=80;\r\nproperty height=30;\r\n"
                         "property title=\"OK\";\r\n") +
        // "visible=1" hides, "visible=0" shows.
        Block("Hidden", ColourLabel(10, 50, 255, "property visible=1;\r\n")) +
        Block("Shown", ColourLabel(10, 90, 16711680, "property visible=0;\r\n")) +
        // Built after the button and over it: a label lies below the button all the same.
        Block("Under", ColourLabel(100, 10, 255, "property width=80;\r\nproperty height=30;\r\n")) +
        Block("Edit1", "property left=200;\r\nproperty top=10;\r\n") +
        Block("Speed1", "property left=10;\r\nproperty top=130;\r\nproperty title=Go;\r\n");
    const std::string path = dir_.write("widgets.tvo", Script(items, objects));
    Process tovak({bin_, path}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() || w.title == "Widgets"; });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    const unsigned long id = window->id;

    uint32_t seen = 0;
    EXPECT_TRUE(WaitForWindowPixel(display, id, 5, 5, Yellow, seen)) << std::hex << seen << " form";
    // The label covers x 10 to 49 and y 10 to 29, so this is its middle. The next point, x 52, is
    // just past its right edge in a row the label still covers, which catches a label that is too
    // wide.
    EXPECT_TRUE(WaitForWindowPixel(display, id, 30, 20, Red, seen)) << std::hex << seen << " red label";
    EXPECT_TRUE(WaitForWindowPixel(display, id, 52, 28, Yellow, seen)) << std::hex << seen << " right of the red label";
    EXPECT_TRUE(WaitForWindowPixel(display, id, 30, 60, Yellow, seen)) << std::hex << seen << " visible=1 hides";
    EXPECT_TRUE(WaitForWindowPixel(display, id, 30, 100, Blue, seen)) << std::hex << seen << " visible=0 shows";
    // The script gives the edit only left 200 and top 10, so white here needs a default size of
    // more than 110 by 12 pixels.
    EXPECT_TRUE(WaitForWindowPixel(display, id, 310, 22, White, seen)) << std::hex << seen << " the edit's box";
    // The button covers the label built after it.
    const auto over = WindowPixel(display, id, 104, 25);
    // The point lies inside both the button and the label, near the left edge and away from the
    // button's middle. The check asks only for "not red", so it does not depend on the button's
    // own colour.
    ASSERT_TRUE(over);
    EXPECT_NE(*over, Red) << "the label lies above the button";
    // The speed button's face is drawn at its place: not the form's colour everywhere.
    bool face = false;
    // One pixel that differs from the form is enough; the search runs along a row 11 pixels below
    // the button's top and stops at the first hit.
    for (int x = 11; x < 32 && !face; ++x)
        if (auto p = WindowPixel(display, id, x, 141)) face = *p != Yellow;
    EXPECT_TRUE(face) << "the speed button is drawn";

    ASSERT_TRUE(CloseWindow(display, id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- errors that end the start-up (offscreen) ----

TEST(WidgetErrors, EndTheStartUpWithTheirTextOnceAndExitCode1) {
    struct Case {
        const char* what;
        std::string script;
        const char* text;
    };
    // The first case shows that names clash regardless of case and that the message spells the
    // name as the second item does. 2147483648 is one more than the largest 32-bit signed integer.
    const Case cases[] = {
        {"two names that differ in case", Script("create button [Button1];\r\ncreate label [button1];\r\n", ""),
         "A component named button1 already exists"},
        {"a name that is no identifier", Script("create edit [2nd];\r\n", ""),
         "''2nd'' is not a valid component name"},
        {"destroy with the wrong kind",
         Script("create speedbutton [Speed1];\r\n", "", "destroy button Speed1;\r\n"), "Invalid class typecast"},
        {"a size that is no integer", Script("create label [L];\r\n", Block("L", "property top=2147483648;\r\n")),
         "'2147483648' is not a valid integer value"},
        {"parentcolor that the platform cannot convert",
         Script("create label [L];\r\n", Block("L", "property parentcolor=yes;\r\n")),
         "Could not convert variant of type (String) into type (Boolean)"},
    };
    const std::string bin = Env("TOVAK_BIN");
    ASSERT_FALSE(bin.empty());
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("e.tvo", c.script);
        const ProcessResult r = RunProcess({bin, path}, {}, 20000);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err;
        const size_t at = r.err.find(c.text);
        EXPECT_NE(at, std::string::npos) << c.what << "\n" << r.err;
        // The second search starts one character past the first hit, so another hit means the
        // error was reported twice.
        if (at != std::string::npos) {
            EXPECT_EQ(r.err.find(c.text, at + 1), std::string::npos) << c.what << ": twice";
        }
    }
}

TEST(WidgetErrors, DestroyingAWidgetOfTheRightKindEndsNormally) {
    const std::string bin = Env("TOVAK_BIN");
    TempDir dir;
    const std::string path = dir.write(
        "d.tvo", Script("create label [label1];\r\ncreate edit [Edit1];\r\n", Block("label1", "property top=1;\r\n"),
                        "destroy label Label1;\r\ndestroy Edit Edit1;\r\ndestroy edit nobody;\r\nstopexecute;\r\n"));
    const ProcessResult r = RunProcess({bin, path}, {}, 20000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ErrorsBesidesLinkerInformation(r.err), "");
}

}  // namespace

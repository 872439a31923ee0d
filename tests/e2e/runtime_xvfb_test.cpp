// The tovak program on a real X server: the script window as the user sees it.
#include "Forms.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Gives an empty string for an unset variable, because building a std::string from a null pointer
// is not allowed.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Holds the program's path and the samples folder for the tests, and works out the client size a
// script window should have.
class OnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so the tests may use the shared server
        // without asking again. It comes first, so a machine without an X server is not reported
        // as a failure.
        if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
        bin_ = Env("TOVAK_BIN");
        samples_ = Env("TOVAK_SOURCE_DIR") + "/samples/";
        ASSERT_FALSE(bin_.empty());
    }
    // Client width of a sizeable window of the given outer width.
    static int ClientWidthOf(int outer) {
        // The frame's thickness is asked from a form made in the test's own process instead of
        // being written down as a number. If the margins were 4 on both sides, an outer width of
        // 320 would give 312.
        TForm probe(nullptr);
        const TRect m = probe.FrameMargins();
        return outer - m.Left - m.Right;
    }
    // The same for the height, where the top margin and the bottom one are taken off.
    static int ClientHeightOf(int outer) {
        TForm probe(nullptr);
        const TRect m = probe.FrameMargins();
        return outer - m.Top - m.Bottom;
    }
    std::string bin_;
    std::string samples_;
};

// Sends a harmless key first and Escape second, so the test shows that Escape closes the window
// and not just any key.
TEST_F(OnXServer, EscapeClosesTheScriptWindowAndEndsTheProgram) {
    const std::string display = Xvfb::Shared().Display();
    Process tovak({bin_, samples_ + "rt_escape.tvo"}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) {
        return w.pid == tovak.Pid() || w.title == "Press Escape";
    });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    EXPECT_EQ(window->title, "Press Escape");
    // Scripts give the outer size, while the X server reports the area inside the frame.
    EXPECT_EQ(window->width, ClientWidthOf(320));
    EXPECT_EQ(window->height, ClientHeightOf(200));

    // Another key leaves the window open.
    ASSERT_TRUE(SendKey(display, window->id, "a"));
    // Running is asked only after the event loop has answered. Asked straight after the key, it
    // could be true simply because the key had not been handled yet.
    EXPECT_TRUE(LoopServes(display, window->id, 20000));
    EXPECT_TRUE(tovak.Running());

    ASSERT_TRUE(SendKey(display, window->id, "Escape"));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The counterpart of the Escape test: the same key must leave this window open, so it has to be
// closed from outside.
TEST_F(OnXServer, ExampleScriptShowsItsTitleAndWidth) {
    const std::string display = Xvfb::Shared().Display();
    Process tovak({bin_, samples_ + "rt_hello.tvo"}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    // Either the process number or the title is enough to find the window. The title is compared
    // separately below.
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() || w.title == "Hello"; });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    EXPECT_EQ(window->title, "Hello");
    EXPECT_EQ(window->width, ClientWidthOf(300));
    // Without "enable escape_close" the key does nothing.
    ASSERT_TRUE(SendKey(display, window->id, "Escape"));
    // As above, the loop must answer before a running program proves anything about the key.
    EXPECT_TRUE(LoopServes(display, window->id, 20000));
    EXPECT_TRUE(tovak.Running());

    ASSERT_TRUE(CloseWindow(display, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// An empty caption gives an empty window title (Qt would show the application's name).
TEST_F(OnXServer, EmptyCaptionGivesAnEmptyTitle) {
    const std::string display = Xvfb::Shared().Display();
    TempDir dir;
    // The caption is empty by way of a variable: nothing is set to "" and the title property
    // refers to it as $nothing.
    const std::string script = dir.write("untitled.tvo",
                                         "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
                                         "script untitled;\r\n"
                                         "$VAR {\r\nvar nothing=\"\";\r\nsysvar __WIDGETSYSDISABLE__=true;\r\n}\r\n"
                                         "$ITEMS {\r\ncreate form [Form1];\r\n}\r\n"
                                         "$OBJECTS {\r\nForm1 {\r\nproperty title=$nothing;\r\nproperty width=300;\r\n}\r\n}\r\n"
                                         "$SHOWFORM;\r\n!script;\r\n");
    Process tovak({bin_, script}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    // The window is looked up by process number only, since its title is the very thing being
    // tested.
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid(); });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    EXPECT_EQ(window->title, "");
    ASSERT_TRUE(CloseWindow(display, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

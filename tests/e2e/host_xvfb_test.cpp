// The program on a real X server: it shows the host window and ends when the window is
// closed.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class OnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOVAK_BIN");
        ASSERT_NE(bin, nullptr) << "TOVAK_BIN is not set";
        program_ = bin;
        ASSERT_TRUE(Xvfb::Shared().Running()) << Xvfb::Shared().Error();
        display_ = Xvfb::Shared().Display();
        env_ = Xvfb::Shared().QtEnv();
        env_.emplace_back("TEMP", dir_.path());  // a native-code file of its own
    }
    EnvChanges env_;
    std::string program_;
    std::string display_;
    TempDir dir_;
};

TEST_F(OnXvfb, HostWindowShowsAndClosingItEndsTheProgram) {
    // no form item: the host window keeps its designed caption and size
    std::string script = dir_.write("plain.tvo", "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n$VAR {\r\nvar a=1;\r\n}\r\n");
    Process p({program_, script}, env_);
    ASSERT_TRUE(p.Started());
    auto window = WaitForWindow(display_, [&](const XWindowInfo& w) { return w.pid == p.Pid(); });
    ASSERT_TRUE(window.has_value()) << p.Wait(0).err;
    EXPECT_EQ(window->title, "Form3");
    EXPECT_EQ(window->width, 480);
    EXPECT_EQ(window->height, 241);
    // exactly one window is shown: the other designed windows stay hidden
    int mine = 0;
    for (const XWindowInfo& w : ListWindows(display_))
        if (w.pid == p.Pid()) ++mine;
    EXPECT_EQ(mine, 1);
    ASSERT_TRUE(CloseWindow(display_, window->id));
    ProcessResult r = p.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(OnXvfb, SampleScriptRunsFromTheSamplesFolder) {
    Process p({program_, "hello.tvo"}, env_, dir_.path());
    auto window = WaitForWindow(display_, [&](const XWindowInfo& w) { return w.pid == p.Pid(); });
    ASSERT_TRUE(window.has_value()) << p.Wait(0).err;
    ASSERT_TRUE(CloseWindow(display_, window->id));
    ProcessResult r = p.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(OnXvfb, HeadThatSelectsNoPipelineEndsAtOnce) {
    std::string script = dir_.write("bad.tvo", "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"7.7\"\r\n");
    ProcessResult r = RunProcess({program_, script}, env_, 10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("the head's version \"7.7\" is not run"), std::string::npos) << r.err;
}

}  // namespace

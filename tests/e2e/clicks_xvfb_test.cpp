// Clicks, pointer moves and modal boxes of the tovak program on a real X server.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A version 1.1 script with one window titled `title`, the given VAR lines, items,
// objects (after the window's own members) and code lines.
std::string Script(const std::string& title, const std::string& vars, const std::string& formMembers,
                   const std::string& items = "", const std::string& objects = "", const std::string& code = "") {
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\nscript S;\r\n"
           "$VAR {\r\nsysvar __WIDGETSYSDISABLE__=true;\r\n" + vars + "}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n" + items + "}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty title=\"" + title + "\";\r\n" + formMembers + "}\r\n" + objects + "}\r\n"
           "$CODE {\r\n" + code + "}\r\n$SHOWFORM;\r\n!script;\r\n";
}

template <class F>
bool WaitUntil(F condition, std::chrono::milliseconds deadline = 15s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class Clicks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
        bin_ = Env("TOVAK_BIN");
        ASSERT_FALSE(bin_.empty());
        display_ = Xvfb::Shared().Display();
    }
    // Starts tovak on the script and waits for its window of the given title.
    std::optional<XWindowInfo> Start(Process& tovak, const std::string& title) {
        if (!tovak.Started()) return std::nullopt;
        return WaitForWindow(display_, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() && w.title == title; });
    }
    std::string bin_;
    std::string display_;
    TempDir dir_;
};

TEST_F(Clicks, DraggingTheWindowMovesItsCornerToThePointer) {
    const std::string path = dir_.write(
        "drag.tvo", Script("Drag me", "var down=FRM_MOUSE_DOWN;\r\nvar up=FRM_MOUSE_UP;\r\nvar move=FRM_MOUSE_MOVE;\r\n",
                           "property left=100;\r\nproperty top=100;\r\nproperty width=200;\r\nproperty height=150;\r\n"
                           "event onmousedown=$down;\r\nevent onmouseup=$up;\r\nevent onmousemove=$move;\r\n"));
    Process tovak({bin_, path}, Xvfb::Shared().QtEnv());
    auto window = Start(tovak, "Drag me");
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    ASSERT_TRUE(MovePointer(display_, window->x + 20, window->y + 20));
    ASSERT_TRUE(PressButton(display_));
    ASSERT_TRUE(MovePointer(display_, 400, 300));
    // The window follows; a pointer that now lies on its corner moves it no further.
    EXPECT_TRUE(WaitUntil([&] {
        auto now = WindowNow(display_, window->id);
        if (now && (now->x != 400 || now->y != 300)) MovePointer(display_, 400, 300);
        return now && now->x == 400 && now->y == 300;
    })) << WindowNow(display_, window->id)->x << "," << WindowNow(display_, window->id)->y;
    ASSERT_TRUE(ReleaseButton(display_));
    EXPECT_TRUE(tovak.StillRunningAfter(100));
    ASSERT_TRUE(CloseWindow(display_, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

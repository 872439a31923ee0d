// Clicks, pointer moves and modal boxes of the tovak program on a real X server.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Turns an unset variable into an empty string, so the caller can test it with empty() and never
// builds a string from a null pointer.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A version 1.1 script with one window titled `title`, the given VAR lines, items,
// objects (after the window's own members) and code lines.
std::string Script(const std::string& title, const std::string& vars, const std::string& formMembers,
                   const std::string& items = "", const std::string& objects = "", const std::string& code = "") {
    // formMembers land inside the form's braces, whereas objects follow them and need braces of
    // their own. Nothing here stops the script, so the program stays in its message loop until a
    // test closes the window or an action ends it.
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\nscript S;\r\n"
           "$VAR {\r\nsysvar __WIDGETSYSDISABLE__=true;\r\n" + vars + "}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n" + items + "}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty title=\"" + title + "\";\r\n" + formMembers + "}\r\n" + objects + "}\r\n"
           "$CODE {\r\n" + code + "}\r\n$SHOWFORM;\r\n!script;\r\n";
}

// Shared ground for the click tests: each one writes a script to dir_, starts the program, waits
// in Start until the window can take input, and then acts through the X server. Process, window
// and files belong to one test only.
class Clicks : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip comes before the check of TOVAK_BIN, so a machine without an X server reports
        // skipped tests and no failures. A skip in SetUp also keeps the test body from running.
        if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
        bin_ = Env("TOVAK_BIN");
        ASSERT_FALSE(bin_.empty());
        display_ = Xvfb::Shared().Display();
    }
    // Starts tovak on the script and waits for its window of the given title and for its
    // message loop to serve that window.
    std::optional<XWindowInfo> Start(Process& tovak, const std::string& title) {
        if (!tovak.Started()) return std::nullopt;
        // Matching the process id as well as the title keeps out a window of the same name that
        // belongs to another process.
        auto window =
            WaitForWindow(display_, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() && w.title == title; });
        // A window can be listed before its program handles events, and a click sent that early
        // could be lost. A loop that does not answer in time gives the same empty result as a
        // missing window, so callers need a single check.
        if (window && !LoopServes(display_, window->id, 20000)) return std::nullopt;
        return window;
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
    // The button goes down 20 pixels inside the window, but the window is then expected at (400,
    // 300) and not at (380, 280): its corner jumps to the pointer and the distance at the press is
    // not kept.
    ASSERT_TRUE(MovePointer(display_, window->x + 20, window->y + 20));
    ASSERT_TRUE(PressButton(display_));
    ASSERT_TRUE(MovePointer(display_, 400, 300));
    // The window follows; a pointer that now lies on its corner moves it no further.
    EXPECT_TRUE(WaitUntil([&] {
        auto now = WindowNow(display_, window->id);
        // The pointer is sent again on each poll while the window is elsewhere, so one move
        // handled too early does not leave the test waiting. An empty result, for a window that is
        // gone, counts as not there yet.
        if (now && (now->x != 400 || now->y != 300)) MovePointer(display_, 400, 300);
        return now && now->x == 400 && now->y == 300;
    })) << WindowNow(display_, window->id)->x << "," << WindowNow(display_, window->id)->y;
    ASSERT_TRUE(ReleaseButton(display_));
    // Shows that the program still handles events once the drag is over, before it is asked to
    // close.
    EXPECT_TRUE(LoopServes(display_, window->id));
    ASSERT_TRUE(CloseWindow(display_, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A window "Actions" with one button at (20, 20), 120 x 30, whose click runs the value of
// the variable "action" (a variable keeps the value's case).
std::string ButtonScript(const std::string& action) {
    // The action is put between double quotes, so it may hold single quotes but no double ones.
    // The button spans x 20 to 140 and y 20 to 50, which puts the tests' click at (60, 35) well
    // inside it.
    return Script("Actions", "var action=\"" + action + "\";\r\n", "property width=300;\r\nproperty height=200;\r\n",
                  "create button [Button1];\r\n",
                  "Button1 {\r\nproperty left=20;\r\nproperty top=20;\r\nproperty width=120;\r\nproperty height=30;\r\n"
                  "event onclick=$action;\r\n}\r\n");
}

TEST_F(Clicks, RunStartsTheProgramWithoutArguments) {
    const std::string marker = dir_.path() + "/started";
    // The started script writes its argument count and first argument to a scratch name and
    // renames that to the marker. The rename happens in one step, so once the marker exists its
    // content is complete. With no arguments the line is "0:". The blank in the program's name
    // also checks that the path is not split.
    const std::string prog = dir_.write("start me", "#!/bin/sh\necho \"$#:$1\" > '" + marker + ".tmp'\nmv '" + marker +
                                                        ".tmp' '" + marker + "'\n");
    // Without the execute permission the start would fail, as the next test shows on purpose.
    std::filesystem::permissions(prog, std::filesystem::perms::owner_all);
    const std::string path = dir_.write("run.tvo", ButtonScript("@run(button,'" + prog + "')"));
    Process tovak({bin_, path}, Xvfb::Shared().QtEnv());
    auto window = Start(tovak, "Actions");
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    ASSERT_TRUE(ClickInWindow(display_, *window, 60, 35));
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(marker); })) << tovak.Wait(1000).err;
    EXPECT_EQ(FileBytes(marker), "0:\n");
    ASSERT_TRUE(CloseWindow(display_, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(Clicks, AFailedStartWritesOneLineAndTheProgramGoesOn) {
    // Written without execute permission, so the system refuses to start it, which gives the
    // "Permission denied" expected below.
    const std::string plain = dir_.write("not a program", "echo never\n");
    const std::string path = dir_.write(
        "fail.tvo", Script("Actions", "var run=\"@run(button,'" + plain + "')\";\r\nvar msg=\"@msg(button,'after')\";\r\n",
                           "property width=300;\r\nproperty height=200;\r\n",
                           "create button [Button1];\r\ncreate button [Button2];\r\n",
                           "Button1 {\r\nproperty left=20;\r\nproperty top=20;\r\nevent onclick=$run;\r\n}\r\n"
                           "Button2 {\r\nproperty left=20;\r\nproperty top=80;\r\nevent onclick=$msg;\r\n}\r\n"));
    Process tovak({bin_, path}, Xvfb::Shared().QtEnv());
    auto window = Start(tovak, "Actions");
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    ASSERT_TRUE(ClickInWindow(display_, *window, 30, 30));
    // The second button's box shows that the first click has been handled.
    ASSERT_TRUE(ClickInWindow(display_, *window, 30, 90));
    auto box = WaitForBox(display_, tovak.Pid(), {window->id});
    ASSERT_TRUE(box) << tovak.Wait(1000).err;
    ASSERT_TRUE(AnswerBox(display_, *box));
    // The box has to be gone before the main window is asked to close, so that the request does
    // not meet a window still held by a modal box.
    ASSERT_TRUE(WaitUntil([&] { return !WindowNow(display_, box->id); }));
    ASSERT_TRUE(CloseWindow(display_, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string line = "Could not start \"" + plain + "\": Permission denied\n";
    const size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << r.err;
    // Searches for the start of the message only, so a second line with a different reason would
    // be caught as well.
    EXPECT_EQ(r.err.find("Could not start", at + 1), std::string::npos) << r.err;
}

TEST_F(Clicks, ScriptOpensASecondWindowForAPathWithABlank) {
    const std::string second =
        dir_.write("second window.tvo", Script("Second window", "", "property left=400;\r\nproperty top=300;\r\n"));
    const std::string path = dir_.write("first.tvo", ButtonScript("@script(button,'" + second + "')"));
    Process tovak({bin_, path}, Xvfb::Shared().QtEnv());
    auto window = Start(tovak, "Actions");
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    ASSERT_TRUE(ClickInWindow(display_, *window, 60, 35));
    auto other = WaitForWindow(display_, [&](const XWindowInfo& w) { return w.title == "Second window"; });
    ASSERT_TRUE(other) << tovak.Wait(1000).err;
    // Another process: the first window stays.
    EXPECT_NE(other->pid, tovak.Pid());
    // The program runs under its real path, as its first argument says too.
    const std::string real = std::filesystem::canonical(bin_).string();
    const std::string proc = "/proc/" + std::to_string(other->pid);
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/exe").string(), real);
    std::string arguments = FileBytes(proc + "/cmdline");
    EXPECT_EQ(arguments, real + '\0' + "-run" + '\0' + second + '\0');
    EXPECT_TRUE(WindowNow(display_, window->id));
    ASSERT_TRUE(CloseWindow(display_, other->id));
    EXPECT_TRUE(WaitUntil([&] { return !WindowNow(display_, other->id); }));
    EXPECT_TRUE(LoopServes(display_, window->id));
    ASSERT_TRUE(CloseWindow(display_, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(Clicks, MessageShowsItsBoxAndTheWindowStays) {
    const std::string path = dir_.write("msg.tvo", ButtonScript("@msg(button,'Hello there')"));
    Process tovak({bin_, path}, Xvfb::Shared().QtEnv());
    auto window = Start(tovak, "Actions");
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    // The second round proves that the button works again after a box was answered. Waiting for
    // the old box to vanish keeps the next WaitForBox from picking it up again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ClickInWindow(display_, *window, 60, 35));
        auto box = WaitForBox(display_, tovak.Pid(), {window->id});
        ASSERT_TRUE(box) << "round " << round << tovak.Wait(1000).err;
        ASSERT_TRUE(AnswerBox(display_, *box));
        EXPECT_TRUE(WaitUntil([&] { return !WindowNow(display_, box->id); })) << "round " << round;
    }
    EXPECT_TRUE(LoopServes(display_, window->id));
    ASSERT_TRUE(CloseWindow(display_, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(Clicks, CloseWithMessageEndsTheProgramAfterTheBox) {
    const std::string path = dir_.write("close.tvo", ButtonScript("onclosemsg"));
    Process tovak({bin_, path}, Xvfb::Shared().QtEnv());
    auto window = Start(tovak, "Actions");
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    ASSERT_TRUE(ClickInWindow(display_, *window, 60, 35));
    auto box = WaitForBox(display_, tovak.Pid(), {window->id});
    ASSERT_TRUE(box) << tovak.Wait(1000).err;
    // With the box still open the main window must keep answering: the program ends after the
    // answer and not when the box appears.
    EXPECT_TRUE(LoopServes(display_, window->id));
    ASSERT_TRUE(AnswerBox(display_, *box));
    // No CloseWindow comes first, since the action itself has to end the program; a run that keeps
    // going shows up as timedOut.
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

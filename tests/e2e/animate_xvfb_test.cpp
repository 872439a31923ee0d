// AVI clips through the tovak program: on a real X server the clip's frames follow each
// other in the window; offscreen the animation's errors and hostile clips end the start-up
// with exit code 1 and their text, never with a crash.
#include "TestClips.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Wraps the animation's members and the code lines of a test in a complete version 1.1 script with
// one form and one animate control. Both texts are pasted directly before a closing brace, so each
// has to end its own last line. The form's colour 65535 is 0x00FFFF with blue in the high byte,
// which the X server test reads back as 0xFFFF00, yellow.
std::string Script(const std::string& animateMembers, const std::string& code = "") {
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
           "script A;\r\n"
           "$VAR {\r\nsysvar __WIDGETSYSDISABLE__=true;\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\ncreate animate [Animate1];\r\n}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty title=Clip;\r\nproperty width=300;\r\nproperty height=200;\r\n"
           "property color.i=65535;\r\n}\r\nAnimate1 {\r\n" + animateMembers + "}\r\n}\r\n"
           "$CODE {\r\n" + code + "}\r\n!script;\r\n";
}

// 16 x 16 frames: red, then blue; 5 frames a second.
std::string RedBlueClip() {
    // The frames are filled with palette index 1 and 2 and leave entry 0 unused, so a black pixel
    // cannot come from a frame. At rate 5 a frame lasts 200 ms and the whole clip 400 ms.
    ClipParts s;
    s.width = 16;
    s.height = 16;
    s.palette = {0, 0xFF0000, 0x0000FF};
    s.frames = {SolidFrame8(16, 16, 1), SolidFrame8(16, 16, 2)};
    s.rate = 5;
    return MakeAvi(s);
}

// gtest builds a new fixture for each test, so the clips and the script written by one test are
// never seen by the other.
class Clips : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOVAK_BIN");
        ASSERT_NE(bin, nullptr) << "TOVAK_BIN is not set";
        bin_ = bin;
    }
    // Offscreen; a start-up that ends without an error stops at the CODE section.
    ProcessResult RunOffscreen(const std::string& members) {
        // The scripts name their clips without a folder, so the temporary directory is also the
        // working directory of the program.
        const std::string script = dir_.write("a.tvo", Script(members, "stopexecute;\r\n"));
        ProcessResult r = RunProcess({bin_, script}, {{"TEMP", dir_.path()}}, 20000, dir_.path());
        // EXPECT rather than ASSERT: a fatal assertion returns without a value and does not
        // compile in a function that returns a result.
        EXPECT_FALSE(r.timedOut);
        return r;
    }
    std::string bin_;
    TempDir dir_;
};

TEST_F(Clips, TheClipAlternatesItsFramesOnTheXServer) {
    ASSERT_TRUE(Xvfb::Shared().Running()) << Xvfb::Shared().Error();
    const std::string display = Xvfb::Shared().Display();
    dir_.write("clip.avi", RedBlueClip());
    // left stands before video because the control needs a parent window before it takes a clip;
    // ErrorsEndTheStartUp holds the error for a video that comes first.
    const std::string script = dir_.write(
        "a.tvo", Script("property left=20;\r\nproperty top=30;\r\nproperty transparent=false;\r\n"
                        "property video=clip.avi;\r\nproperty active=yes;\r\n"));
    EnvChanges env = Xvfb::Shared().QtEnv();
    env.emplace_back("TEMP", dir_.path());
    Process tovak({bin_, script}, env, dir_.path());
    ASSERT_TRUE(tovak.Started());
    // "active" shows its value first; building waits for the box.
    auto box = WaitForBox(display, tovak.Pid(), {});
    // The streamed Wait is evaluated only when the check fails, so a good run is not held up by
    // it.
    ASSERT_TRUE(box) << tovak.Wait(1000).err;
    ASSERT_TRUE(AnswerBox(display, *box));
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.title == "Clip"; });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    uint32_t seen = 0;
    // (5, 5) lies outside the clip, whose corner is at (20, 30), so the form's own colour has to
    // show there.
    EXPECT_TRUE(WaitForWindowPixel(display, window->id, 5, 5, 0xFFFF00, seen)) << std::hex << seen << " the form";
    // (28, 38) is 8 pixels into the clip both ways, the middle of a 16 x 16 frame. The clip has
    // one red and one blue frame, so the second pair of colours appears only if playback starts
    // over after the last frame.
    for (uint32_t colour : {0xFF0000u, 0x0000FFu, 0xFF0000u, 0x0000FFu})
        EXPECT_TRUE(WaitForWindowPixel(display, window->id, 28, 38, colour, seen)) << std::hex << colour << " seen " << seen;
    ASSERT_TRUE(CloseWindow(display, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(Clips, ErrorsEndTheStartUp) {
    dir_.write("clip.avi", RedBlueClip());
    dir_.write("notes.avi", "not a clip");
    dir_.write("sound.avi", [] {
        ClipParts s;
        s.palette = {0, 0xFF};
        s.frames = {SolidFrame8(4, 2, 1)};
        s.audio = true;
        return MakeAvi(s);
    }());
    std::string clip = RedBlueClip();
    dir_.write("cut.avi", clip.substr(0, clip.size() / 2));
    // The sides multiply to about 2^62, far more than can be allocated, while the only frame holds
    // no bytes.
    dir_.write("huge.avi", [] {
        ClipParts s;
        s.width = 0x7FFFFFFF;
        s.height = 0x7FFFFFFF;
        s.frames = {""};
        return MakeAvi(s);
    }());
    dir_.write("zero.avi", [] {
        ClipParts s;
        s.width = 0;
        s.height = 0;
        s.frames = {""};
        return MakeAvi(s);
    }());
    dir_.write("empty.avi", "");
    struct Case {
        std::string members;
        std::string error;
    } cases[] = {
        {"property video=clip.avi;\r\n", "Control 'Animate1' has no parent window"},
        {"property active=true;\r\n", "Control 'Animate1' has no parent window"},
        {"property left=1;\r\nproperty active=true;\r\n", "Cannot open AVI"},
        {"property left=1;\r\nproperty video=notes.avi;\r\n", "Cannot open AVI"},
        {"property left=1;\r\nproperty video=sound.avi;\r\n", "Cannot open AVI"},
        {"property left=1;\r\nproperty video=cut.avi;\r\n", "Cannot open AVI"},
        {"property left=1;\r\nproperty video=huge.avi;\r\n", "Cannot open AVI"},
        {"property left=1;\r\nproperty video=zero.avi;\r\n", "Cannot open AVI"},
        {"property left=1;\r\nproperty video=empty.avi;\r\n", "Cannot open AVI"},
    };
    // The first two cases show that a top after the tested member does not help: the parent has to
    // exist when video or active is applied. With left=1 in front, the same active=true gets as
    // far as opening a clip and fails there.
    for (const Case& c : cases) {
        const ProcessResult r = RunOffscreen(c.members + "property top=1;\r\n");
        EXPECT_EQ(r.exitCode, 1) << c.members << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.members << r.err;
    }
    // A clip found nowhere: nothing happens, the script runs on.
    EXPECT_EQ(RunOffscreen("property left=1;\r\nproperty video=missing.avi;\r\n").exitCode, 0);
}

}  // namespace

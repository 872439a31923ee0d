// The animate kind on the host window: its rows, the "video" look-up, the "active" box
// before playing, and the platform's errors when the control has no parent or no clip.
#include "Animate.h"
#include "Compilator.h"
#include "Compilator11.h"
#include "HostWindowTest.h"
#include "ModalBoxes.h"
#include "Q11Ctrls.h"
#include "SysUtils.h"
#include "TestClips.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds a clip of 4 by 2 pixel frames in one colour each. The palette index is 1 + i % 3, so five
// frames use 1, 2, 3, 1, 2 and index 0 stays unused. Tests tell clips apart by the number of
// frames.
std::string Clip(int frames) {
    ClipParts s;
    s.palette = {0, 0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 0; i < frames; ++i) s.frames.push_back(SolidFrame8(4, 2, static_cast<uint8_t>(1 + i % 3)));
    return MakeAvi(s);
}

class AnimateKind : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        clip_ = dir_.write("clip.avi", Clip(3));
    }
    // A script with the form item first, then one animation with the given member lines.
    void Run(const TLineArray& members, const std::string& name = "Animate1") {
        TLineArray all = {"BEGIN VAR", "END VAR", "BEGIN ITEMS", "create form [Form1];",
                          "create animate [" + name + "];", "END ITEMS", "BEGIN OBJECTS",
                          "OBJFORM1 START", "property title=W;", "OBJFORM1 END",
                          "OBJ" + UpperCase(name) + " START"};
        all.insert(all.end(), members.begin(), members.end());
        all.insert(all.end(), {"OBJ" + UpperCase(name) + " END", "END OBJECTS", "BEGIN CODE", "END CODE"});
        RunNativeCode(all);
    }
    TAnimate* Animate() { return dynamic_cast<TAnimate*>(host_->FindComponent("Animate1")); }
    std::string ErrorOf(const TLineArray& members) {
        try {
            Run(members);
        } catch (const Exception& e) {
            return e.Message();
        }
        return "(no error)";
    }
    TempDir dir_;
    std::string clip_;
};

TEST_F(AnimateKind, ANewAnimationAndItsRows) {
    Run({"property left=5;", "property transparent=false;", "property autosize=1;", "property width=120;",
         "property height=90;", "property center=no;", "property title=x;", "event onclick=onclose;",
         "property hint=H;"});
    TAnimate* a = Animate();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Parent(), host_);
    // There is no "top" row in the script, so the top stays 0.
    EXPECT_EQ(a->BoundsRect(), Bounds(5, 0, 120, 90));
    EXPECT_FALSE(a->Transparent());
    EXPECT_FALSE(a->AutoSize());
    EXPECT_FALSE(a->Center());
    EXPECT_EQ(a->Hint(), "H");
    EXPECT_EQ(a->OnClick, nullptr) << "event lines are skipped";
    EXPECT_EQ(a->Caption(), "") << "no title row";
}

TEST_F(AnimateKind, VideoOpensTheClipAndActiveShowsItsValueThenPlays) {
    ModalBoxes boxes;
    // The path is in quotes here and bare in the next test; both forms must open the clip.
    Run({"property left=1;", "property video=\"" + clip_ + "\";", "property active=yes;"});
    TAnimate* a = Animate();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FileName(), clip_);
    EXPECT_EQ(a->Width(), 4) << "the clip's size (AutoSize)";
    EXPECT_TRUE(a->Active());
    ASSERT_EQ(boxes.Count(), 1u);
    // The box shows the value as the script wrote it, "yes", and not a converted "true". The other
    // rows show no box.
    EXPECT_EQ(boxes.Boxes()[0].text, "yes");
}

TEST_F(AnimateKind, ActiveFalseShowsItsBoxAndStops) {
    ModalBoxes boxes;
    Run({"property left=1;", "property video=" + clip_ + ";", "property active=true;", "property active=false;"});
    // Each "active" row shows its own box, the one that stops included.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "false");
    EXPECT_FALSE(Animate()->Active());
    // Stopping ends the playing but keeps the clip open.
    EXPECT_TRUE(Animate()->Open());
}

TEST_F(AnimateKind, TheErrorsOfThePlatform) {
    ModalBoxes boxes;
    std::string bad = dir_.write("bad.avi", "RIFF\x04\0\0\0AVI ");
    // A clip like the good ones apart from its audio stream, so the refusal can be put down to the
    // sound.
    std::string sound = dir_.write("sound.avi", [] {
        ClipParts s;
        s.palette = {0, 0xFF};
        s.frames = {SolidFrame8(4, 2, 1)};
        s.audio = true;
        return MakeAvi(s);
    }());
    // The "left" row matters in these scripts: those without it stop at the missing parent window,
    // while those that begin with it get as far as opening the clip. A video that is not a file is
    // passed over silently, but playing with no clip open is an error.
    struct Case {
        TLineArray members;
        const char* error;
    } cases[] = {
        {{"property video=" + clip_ + ";"}, "Control 'Animate1' has no parent window"},
        {{"property active=true;"}, "Control 'Animate1' has no parent window"},
        {{"property left=0;", "property active=true;"}, "Cannot open AVI"},
        {{"property left=0;", "property video=" + bad + ";"}, "Cannot open AVI"},
        {{"property left=0;", "property video=" + sound + ";"}, "Cannot open AVI"},
        {{"property left=0;", "property video=" + dir_.path() + ";"}, "(no error)"},  // a folder: no file
        {{"property left=0;", "property video=missing.avi;"}, "(no error)"},
        {{"property left=0;", "property active=false;"}, "(no error)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.members), c.error) << c.members.back();
        // Renews the host window by hand, because the next script creates Form1 and Animate1
        // again. The temporary folder belongs to the fixture and stays, so the paths in the table
        // remain valid.
        TearDown();
        SetUp();
    }
}

TEST_F(AnimateKind, VideoLooksInTheObjectPathFirst) {
    // Two clips with the same name and different lengths: 5 frames in the object path, 2 in the
    // current folder. The frame count tells which one was opened.
    dir_.write("objects/c.avi", Clip(5));
    dir_.write("here/c.avi", Clip(2));
    // The current folder is shared by the whole process, so it is remembered and put back after
    // the run.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path() + "/here");
    SetObjectPath(dir_.path() + "/objects/");
    Run({"property left=0;", "property video=c.avi;"});
    std::filesystem::current_path(before);
    EXPECT_EQ(Animate()->FrameCount(), 5);
}

TEST_F(AnimateKind, DestroyLeavesAnAnimation) {
    Run({"property left=0;"});
    DestroyWidget("animate", "Animate1");
    // Destroying by kind and name does not cover animations: the call raises no error and the
    // component stays on the host.
    EXPECT_NE(Animate(), nullptr);
}

}  // namespace

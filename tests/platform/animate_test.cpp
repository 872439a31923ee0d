// The animation control on real widgets (offscreen): opening needs a parent, the clip
// sizes the control, the widget's timer plays the frames in a loop and stops with the
// control; transparent and centred drawing.
#include "Animate.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TestClips.h"
#include "TestSupport.h"
#include "qt/QtCommon.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF;

class Animation : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 300, 200);
        ClipParts s;
        s.palette = {0, Red, Green, Blue};
        s.frames = {SolidFrame8(4, 2, 1), SolidFrame8(4, 2, 2), SolidFrame8(4, 2, 3)};
        s.rate = 100;  // 10 ms a frame
        clip_ = dir_.write("clip.avi", MakeAvi(s));
    }
    void TearDown() override { delete form_; }
    TAnimate* NewAnimate() {
        auto* a = new TAnimate(form_);
        a->SetName("Animate1");
        a->SetParent(form_);
        return a;
    }
    static QTimer* TimerOf(TAnimate* a) { return WidgetOf(a)->findChild<QTimer*>(); }
    TempDir dir_;
    std::string clip_;
    TForm* form_ = nullptr;
};

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

TEST_F(Animation, DefaultsOfANewControl) {
    TAnimate a(nullptr);
    EXPECT_EQ(a.Width(), 100);
    EXPECT_EQ(a.Height(), 80);
    EXPECT_TRUE(a.AutoSize());
    EXPECT_TRUE(a.Center());
    EXPECT_TRUE(a.Transparent());
    EXPECT_FALSE(a.Active());
    EXPECT_FALSE(a.Open());
}

TEST_F(Animation, OpeningAndPlayingNeedAParentWindowAndAClip) {
    auto* a = new TAnimate(form_);
    a->SetName("Animate1");
    EXPECT_EQ(ErrorOf([&] { a->SetFileName(clip_); }), "Control 'Animate1' has no parent window");
    EXPECT_EQ(ErrorOf([&] { a->SetActive(true); }), "Control 'Animate1' has no parent window");
    EXPECT_FALSE(a->Open());
    a->SetParent(form_);
    EXPECT_EQ(ErrorOf([&] { a->SetActive(true); }), "Cannot open AVI");
    EXPECT_FALSE(a->Active());
    EXPECT_EQ(ErrorOf([&] { a->SetFileName(dir_.write("bad.avi", "RIFF....AVI ")); }), "Cannot open AVI");
    a->SetActive(false);  // stopping needs nothing
}

TEST_F(Animation, TheClipSizesTheControlAndABadFileKeepsIt) {
    TAnimate* a = NewAnimate();
    a->SetFileName(clip_);
    EXPECT_TRUE(a->Open());
    EXPECT_FALSE(a->Active());
    EXPECT_EQ(a->CurrentFrame(), 0);
    EXPECT_EQ(a->Width(), 4);
    EXPECT_EQ(a->Height(), 2);
    a->SetWidth(50);  // the clip's size holds while AutoSize is on
    EXPECT_EQ(a->Width(), 4);
    a->SetAutoSize(false);
    a->SetBounds(0, 0, 100, 80);
    EXPECT_EQ(a->Width(), 100);
    EXPECT_EQ(a->FrameRect(), Bounds(48, 39, 4, 2));
    a->SetCenter(false);
    EXPECT_EQ(a->FrameRect(), Bounds(0, 0, 4, 2));
    EXPECT_THROW(a->SetFileName(dir_.write("notes.avi", "text")), Exception);
    EXPECT_EQ(a->FileName(), clip_);
    EXPECT_EQ(a->FrameCount(), 3);
}

TEST_F(Animation, TheTimerPlaysTheFramesInALoopUntilStopped) {
    TAnimate* a = NewAnimate();
    a->SetFileName(clip_);
    form_->Show();
    a->SetActive(true);
    ASSERT_TRUE(TimerOf(a)->isActive());
    EXPECT_EQ(TimerOf(a)->interval(), 10);
    std::vector<int> seen;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (seen.empty() || seen.back() != a->CurrentFrame()) seen.push_back(a->CurrentFrame());
        return seen.size() >= 5;
    }, 10000));
    // Frames follow each other, the last one followed by the first.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 3) << i;
    a->SetActive(false);
    EXPECT_FALSE(TimerOf(a)->isActive());
    int stoppedAt = a->CurrentFrame();
    QTest::qWait(50);
    EXPECT_EQ(a->CurrentFrame(), stoppedAt);
    a->SetActive(true);
    EXPECT_EQ(a->CurrentFrame(), 0) << "playing starts from the first frame";
}

TEST_F(Animation, OpeningAnotherClipStops) {
    TAnimate* a = NewAnimate();
    a->SetFileName(clip_);
    a->SetActive(true);
    a->SetFileName(clip_);
    EXPECT_FALSE(a->Active());
    EXPECT_FALSE(TimerOf(a)->isActive());
    a->SetFileName("");
    EXPECT_FALSE(a->Open());
}

TEST_F(Animation, APlayingControlGoesWithItsWindow) {
    TAnimate* a = NewAnimate();
    a->SetFileName(clip_);
    form_->Show();
    a->SetActive(true);
    TWeak<TAnimate> weak(a);
    QPointer<QTimer> timer = TimerOf(a);
    delete form_;
    form_ = nullptr;
    EXPECT_FALSE(weak);
    QTest::qWait(50);  // timer ticks after the control went must find nothing to run
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(timer.isNull() || !timer->isActive());
}

TEST_F(Animation, TransparentPixelsAreTheFirstFramesTopLeftColour) {
    ClipParts s;
    s.palette = {0, Red, Green};
    // bottom row red, top row green: the top-left pixel is green
    s.frames = {std::string("\1\1\1\1\2\2\2\2", 8), SolidFrame8(4, 2, 2)};
    std::string path = dir_.write("two.avi", MakeAvi(s));
    TAnimate* a = NewAnimate();
    a->SetFileName(path);
    const auto& px = a->FramePixels();
    EXPECT_EQ(px[0] >> 24, 0u);
    EXPECT_EQ(px[7], 0xFF000000u | Red);
    a->SetTransparent(false);
    EXPECT_EQ(a->FramePixels()[0], 0xFF000000u | Green);
}

// The frame reaches the screen: centred in the box, the clip's background left out so that
// the control's colour (its parent's) shows.
TEST_F(Animation, TheWidgetPaintsTheFrame) {
    ClipParts s;
    s.palette = {0, Red, Blue};
    s.frames = {std::string("\2\2\2\2\2\1\2\2", 8)};  // top row: blue, red, blue, blue
    std::string path = dir_.write("paint.avi", MakeAvi(s));
    form_->SetColor(RGB(0, 255, 0));
    TAnimate* a = NewAnimate();
    a->SetFileName(path);
    a->SetAutoSize(false);
    a->SetBounds(10, 10, 20, 20);
    form_->Show();
    QImage img = WidgetOf(a)->grab().toImage();
    EXPECT_EQ(img.pixel(9, 9) & 0xFFFFFF, Red);
    EXPECT_EQ(img.pixel(8, 9) & 0xFFFFFF, Green) << "transparent: the control's colour";
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, Green);
    a->SetTransparent(false);
    img = WidgetOf(a)->grab().toImage();
    EXPECT_EQ(img.pixel(8, 9) & 0xFFFFFF, Blue);
}

// A windowed control: a graphic control placed after it still lies below it.
TEST_F(Animation, LiesAboveGraphicControls) {
    form_->Show();
    TAnimate* a = NewAnimate();
    auto* label = new TLabel(form_);
    label->SetParent(form_);
    QWidget* w = WidgetOf(a);
    const QObjectList& order = w->parentWidget()->children();
    EXPECT_LT(order.indexOf(WidgetOf(label)), order.indexOf(w));
}

}  // namespace

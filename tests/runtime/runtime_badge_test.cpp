// The about badge: its place in the window's corner, the highlight under the pointer and
// the about box.
#include "AboutBadge.h"
#include "Compilator.h"
#include "Compilator11.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "HostWindowTest.h"
#include "Icon.h"
#include "ModalBoxes.h"
#include "SysUtils.h"
#include "WinFunctions.h"

#include <gtest/gtest.h>

namespace {

class Badge : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        SetAboutBadgeOff(false);
    }
    void Run(const TLineArray& vars, const TLineArray& form) {
        TLineArray all = {"BEGIN VAR"};
        all.insert(all.end(), vars.begin(), vars.end());
        all.insert(all.end(), {"END VAR", "BEGIN ITEMS", "create form [Form1];", "END ITEMS", "BEGIN OBJECTS",
                               "OBJFORM1 START"});
        all.insert(all.end(), form.begin(), form.end());
        all.insert(all.end(), {"OBJFORM1 END", "END OBJECTS", "BEGIN CODE", "END CODE"});
        RunNativeCode(all);
    }
    TPanel* FindBadge() {
        for (int i = 0; i < host_->ComponentCount(); ++i)
            if (auto* p = dynamic_cast<TPanel*>(host_->Components(i))) return p;
        return nullptr;
    }
};

}  // namespace

TEST_F(Badge, FillsTheBottomRightCornerWithTheIcon) {
    Run({}, {"property title=B;", "property color.i=255;"});
    TPanel* panel = FindBadge();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), host_);
    // The badge is a 40 pixel square measured from the client size: a client area of 400 by 300
    // gives the rectangle 360, 260, 400, 300.
    EXPECT_EQ(panel->BoundsRect(), Rect(host_->ClientWidth() - 40, host_->ClientHeight() - 40, host_->ClientWidth(),
                                        host_->ClientHeight()));
    EXPECT_EQ(panel->Color(), TColorOf(255));
    EXPECT_EQ(panel->BorderStyle(), bsNone);
    EXPECT_EQ(panel->BevelOuter(), bvNone);
    EXPECT_FALSE(panel->Ctl3D());
    EXPECT_EQ(panel->Caption(), "");
    ASSERT_EQ(panel->ControlCount(), 1);
    auto* image = dynamic_cast<TImage*>(panel->Controls(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Owner(), panel);
    // A margin of 4 on each side of the 40 pixel panel leaves 36 - 4 = 32 pixels, the width of the
    // icon checked below.
    EXPECT_EQ(image->BoundsRect(), Rect(4, 4, 36, 36));
    ASSERT_NE(image->Picture().Graphic(), nullptr);
    EXPECT_STREQ(image->Picture().Graphic()->ClassName(), "TIcon");
    EXPECT_EQ(image->Picture().Width(), 32);
    EXPECT_EQ(panel->OnMouseEnter, AboutBadgeMouseEnter);
    EXPECT_EQ(panel->OnMouseLeave, AboutBadgeMouseLeave);
    EXPECT_EQ(panel->OnClick, nullptr);
    EXPECT_EQ(image->OnMouseEnter, AboutBadgeMouseEnter);
    // Entering either control lights the badge, but only the panel handles leaving, and only the
    // image handles a click.
    EXPECT_EQ(image->OnMouseLeave, nullptr);
    EXPECT_EQ(image->OnClick, AboutClick);
}

TEST_F(Badge, SwitchedOffBySystemVariable) {
    Run({"sysvar __WIDGETSYSDISABLE__=true;"}, {"property title=B;"});
    EXPECT_EQ(FindBadge(), nullptr);
}

TEST_F(Badge, HighlightUnderThePointerAndTheAboutBox) {
    Run({}, {"property title=B;", "property color.i=255;"});
    TPanel* panel = FindBadge();
    ASSERT_NE(panel, nullptr);
    // Both looks test colour and border together, so a half-changed panel counts as neither.
    auto lit = [&] { return panel->Color() == TColorOf(0x0000FFFF) && panel->BorderStyle() == bsSingle; };
    auto resting = [&] { return panel->Color() == TColorOf(255) && panel->BorderStyle() == bsNone; };
    AboutBadgeMouseEnter(panel);
    EXPECT_TRUE(lit());
    // Leaving for the icon: the pointer is still inside the panel.
    Mouse->SetCursorPos(panel->ClientToScreen(Point(20, 20)));
    AboutBadgeMouseLeave(panel);
    EXPECT_TRUE(lit());
    // Panel coordinates start at 0, 0, so -30, -30 lies outside, while the earlier point 20, 20 is
    // the middle of the panel.
    Mouse->SetCursorPos(panel->ClientToScreen(Point(-30, -30)));
    AboutBadgeMouseLeave(panel);
    EXPECT_TRUE(resting());

    // Lit again first, so that the resting look at the end must come from the click.
    AboutBadgeMouseEnter(panel);
    ModalBoxes boxes;
    Mouse->SetCursorPos(panel->ClientToScreen(Point(20, 20)));
    AboutClick(panel);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, AboutText());
    EXPECT_TRUE(resting()) << "resting look after the box, pointer still over it";
}

TEST(AboutText, LinesOfTheBox) {
    const std::string text = AboutText();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p; (p = text.find('\r', start)) != std::string::npos; start = p + 1) lines.push_back(text.substr(start, p - start));
    // The loop stores only pieces that end in a carriage return; the text after the last one is
    // added here. Eleven separators therefore give twelve lines.
    lines.push_back(text.substr(start));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "This is sample of Tovalis program.");
    EXPECT_EQ(lines[1], "Project is in beta state. Please dont real use!");
    EXPECT_EQ(lines[2], std::string(52, '-'));
    EXPECT_EQ(lines[3], "Using Tovalis Language version 1.1 or 1.1.1");
    EXPECT_EQ(lines[4], "Compilator Version: 1.1.1 release 5");
    EXPECT_EQ(lines[5], "Work platform " + GetWindowsVersionName() + " ");
    EXPECT_EQ(lines[6], "Platform details: " + GetWindowsVersionDetails());
    EXPECT_EQ(lines[7], std::string(52, '-'));
    EXPECT_EQ(lines[10], std::string(52, '-'));
    EXPECT_FALSE(lines[11].empty());
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

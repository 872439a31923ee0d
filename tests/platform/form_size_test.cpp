// A window's size is held to what the desktop can track: the virtual screen and the
// frame, never above 16384 pixels, so a script cannot make the window system allocate
// gigabytes for one window.
#include "Forms.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FormSize, HeldToTheDesktopAndItsFrame) {
    Application->Initialize();
    ASSERT_GT(Screen->DesktopWidth(), 0);
    for (TFormBorderStyle style : {bsSizeable, bsNone, bsToolWindow}) {
        SCOPED_TRACE(style);
        std::unique_ptr<TForm> f(new TForm(nullptr));
        f->SetBorderStyle(style);
        const TRect m = f->FrameMargins();
        const int maxW = Screen->DesktopWidth() + m.Left + m.Right;
        const int maxH = Screen->DesktopHeight() + m.Top + m.Bottom;
        struct Case { int width, height, expectW, expectH; };
        const Case cases[] = {
            {300, 200, 300, 200},
            {maxW, maxH, maxW, maxH},
            {maxW + 1, 20000, maxW, maxH},
            {100000, 100000, maxW, maxH},
        };
        for (const Case& c : cases) {
            f->SetBounds(0, 0, c.width, c.height);
            EXPECT_EQ(f->Width(), c.expectW);
            EXPECT_EQ(f->Height(), c.expectH);
        }
        f->SetClientWidth(100000);
        f->SetClientHeight(100000);
        EXPECT_EQ(f->ClientWidth(), Screen->DesktopWidth());
        EXPECT_EQ(f->ClientHeight(), Screen->DesktopHeight());
        f->Show();
        EXPECT_EQ(f->ClientWidth(), Screen->DesktopWidth());
    }
}

}  // namespace

// The designed windows that nothing shows cost nothing of the window system until they
// are needed: after start-up they exist with all their components, but no window.
#include "Editor.h"
#include "InfoBox.h"
#include "InfoBox2.h"
#include "Unit3.h"
#include "Unit7.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool AnyWindowMade(TComponent* c) {
    if (auto* control = dynamic_cast<TControl*>(c); control && control->HandleAllocated()) return true;
    for (int i = 0; i < c->ComponentCount(); ++i)
        if (AnyWindowMade(c->Components(i))) return true;
    return false;
}

TEST(DesignedWindows, NoWindowUntilNeeded) {
    Application->Initialize();
    const std::function<TForm*()> makers[] = {
        [] { return new TForm4(nullptr); }, [] { return new TForm7(nullptr); },
        [] { return new TForm2(nullptr); }, [] { return new TForm5(nullptr); }};
    for (const auto& make : makers) {
        std::unique_ptr<TForm> f(make());
        SCOPED_TRACE(f->Name());
        EXPECT_GT(f->ComponentCount(), 0);
        EXPECT_FALSE(AnyWindowMade(f.get()));
        f->Show();
        EXPECT_TRUE(f->HandleAllocated());
    }
}

// The toolbar pictures are drawn when first asked for, from the rows given.
TEST(DesignedWindows, PicturesDrawnOnFirstUse) {
    TImageList list(nullptr);
    list.SetWidth(4);
    list.SetHeight(2);
    EXPECT_EQ(list.AddPicture({"ab", "b."}, {{'a', clRed}, {'b', clBlue}}), 0);
    EXPECT_EQ(list.Count(), 1);
    const TColor expected[2][4] = {{clRed, clRed, clBlue, clBlue}, {clBlue, clBlue, clNone, clNone}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(list.Pixel(0, x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(list.Pixel(0, 4, 0), clNone);
    EXPECT_EQ(list.Pixel(1, 0, 0), clNone);
}

}  // namespace

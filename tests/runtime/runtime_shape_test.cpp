// The shape kind on the host window: its rows and value tables, the brush's pattern file
// through the look-up rule, and the platform's errors.
#include "Compilator.h"
#include "Compilator11.h"
#include "HostWindowTest.h"
#include "Q11Ctrls.h"
#include "Shapes.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A 2 x 1 BMP of 24 bits: red, blue.
std::string TwoPixelBmp(uint8_t r0, uint8_t b1) {
    // The arguments are the red part of the left pixel and the blue part of the right one, the
    // other parts being 0. So (0xFF, 0) gives red and black, and (0, 0xFF) gives black and blue.
    TBitmap b;
    b.SetSize(2, 1);
    // Red sits in bits 16 to 23 of a pixel and blue in the lowest eight, below an opaque top byte.
    b.ScanLine(0)[0] = 0xFF000000u | (uint32_t(r0) << 16);
    b.ScanLine(0)[1] = 0xFF000000u | b1;
    std::vector<uint8_t> bytes = b.SaveToBytes();
    return std::string(bytes.begin(), bytes.end());
}

class ShapeKind : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
    }
    // A script with the form item first, then one shape with the given member lines.
    void Run(const TLineArray& members) {
        TLineArray all = {"BEGIN VAR",       "END VAR",          "BEGIN ITEMS",   "create form [Form1];",
                          "create shape [Shape1];", "END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START",
                          "property title=W;", "OBJFORM1 END",  "OBJSHAPE1 START"};
        all.insert(all.end(), members.begin(), members.end());
        all.insert(all.end(), {"OBJSHAPE1 END", "END OBJECTS", "BEGIN CODE", "END CODE"});
        RunNativeCode(all);
    }
    TShape* Shape() { return dynamic_cast<TShape*>(host_->FindComponent("Shape1")); }
    std::string ErrorOf(const TLineArray& members) {
        return ErrorMessageOf([&] { Run(members); });
    }
    TempDir dir_;
};

TEST_F(ShapeKind, ANewShapeAndTheCommonRows) {
    Run({"property title=Hello;", "event onclick=onclose;", "property left=7;", "property width=80;",
         "property hint=H;", "property shape=Circle;"});
    TShape* s = Shape();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Parent(), host_);
    // Left 7 and width 80 come from the script; top 0 and height 65 are the values the shape
    // starts with.
    EXPECT_EQ(s->BoundsRect(), Bounds(7, 0, 80, 65));
    EXPECT_EQ(s->Caption(), "") << "a shape has no caption";
    EXPECT_EQ(s->OnClick, nullptr) << "event lines are skipped";
    EXPECT_EQ(s->Hint(), "H");
    EXPECT_EQ(s->Shape(), stRectangle) << "keywords are compared case-sensitively";
    EXPECT_EQ(s->Pen().Color(), clBlack);
    EXPECT_EQ(s->Pen().Style(), psSolid);
    EXPECT_EQ(s->Pen().Mode(), pmCopy);
    EXPECT_EQ(s->Pen().Width(), 1);
    EXPECT_EQ(s->Brush().Color(), clWhite);
    EXPECT_EQ(s->Brush().Style(), bsSolid);
    EXPECT_EQ(s->Brush().Bitmap(), nullptr);
}

TEST_F(ShapeKind, TheValueTables) {
    // Each row carries its own check, because the rows look at values of different types.
    struct Case {
        std::string line;
        std::function<bool(TShape*)> holds;
    };
    // Unknown words fall back to a rectangle, copy mode or a solid style, and letter case counts:
    // "XOR" gives copy mode. "masknotpen" is a known mode, while "mergenotpen" is not. Colours
    // keep red in the lowest byte, so 255 is red, 65280 is lime and 0xFF0000 is blue. A width of
    // -3 leaves the pen at 1, and "brush.color" without ".i" has no effect.
    const Case cases[] = {
        {"shape=rect", [](TShape* s) { return s->Shape() == stRectangle; }},
        {"shape=rectangle", [](TShape* s) { return s->Shape() == stRectangle; }},
        {"shape=square", [](TShape* s) { return s->Shape() == stSquare; }},
        {"shape=roundrect", [](TShape* s) { return s->Shape() == stRoundRect; }},
        {"shape=roundsquare", [](TShape* s) { return s->Shape() == stRoundSquare; }},
        {"shape=ellipse", [](TShape* s) { return s->Shape() == stEllipse; }},
        {"shape=circle", [](TShape* s) { return s->Shape() == stCircle; }},
        {"shape=oval", [](TShape* s) { return s->Shape() == stRectangle; }},
        {"pen.mode=masknotpen", [](TShape* s) { return s->Pen().Mode() == pmMaskPenNot; }},
        {"pen.mode=mergepennot", [](TShape* s) { return s->Pen().Mode() == pmMergePenNot; }},
        {"pen.mode=notxor", [](TShape* s) { return s->Pen().Mode() == pmNotXor; }},
        {"pen.mode=nop", [](TShape* s) { return s->Pen().Mode() == pmNop; }},
        {"pen.mode=mergenotpen", [](TShape* s) { return s->Pen().Mode() == pmCopy; }},
        {"pen.mode=XOR", [](TShape* s) { return s->Pen().Mode() == pmCopy; }},
        {"pen.style=dashdotdot", [](TShape* s) { return s->Pen().Style() == psDashDotDot; }},
        {"pen.style=insideframe", [](TShape* s) { return s->Pen().Style() == psInsideFrame; }},
        {"pen.style=user", [](TShape* s) { return s->Pen().Style() == psUserStyle; }},
        {"pen.style=alternate", [](TShape* s) { return s->Pen().Style() == psAlternate; }},
        {"pen.style=clear", [](TShape* s) { return s->Pen().Style() == psClear; }},
        {"brush.style=diagcross", [](TShape* s) { return s->Brush().Style() == bsDiagCross; }},
        {"brush.style=fdiagonal", [](TShape* s) { return s->Brush().Style() == bsFDiagonal; }},
        {"brush.style=none", [](TShape* s) { return s->Brush().Style() == bsSolid; }},
        {"pen.color.i=0xFF0000", [](TShape* s) { return s->Pen().Color() == clBlue; }},
        {"pen.color.i=255", [](TShape* s) { return s->Pen().Color() == clRed; }},
        {"pen.width=4", [](TShape* s) { return s->Pen().Width() == 4; }},
        {"pen.width=-3", [](TShape* s) { return s->Pen().Width() == 1; }},
        {"brush.color.i=65280", [](TShape* s) { return s->Brush().Color() == clLime; }},
        {"brush.color=255", [](TShape* s) { return s->Brush().Color() == clWhite; }},
    };
    for (const Case& c : cases) {
        Run({"property left=0;", "property " + c.line + ";"});
        ASSERT_NE(Shape(), nullptr);
        EXPECT_TRUE(c.holds(Shape())) << c.line;
        // The next row creates another Shape1, and the look-up by name must not find this one.
        delete Shape();
    }
}

TEST_F(ShapeKind, ClearBrushAndItsColour) {
    // Order matters: giving a clear brush a colour makes it solid again, whereas clear set after
    // the colour stays clear.
    Run({"property brush.style=clear;", "property brush.color.i=255;"});
    EXPECT_EQ(Shape()->Brush().Style(), bsSolid);
    EXPECT_EQ(Shape()->Brush().Color(), clRed);
    delete Shape();
    Run({"property brush.color.i=255;", "property brush.style=clear;"});
    EXPECT_EQ(Shape()->Brush().Style(), bsClear);
}

TEST_F(ShapeKind, BrushImageLooksInTheObjectPathFirst) {
    // The left pixel is red in this copy and black in the one in the current directory, which
    // shows where the pattern came from.
    dir_.write("objects/p.bmp", TwoPixelBmp(0xFF, 0));
    dir_.write("here/p.bmp", TwoPixelBmp(0, 0xFF));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path() + "/here");
    SetObjectPath(dir_.path() + "/objects/");
    Run({"property left=0;", "property brush.image=p.bmp;"});
    // Restored before the checks, because a failing ASSERT leaves the test at once and would skip
    // it.
    std::filesystem::current_path(before);
    const TBitmap* pattern = Shape()->Brush().Bitmap();
    ASSERT_NE(pattern, nullptr);
    // The mask drops the top byte, so only the colour is compared.
    EXPECT_EQ(pattern->ScanLine(0)[0] & 0xFFFFFF, 0xFF0000u);
    // The figure is filled with the pattern: red and black columns.
    const TBitmap& pic = Shape()->Picture();
    // The two-pixel pattern repeats across the figure: column 10 is even and takes the red pixel,
    // column 11 the black one. Both lie well inside the outline.
    EXPECT_EQ(pic.ScanLine(10)[10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pic.ScanLine(10)[11] & 0xFFFFFF, 0u);
}

TEST_F(ShapeKind, TheErrorsOfThePlatform) {
    // The write returns the full path, so the file is found without help from the object path.
    const std::string text = dir_.write("text.bmp", "not a picture");
    EXPECT_EQ(ErrorOf({"property brush.image=" + text + ";"}), "Bitmap image is not valid");
    // The shape was created before its property line failed, so it has to be removed even after an
    // error.
    delete Shape();
    // A missing file is passed over silently, and so is a folder below; only a file that exists
    // but cannot be read as a bitmap raises an error.
    EXPECT_EQ(ErrorOf({"property brush.image=" + dir_.path() + "/none.bmp;"}), "(no error)");
    EXPECT_EQ(Shape()->Brush().Bitmap(), nullptr);
    delete Shape();
    EXPECT_EQ(ErrorOf({"property brush.image=" + dir_.path() + ";"}), "(no error)");  // a folder
    delete Shape();
    EXPECT_EQ(ErrorOf({"property pen.color.i=w;"}), "'w' is not a valid integer value");
    delete Shape();
    // "$" names a variable: none is declared, so the value is empty.
    EXPECT_EQ(ErrorOf({"property pen.color.i=$FF;"}), "'' is not a valid integer value");
    delete Shape();
    // An empty width is an error, unlike a negative one, which converts and leaves the pen at 1.
    EXPECT_EQ(ErrorOf({"property pen.width=;"}), "'' is not a valid integer value");
}

TEST_F(ShapeKind, DestroyRemovesAShape) {
    Run({"property left=0;"});
    // The name is matched without regard to letter case: "shape1" removes Shape1.
    DestroyWidget("shape", "shape1");
    EXPECT_EQ(Shape(), nullptr);
}

}  // namespace

// The shape control: its figure drawn through the canvas over the parent's colour, and
// its place below windowed siblings (offscreen).
#include "Forms.h"
#include "Shapes.h"
#include "StdCtrls.h"
#include "qt/QtCommon.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Three different channel values, so that swapped red and blue would be noticed, and far from the
// black and white a new shape draws with.
constexpr TColor Window = RGB(0x20, 0x90, 0x40);

struct ShapeOnForm : ::testing::Test {
    TForm form{nullptr};
    // Owned by the form, which frees it; the tests do not delete it.
    TShape* shape = nullptr;
    void SetUp() override {
        form.SetColor(Window);
        shape = new TShape(&form);
        shape->SetParent(&form);
    }
    // Reads one pixel of the picture as a TColor. The scan line holds red in bits 16 to 23, so the
    // channels are taken apart and put together again by RGB. Coordinates count from the picture's
    // corner, which differs from the shape's when the picture is clipped. Picture is asked anew on
    // each call, so changes made since the last one are seen.
    TColor At(int x, int y) {
        const TBitmap& b = shape->Picture();
        uint32_t p = b.ScanLine(y)[x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

TEST_F(ShapeOnForm, NewShapeIsABlackFramedWhiteRectangle) {
    EXPECT_EQ(shape->Width(), 65);
    EXPECT_EQ(shape->Height(), 65);
    EXPECT_EQ(shape->Shape(), stRectangle);
    EXPECT_EQ(shape->Pen().Color(), clBlack);
    EXPECT_EQ(shape->Pen().Width(), 1);
    EXPECT_EQ(shape->Pen().Mode(), pmCopy);
    EXPECT_EQ(shape->Brush().Color(), clWhite);
    EXPECT_EQ(shape->Brush().Bitmap(), nullptr);
    // The default size is 65, so the last column and row are 64; the frame must reach both.
    for (auto [x, y] : {std::pair{0, 0}, {64, 0}, {0, 64}, {64, 64}, {32, 0}}) EXPECT_EQ(At(x, y), clBlack);
    EXPECT_EQ(At(32, 32), clWhite);
}

TEST_F(ShapeOnForm, CircleLeavesItsCornersInTheWindowsColour) {
    shape->SetBounds(0, 0, 80, 50);
    shape->SetShape(stCircle);
    // A 50 x 50 circle centred in the 80 x 50 box.
    EXPECT_EQ(At(15, 0), Window);
    // The left edge is column (80 - 50) / 2 = 15 and the right one 15 + 50 - 1 = 64, so columns 14
    // and 65 are the first outside.
    EXPECT_EQ(At(15, 25), clBlack);
    EXPECT_EQ(At(64, 25), clBlack);
    EXPECT_EQ(At(14, 25), Window);
    EXPECT_EQ(At(65, 25), Window);
    EXPECT_EQ(At(40, 0), clBlack);
    EXPECT_EQ(At(40, 49), clBlack);
    EXPECT_EQ(At(40, 25), clWhite);
    // Inside the circle's square but outside its curve: about 32 pixels from the centre near (40,
    // 25), with a radius of 25.
    EXPECT_EQ(At(17, 2), Window);
}

TEST_F(ShapeOnForm, WidePenStaysInsideAndAClearBrushShowsTheWindow) {
    shape->Pen().SetWidth(7);
    shape->Brush().SetStyle(bsClear);
    shape->SetShape(stEllipse);
    // The pen is drawn wholly inward: a width of 7 covers rows 0 to 6, and row 7 is the first of
    // the inside, where the clear brush lets the window's colour through.
    EXPECT_EQ(At(32, 0), clBlack);
    EXPECT_EQ(At(32, 6), clBlack);
    EXPECT_EQ(At(32, 7), Window);
    EXPECT_EQ(At(32, 64), clBlack);
    EXPECT_EQ(At(0, 32), clBlack);
    EXPECT_EQ(At(64, 32), clBlack);
    EXPECT_EQ(At(32, 32), Window);
    EXPECT_EQ(At(0, 0), Window);
}

TEST_F(ShapeOnForm, ChangesRedrawThePicture) {
    // Draws the picture once, so that the checks after it would meet a stale one if a change did
    // not cause a redraw.
    shape->Picture();
    shape->Brush().SetColor(clRed);
    EXPECT_EQ(At(32, 32), clRed);
    shape->Pen().SetMode(pmNot);  // NOT the window colour under the frame
    EXPECT_EQ(At(0, 0), RGB(0xFF - 0x20, 0xFF - 0x90, 0xFF - 0x40));
    form.SetColor(clBlue);
    // The circle uncovers the corner, so (1, 1) shows whether the redraw took the form's new
    // colour.
    shape->SetShape(stCircle);
    EXPECT_EQ(At(1, 1), clBlue);
    shape->SetBounds(0, 0, 10, 20);
    EXPECT_EQ(shape->Picture().Width(), 10);
    EXPECT_EQ(shape->Picture().Height(), 20);
}

TEST_F(ShapeOnForm, TooLargeForABitmapKeepsThePartInsideItsParent) {
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    // The shape spans form columns -100000 to 100000, of which 0 to 300 are inside the parent. The
    // picture therefore begins 100000 columns into the shape and is 300 wide; all 100 rows fit, so
    // its vertical origin stays 0.
    shape->SetBounds(-100000, 10, 200000, 100);
    const TBitmap& b = shape->Picture();
    EXPECT_EQ(shape->PictureOrigin(), Point(100000, 0));
    EXPECT_EQ(b.Width(), 300);
    EXPECT_EQ(b.Height(), 100);
    // Column 10 of the picture is column 100010 of the shape, far from its left and right edges,
    // so the black here comes from the top edge and not from a side.
    EXPECT_EQ(At(10, 0), clBlack);  // the top edge
    EXPECT_EQ(At(10, 50), clWhite);
}

TEST_F(ShapeOnForm, ShownBelowWindowedSiblingsAndPaintsItsPicture) {
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 40, 40);
    // Created after the list box, so plain creation order would put it on top; it must be slipped
    // in below.
    auto* late = new TShape(&form);
    late->SetParent(&form);
    shape->SetShape(stCircle);
    shape->Brush().SetColor(clRed);
    form.SetBounds(0, 0, 200, 200);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(&form)));
    QWidget* parent = WidgetOf(shape)->parentWidget();
    ASSERT_NE(parent, nullptr);
    // Qt keeps child widgets in stacking order, bottom first, so a smaller index means further
    // down.
    QObjectList kids = parent->children();
    int shapeAt = static_cast<int>(kids.indexOf(WidgetOf(shape)));
    int lateAt = static_cast<int>(kids.indexOf(WidgetOf(late)));
    int listAt = static_cast<int>(kids.indexOf(WidgetOf(list)));
    EXPECT_LT(shapeAt, listAt);
    EXPECT_LT(lateAt, listAt);
    // grab renders this widget without its siblings, so the list box that covers (32, 32) on the
    // form does not hide the red.
    QImage img = WidgetOf(shape)->grab().toImage();
    EXPECT_EQ(img.pixelColor(32, 32), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(0x20, 0x90, 0x40));
    form.Hide();
}

}  // namespace

// The image control and the panel on real widgets (offscreen): picture placement, the
// canvas, graphic controls below windowed ones, the GIF timer of the widget, panel faces.
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gif.h"
#include "Jpeg.h"
#include "Png.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "qt/QtCommon.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Puts TImage and TPanel on a form and compares single pixels, rectangles and widget state with
// expected values. Pictures are made in memory and handed over through Picture().SetGraphic;
// ViewAt then reads what the image control would show, while the panel is judged from a grab of
// its widget. Only the tests on sibling order, the timer and the panel face show the form. Colours
// carry alpha in the top byte, so a value shifted right by 24 that gives 0 is fully transparent.
constexpr uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;

// Coordinates count from the control's top left corner, not the picture's, and are not checked
// here, so they must lie inside the view.
uint32_t ViewAt(TImage& image, int x, int y) { return image.View().ScanLine(y)[x]; }

class ImageControl : public ::testing::Test {
protected:
    // Runs before each test, so Initialize has to bear repeated calls in one process.
    void SetUp() override {
        Application->Initialize();
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 300, 200);
    }
    void TearDown() override { delete form_; }
    TImage* NewImage() {
        // The form is passed twice in different roles: as owner here, and as parent below, which
        // places the control on it.
        auto* image = new TImage(form_);
        image->SetParent(form_);
        return image;
    }
    TForm* form_ = nullptr;
};

}  // namespace

TEST_F(ImageControl, PlacementOfThePicture) {
    TImage* image = NewImage();
    EXPECT_EQ(image->Width(), 105);
    EXPECT_EQ(image->Height(), 105);
    EXPECT_EQ(image->Picture().Graphic(), nullptr);
    image->SetBounds(0, 0, 100, 100);
    image->Picture().SetGraphic(BitmapOfRaster(FilledRaster(40, 30, Red)));
    // Right and bottom are exclusive: the last picture pixel is (39, 29), and column 40 is already
    // outside.
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 40, 30));
    EXPECT_EQ(ViewAt(*image, 39, 29), Red);
    EXPECT_EQ(ViewAt(*image, 40, 29) >> 24, 0u);  // nothing drawn: what lies behind shows
    image->SetCenter(true);
    // Half the free space goes on each side: (100 - 40) / 2 = 30 and (100 - 30) / 2 = 35.
    EXPECT_EQ(image->DestRect(), Rect(30, 35, 70, 65));
    EXPECT_EQ(ViewAt(*image, 29, 50) >> 24, 0u);
    EXPECT_EQ(ViewAt(*image, 30, 50), Red);
    // Center is still on, but stretching wins: the 40 by 30 picture fills the whole 100 by 100
    // control.
    image->SetStretch(true);  // proportions not kept
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 100, 100));
    EXPECT_EQ(ViewAt(*image, 0, 0), Red);
    EXPECT_EQ(ViewAt(*image, 99, 99), Red);
}

TEST_F(ImageControl, AutoSizeInEitherOrder) {
    for (bool sizeFirst : {true, false}) {
        TImage* image = NewImage();
        // The size must follow both when a picture arrives with AutoSize on and when AutoSize is
        // turned on over an existing picture.
        if (sizeFirst) image->SetAutoSize(true);
        image->Picture().SetGraphic(BitmapOfRaster(FilledRaster(400, 300, Green)));
        if (!sizeFirst) image->SetAutoSize(true);
        EXPECT_EQ(image->Width(), 400);
        EXPECT_EQ(image->Height(), 300);
        delete image;
    }
}

TEST_F(ImageControl, TransparentLeavesOutTheBitmapsColour) {
    TImage* image = NewImage();
    TRasterImage r = FilledRaster(4, 4, Red);
    // Sets two pixels: the one at (0, 3) decides the transparent colour, the one at (1, 0) is read
    // back below.
    r.Row(3)[0] = r.Row(0)[1] = White;  // bottom-left: the transparent colour
    image->Picture().SetGraphic(BitmapOfRaster(r));
    EXPECT_EQ(ViewAt(*image, 1, 0), White);
    image->SetTransparent(true);
    // The control's setting is passed on to the graphic it holds.
    EXPECT_TRUE(image->Picture().Graphic()->Transparent());
    EXPECT_EQ(ViewAt(*image, 1, 0) >> 24, 0u);
    EXPECT_EQ(ViewAt(*image, 2, 0), Red);

    // An alpha channel is kept as it is, for the screen to blend.
    auto png = std::make_unique<TPNGObject>();
    std::vector<uint8_t> file = EncodePng(FilledRaster(2, 2, 0x800000FFu, true));
    png->LoadFromBytes(file.data(), file.size());
    image->Picture().SetGraphic(std::move(png));
    // Blue stays FF beside alpha 80, so the view is neither blended with a background nor
    // premultiplied.
    EXPECT_EQ(ViewAt(*image, 1, 1), 0x800000FFu);
}

TEST_F(ImageControl, CanvasNeedsABitmap) {
    TImage* image = NewImage();
    // The size has to be set before Canvas is called, because the new bitmap takes it over.
    image->SetBounds(0, 0, 20, 10);
    TCanvas& c = image->Canvas();  // an empty image gets a bitmap of its size
    ASSERT_NE(dynamic_cast<TBitmap*>(image->Picture().Graphic()), nullptr);
    EXPECT_EQ(image->Picture().Width(), 20);
    EXPECT_EQ(ViewAt(*image, 5, 5), White);
    c.Brush().SetColor(clBlue);
    c.FillRect(Rect(0, 0, 20, 10));
    EXPECT_EQ(ViewAt(*image, 5, 5), Blue);  // drawing shows at once

    auto jpeg = std::make_unique<TJPEGImage>();
    std::vector<uint8_t> file = EncodeJpeg(FilledRaster(4, 4, Red), 90, false, false);
    jpeg->LoadFromBytes(file.data(), file.size());
    image->Picture().SetGraphic(std::move(jpeg));
    try {
        image->Canvas();
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Can only modify an image if it contains a bitmap");
    }
}

TEST_F(ImageControl, LiesBelowWindowedSiblings) {
    auto* panel = new TPanel(form_);
    panel->SetParent(form_);
    TImage* image = NewImage();
    form_->Show();
    // Qt paints siblings in the order of children(), later ones on top. The panel was created
    // first, so creation order alone would put the image above it.
    QObjectList order = WidgetOf(panel)->parentWidget()->children();
    EXPECT_LT(order.indexOf(WidgetOf(image)), order.indexOf(WidgetOf(panel)));
}

TEST_F(ImageControl, TheWidgetsTimerPlaysAGif) {
    TImage* image = NewImage();
    std::vector<uint8_t> file = TwoFrameGif(4, 4, Red, Blue, 1);  // 10 ms: played at 100 ms
    auto gif = std::make_unique<TGIFImage>();
    gif->LoadFromBytes(file.data(), file.size());
    // Kept because the move empties gif; the picture holds the same object, which lets the test
    // switch the animation later.
    TGIFImage* g = gif.get();
    image->Picture().SetGraphic(std::move(gif));
    form_->Show();
    QTimer* timer = WidgetOf(image)->findChild<QTimer*>();
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);
    std::vector<uint32_t> seen;
    // qWaitFor runs the event loop, so the timer can fire. Only changes of colour are recorded,
    // however often the pixel is polled, and the third entry shows that the animation starts over
    // after its last frame.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        uint32_t p = ViewAt(*image, 1, 1);
        if (seen.empty() || seen.back() != p) seen.push_back(p);
        return seen.size() >= 3;
    }, 10000));
    EXPECT_EQ(seen[0], Red);
    EXPECT_EQ(seen[1], Blue);
    EXPECT_EQ(seen[2], Red);
    g->SetAnimate(false);
    EXPECT_FALSE(timer->isActive());
    g->SetAnimate(true);
    EXPECT_TRUE(timer->isActive());
    // QPointer turns null when its object is destroyed, so it can be asked safely after the
    // delete.
    QPointer<QTimer> guard(timer);
    delete image;  // the timer goes with the widget
    // Objects given to deleteLater are freed only when this event is delivered, and no event loop
    // is running here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ImageControl, PanelFace) {
    auto* panel = new TPanel(form_);
    EXPECT_EQ(panel->Width(), 185);
    EXPECT_EQ(panel->Height(), 41);
    EXPECT_EQ(panel->BevelOuter(), bvRaised);
    EXPECT_EQ(panel->BorderStyle(), bsNone);
    panel->SetBounds(10, 10, 40, 40);
    // Without the bevel the panel's colour reaches the corner pixel checked below.
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clYellow);
    panel->SetParent(form_);
    form_->Show();
    QImage face = WidgetOf(panel)->grab().toImage();
    // The mask drops the alpha byte, leaving only red, green and blue to compare.
    EXPECT_EQ(face.pixel(0, 0) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(face.pixel(20, 20) & 0xFFFFFF, 0xFFFF00u);
    panel->SetCtl3D(false);
    panel->SetBorderStyle(bsSingle);
    face = WidgetOf(panel)->grab().toImage();
    // With Ctl3D off the single border is a black line one pixel wide: (0, 0) and (39, 39) lie on
    // it, while (1, 1) already shows the panel's colour.
    EXPECT_EQ(face.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(face.pixel(39, 39) & 0xFFFFFF, 0u);
    EXPECT_EQ(face.pixel(1, 1) & 0xFFFFFF, 0xFFFF00u);
}

// The speed button's glyph: state images side by side, the bottom-left colour transparent,
// shown left of the caption.
#include "Buttons.h"
#include "Forms.h"
#include "TestPictures.h"
#include "qt/QtCommon.h"

#include <QToolButton>

#include <gtest/gtest.h>

TEST(SpeedButtonGlyph, StateImagesSideBySide) {
    Application->Initialize();
    // Each row is width, height and expected count. The count is width / height if that divides
    // evenly and is at most 4, otherwise 1: 64 / 16 = 4, but 80 / 16 = 5, 33 x 16 and 16 x 32 all
    // count as one image.
    const int cases[][3] = {{16, 16, 1}, {32, 16, 2}, {48, 16, 3}, {64, 16, 4}, {80, 16, 1}, {33, 16, 1}, {16, 32, 1}};
    for (auto& c : cases) {
        TSpeedButton b(nullptr);
        // An empty glyph holds no image at all, not one.
        EXPECT_EQ(b.NumGlyphs(), 0);
        b.Glyph().SetSize(c[0], c[1]);
        EXPECT_EQ(b.NumGlyphs(), c[2]) << c[0] << "x" << c[1];
        EXPECT_EQ(b.GlyphImage(0).Width(), c[0] / c[2]);
    }
}

TEST(SpeedButtonGlyph, BottomLeftColourIsTransparentAndTheWidgetShowsIt) {
    Application->Initialize();
    TForm form(nullptr);
    auto* b = new TSpeedButton(&form);
    b->SetParent(&form);
    b->SetCaption("Go");
    // Two states: red up image, blue disabled image; the bottom-left pixel is white.
    TRasterImage r = FilledRaster(8, 4, 0xFFFF0000u);
    // Columns 4 to 7 form the second of the two 4 x 4 images.
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) r.Row(y)[x] = 0xFF0000FFu;
    // The second white pixel is column 1 of the disabled image. It must turn transparent too,
    // although that image's own bottom-left pixel is blue: the colour comes from the whole bitmap.
    r.Row(3)[0] = r.Row(0)[5] = 0xFFFFFFFFu;
    RasterToBitmap(r, b->Glyph());
    ASSERT_EQ(b->NumGlyphs(), 2);
    TBitmap up = b->GlyphImage(0), disabled = b->GlyphImage(1);
    EXPECT_EQ(up.ScanLine(3)[0], 0u);
    EXPECT_EQ(up.ScanLine(0)[0], 0xFFFF0000u);
    EXPECT_EQ(disabled.ScanLine(0)[1], 0u);
    EXPECT_EQ(disabled.ScanLine(1)[1], 0xFF0000FFu);
    EXPECT_EQ(b->GlyphImage(3).ScanLine(0)[0], 0xFFFF0000u) << "a state it does not hold: the up image";

    auto* w = static_cast<QToolButton*>(WidgetOf(b));
    ASSERT_FALSE(w->icon().isNull());
    EXPECT_EQ(w->iconSize(), QSize(4, 4));
    EXPECT_EQ(w->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QImage normal = w->icon().pixmap(QSize(4, 4), QIcon::Normal).toImage();
    // Blue here proves that the disabled icon is the glyph's second image and not a greyed copy
    // that Qt makes of the first.
    QImage grey = w->icon().pixmap(QSize(4, 4), QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(grey.pixel(1, 1) & 0xFFFFFF, 0x0000FFu);
}

TEST(SpeedButtonGlyph, HeldDownItShowsTheClickedImage) {
    Application->Initialize();
    TForm form(nullptr);
    auto* b = new TSpeedButton(&form);
    b->SetParent(&form);
    // Up red, disabled green, clicked blue; the bottom-left pixel is white.
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    TRasterImage r = FilledRaster(12, 4, 0xFFFFFFFFu);
    // The last row stays white and so supplies the transparent colour; x / 4 picks the image, so
    // column 9 is blue.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x) r.Row(y)[x] = colours[x / 4];
    RasterToBitmap(r, b->Glyph());
    ASSERT_EQ(b->NumGlyphs(), 3);
    auto* w = static_cast<QToolButton*>(WidgetOf(b));
    auto shown = [&] { return w->icon().pixmap(QSize(4, 4), QIcon::Normal).toImage().pixel(1, 1) & 0xFFFFFF; };
    EXPECT_EQ(shown(), 0xFF0000u);
    w->setDown(true);
    // In Qt, setDown changes the state without sending the signal, so the test sends it by hand.
    emit w->pressed();
    EXPECT_EQ(shown(), 0x0000FFu);
    w->setDown(false);
    emit w->released();
    EXPECT_EQ(shown(), 0xFF0000u);
}

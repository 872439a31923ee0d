// The canvas on a bitmap, pixel by pixel: every reference is computed here from the
// drawing rule, not taken from the canvas's own output.
#include "Graphics.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

// Draws on small bitmaps through their canvas and reads the pixels back. Tests typically make a
// Fixture, draw a figure and compare single pixels, the Touched set or the Extent box with the
// expected result; LinePixels and Formula work out the references for thin lines and pen modes. A
// pixel counts as drawn only if it differs from Back, so figures need other colours, and
// Fill(Back) clears the bitmap between figures without resetting pen or brush. Other tests compare
// two drawings that must agree, such as a dashed and a solid outline.
constexpr TColor Back = RGB(0x10, 0x20, 0x30);

// A bitmap filled with Back, drawn on with a red pen and a blue brush unless changed.
struct Fixture {
    TBitmap bmp;
    // Sets only the two colours; style, width and mode stay at their defaults, and tests rely on
    // these being a solid pen one pixel wide and a solid brush.
    explicit Fixture(int w = 64, int h = 64) {
        bmp.SetSize(w, h);
        Fill(Back);
        bmp.Canvas().Pen().SetColor(clRed);
        bmp.Canvas().Brush().SetColor(clBlue);
    }
    TCanvas& C() { return bmp.Canvas(); }
    // Goes through SetPixel, which must ignore the pen mode and the brush:
    // FillRectAndFrameRectUseTheBrush calls this while the pen is still set to XOR.
    void Fill(TColor c) {
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x) bmp.Canvas().SetPixel(x, y, c);
    }
    TColor At(int x, int y) { return bmp.Canvas().Pixel(x, y); }
    // Pixels that differ from Back.
    std::set<std::pair<int, int>> Touched() {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (At(x, y) != Back) s.insert({x, y});
        return s;
    }
    // Bounding box of the touched pixels: left, top, right, bottom (exclusive).
    TRect Extent() {
        // Starts with an inside-out box that the first pixel replaces: (2, 3) alone gives 2, 3, 3,
        // 4. If nothing was drawn the inside-out box is returned, which equals no real extent.
        TRect r{1 << 30, 1 << 30, -1, -1};
        for (auto [x, y] : Touched()) {
            r.Left = std::min(r.Left, x);
            r.Top = std::min(r.Top, y);
            r.Right = std::max(r.Right, x + 1);
            r.Bottom = std::max(r.Bottom, y + 1);
        }
        return r;
    }
};

// ---- bitmap ----

TEST(Bitmap, NewPixelsAreWhiteAndRowZeroIsTheTop) {
    TBitmap b;
    b.SetSize(3, 2);
    EXPECT_EQ(b.ScanLine(0)[0], 0xFFFFFFFFu);
    // Scan line pixels hold alpha in the top byte, then red, green and blue.
    b.ScanLine(0)[1] = 0xFF112233u;
    EXPECT_EQ(b.Canvas().Pixel(1, 0), RGB(0x11, 0x22, 0x33));
    // Reading a pixel outside the bitmap gives clNone, whereas asking for a row outside it raises
    // an exception.
    EXPECT_EQ(b.Canvas().Pixel(3, 0), clNone);
    EXPECT_EQ(b.Canvas().Pixel(-1, 0), clNone);
    EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, SizesPastTheLimitsRaiseOutOfResources) {
    TBitmap b;
    b.SetSize(4, 4);
    // The first two sizes break the limit on one side. The third keeps both sides within it, so
    // the total must be refused; the last would also overflow a 32-bit product.
    for (auto [w, h] : {std::pair{MaxBitmapSide + 1, 1}, {1, MaxBitmapSide + 1}, {MaxBitmapSide, MaxBitmapSide},
                        {0x7FFFFFFF, 0x7FFFFFFF}}) {
        try {
            b.SetSize(w, h);
            FAIL() << w << "x" << h;
        } catch (const EOutOfResources& e) {
            EXPECT_EQ(e.Message(), "Out of system resources");
        }
        EXPECT_EQ(b.Width(), 4);  // unchanged
        EXPECT_EQ(b.Height(), 4);
    }
    // A negative side counts as 0 instead of raising, and one zero side makes the whole bitmap
    // empty.
    b.SetSize(-5, 3);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_TRUE(b.Empty());
    b.Canvas().Rectangle(0, 0, 10, 10);  // drawing on an empty bitmap does nothing
}

TEST(Bitmap, TransparentColourIsTheBottomLeftPixelUnlessSet) {
    TBitmap b;
    b.SetSize(2, 2);
    // Row 1 is the lower of the two rows, so this is the bottom-left pixel.
    b.Canvas().SetPixel(0, 1, clLime);
    EXPECT_EQ(b.TransparentColor(), clLime);
    // From here on the colour set by hand wins over the pixel, and the copy below must take that
    // setting along.
    b.SetTransparentColor(clRed);
    EXPECT_EQ(b.TransparentColor(), clRed);
    TBitmap copy(b);
    EXPECT_EQ(copy.TransparentColor(), clRed);
    EXPECT_EQ(copy.Canvas().Pixel(0, 1), clLime);
    copy.Canvas().SetPixel(0, 1, clBlue);
    EXPECT_EQ(b.Canvas().Pixel(0, 1), clLime);  // a deep copy
}

// ---- rectangles and lines ----

struct RectCase {
    // The corners go to Rectangle, width is the pen's, and extent has exclusive right and bottom
    // edges.
    int x1, y1, x2, y2, width;
    TPenStyle style;
    TRect extent;
};

TEST(Canvas, RectangleExtents) {
    // The outline runs through pixels 10 and 19 of the box. A pen of 3 adds one pixel on both
    // sides, so 9 to 20, an exclusive edge of 21. A pen of 4 reaches two pixels to the left and
    // top but one to the right and bottom, so 8 to 20.
    const RectCase cases[] = {
        {10, 10, 20, 15, 1, psSolid, {10, 10, 20, 15}},
        {20, 15, 10, 10, 1, psSolid, {10, 10, 20, 15}},       // corners in any order
        {10, 10, 20, 15, 1, psClear, {10, 10, 19, 14}},       // one pixel less without a pen
        {10, 10, 20, 20, 3, psSolid, {9, 9, 21, 21}},         // a wide pen centred on the edge
        {10, 10, 20, 20, 4, psSolid, {8, 8, 21, 21}},
        {10, 10, 20, 20, 3, psInsideFrame, {10, 10, 20, 20}}, // kept inside the box
        {10, 10, 20, 20, 0, psSolid, {10, 10, 20, 20}},       // width 0 draws 1 pixel
    };
    for (const RectCase& c : cases) {
        Fixture f;
        f.C().Pen().SetWidth(c.width);
        f.C().Pen().SetStyle(c.style);
        f.C().Rectangle(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(f.Extent(), c.extent) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " w" << c.width;
    }
}

TEST(Canvas, RectangleOutlineAndFill) {
    Fixture f;
    f.C().Rectangle(5, 5, 12, 10);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 5 && x < 12 && y >= 5 && y < 10;
            // The far corner is exclusive: the box (5, 5, 12, 10) has its last column at 11 and
            // its last row at 9.
            bool edge = inside && (x == 5 || x == 11 || y == 5 || y == 9);
            TColor want = !inside ? Back : edge ? clRed : clBlue;
            ASSERT_EQ(f.At(x, y), want) << x << "," << y;
        }
}

TEST(Canvas, FillRectAndFrameRectUseTheBrush) {
    Fixture f;
    f.C().Pen().SetMode(pmXor);  // the mix does not apply to them
    f.C().FillRect(Rect(2, 3, 6, 5));
    EXPECT_EQ(f.Extent(), Rect(2, 3, 6, 5));
    EXPECT_EQ(f.At(2, 3), clBlue);
    f.Fill(Back);
    // The frame is one pixel thick and lies within the rectangle, so (3, 4) stays untouched and
    // (5, 6) is its bottom-right corner.
    f.C().FrameRect(Rect(2, 3, 6, 7));
    EXPECT_EQ(f.Extent(), Rect(2, 3, 6, 7));
    EXPECT_EQ(f.At(3, 4), Back);
    EXPECT_EQ(f.At(5, 6), clBlue);
}

// The pixels of a one-pixel line: the major axis stepped, the minor rounded.
std::set<std::pair<int, int>> LinePixels(int x0, int y0, int x1, int y1) {
    std::set<std::pair<int, int>> s;
    int dx = x1 - x0, dy = y1 - y0, n = std::max(std::abs(dx), std::abs(dy));
    // Stops before n, which leaves out the end pixel; equal end points give an empty set and no
    // division by zero. From (10, 2) to (13, 41) n is 39: step 6 moves x by 0.46, still column 10,
    // and step 7 by 0.54, so the pixel is (11, 9).
    for (int k = 0; k < n; ++k)
        s.insert({x0 + static_cast<int>(std::lround(double(k) * dx / n)), y0 + static_cast<int>(std::lround(double(k) * dy / n))});
    return s;
}

TEST(Canvas, LinesLeaveOutTheirEndPixel) {
    // Odd major lengths: no pixel falls on a tie.
    const int lines[][4] = {{3, 4, 40, 15}, {40, 15, 3, 4}, {10, 2, 13, 41}, {50, 50, 5, 39},
                            {7, 7, 8, 60},  {0, 0, 63, 63}, {20, 5, 20, 30}, {30, 9, 1, 9}};
    // A tie needs 2 * k * minor to be an odd multiple of the major length, which is impossible
    // when that length is odd. The expected pixels therefore don't depend on how halves are
    // rounded.
    for (auto& l : lines) {
        Fixture f;
        f.C().MoveTo(l[0], l[1]);
        f.C().LineTo(l[2], l[3]);
        EXPECT_EQ(f.Touched(), LinePixels(l[0], l[1], l[2], l[3])) << l[0] << "," << l[1] << "-" << l[2] << "," << l[3];
        // The pen stops at the end point although that pixel is not drawn; a following line starts
        // there and draws it once.
        EXPECT_EQ(f.C().PenPos(), Point(l[2], l[3]));
    }
}

TEST(Canvas, LinesFarOutsideAreClippedWithoutOverflow) {
    Fixture f;
    // The line is 4,000,000,000 pixels long, more than a 32-bit int holds, yet all 64 visible
    // pixels of the row must be drawn.
    f.C().MoveTo(-2000000000, 10);
    f.C().LineTo(2000000000, 10);
    std::set<std::pair<int, int>> want;
    for (int x = 0; x < 64; ++x) want.insert({x, 10});
    EXPECT_EQ(f.Touched(), want);
    f.Fill(Back);
    // The calls from here on have no expected pixels; they only have to return.
    f.C().Pen().SetWidth(2000000000);
    f.C().MoveTo(-2000000000, -2000000000);
    f.C().LineTo(2000000000, 2000000000);
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    f.C().Ellipse(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647);
    f.C().Polygon({{-2000000000, 0}, {2000000000, 5}, {3, 2000000000}});
}

TEST(Canvas, DashedPensAtWidthOneSolidWhenWider) {
    // The numbers are pixel counts, drawn and skipped in turn, starting with a drawn run.
    const std::pair<TPenStyle, std::vector<int>> styles[] = {
        {psDash, {18, 6}}, {psDot, {3, 3}}, {psDashDot, {9, 6, 3, 6}}, {psDashDotDot, {9, 3, 3, 3, 3, 3}},
        {psAlternate, {1, 1}}};
    for (auto& [style, runs] : styles) {
        Fixture f(120, 8);
        f.C().Brush().SetStyle(bsClear);  // transparent gaps
        f.C().Pen().SetStyle(style);
        f.C().MoveTo(0, 2);
        // Ends at 101 so that columns 0 to 100 are drawn; the end pixel is left out.
        f.C().LineTo(101, 2);
        int period = 0;
        for (int r : runs) period += r;
        for (int x = 0; x < 101; ++x) {
            // Finds the run that holds x. For psDashDot with runs 9, 6, 3, 6 and x = 17: 17 - 9 =
            // 8, 8 - 6 = 2, which lies in run 2. Even runs are drawn, so the pixel is red.
            int p = x % period, i = 0;
            while (p >= runs[i]) p -= runs[i++];
            bool on = i % 2 == 0;
            ASSERT_EQ(f.At(x, 2), on ? clRed : Back) << style << " x=" << x;
        }
        // In opaque mode (a solid brush) the gaps take the brush colour.
        f.C().Brush().SetColor(clLime);
        // Setting a colour has turned the clear brush solid again. The line goes on row 4 to keep
        // clear of the one on row 2.
        f.C().MoveTo(0, 4);
        f.C().LineTo(101, 4);
        for (int x = 0; x < 101; ++x) ASSERT_NE(f.At(x, 4), Back) << style << " x=" << x;
        // Width 2: solid, like a solid pen of width 2; the alternate style stays one pixel.
        if (style == psAlternate) {
            Fixture wide(120, 8), thin(120, 8);
            wide.C().Pen().SetStyle(style);
            wide.C().Pen().SetWidth(5);
            thin.C().Pen().SetStyle(style);
            for (Fixture* g : {&wide, &thin}) {
                g->C().MoveTo(3, 4);
                g->C().LineTo(100, 4);
            }
            EXPECT_EQ(wide.Touched(), thin.Touched());
            continue;
        }
        Fixture solid(120, 8), dashed(120, 8);
        solid.C().Pen().SetWidth(2);
        dashed.C().Pen().SetWidth(2);
        dashed.C().Pen().SetStyle(style);
        for (Fixture* g : {&solid, &dashed}) {
            g->C().MoveTo(3, 4);
            g->C().LineTo(100, 4);
        }
        EXPECT_EQ(solid.Touched(), dashed.Touched()) << style;
        // The line has 97 steps and is two pixels thick, so at least 194 pixels must be touched.
        EXPECT_GT(solid.Touched().size(), 97u * 2 - 1);
    }
}

TEST(Canvas, DashedCurvesFollowTheOutlineWhateverIsClipped) {
    for (TPenStyle style : {psDot, psAlternate, psDashDot}) {
        // The third bitmap is only 60 wide and takes the same ellipse 40 pixels further left, so
        // part of the outline falls off its left edge.
        Fixture solid(100, 60), dashed(100, 60), shifted(60, 60);
        for (Fixture* f : {&solid, &dashed, &shifted}) f->C().Brush().SetStyle(bsClear);
        dashed.C().Pen().SetStyle(style);
        shifted.C().Pen().SetStyle(style);
        solid.C().Ellipse(10, 5, 80, 50);
        dashed.C().Ellipse(10, 5, 80, 50);
        shifted.C().Ellipse(-30, 5, 40, 50);  // the same ellipse, 40 pixels to the left, cut by the edge
        const auto all = solid.Touched(), some = dashed.Touched();
        for (auto p : some) ASSERT_TRUE(all.count(p)) << "a dash off the outline";
        // Each of these styles draws half of its period, for example 9 + 3 of 24. The bounds of a
        // third and three quarters leave room for where the pattern starts and ends.
        EXPECT_GT(some.size(), all.size() / 3) << style;
        EXPECT_LT(some.size(), all.size() * 3 / 4) << style;
        // Dashes must be counted along the hidden part of the outline too, or the visible ones
        // would shift. Column x here is column x - 40 in the cut bitmap.
        for (int y = 0; y < 60; ++y)
            for (int x = 40; x < 60; ++x) ASSERT_EQ(shifted.At(x - 40, y), dashed.At(x, y)) << style << " " << x << "," << y;
    }
}

// ---- mixes ----

uint32_t Formula(TPenMode m, uint32_t p, uint32_t d) {
    // Bit i of the mode's number is the result for (pen bit, screen bit) = (i >> 1, i & 1),
    // counting R2_BLACK's table 0000 as mode 0.
    uint32_t table = static_cast<uint32_t>(m);
    // Each bit is looked up separately in a four-entry truth table. Number 6, binary 0110, gives 1
    // for the pairs (0, 1) and (1, 0), which is exclusive or. This ties the order of the TPenMode
    // values to the formula: reordering them breaks the test.
    uint32_t r = 0;
    for (int bit = 0; bit < 24; ++bit) {
        int pb = (p >> bit) & 1, db = (d >> bit) & 1;
        r |= ((table >> (pb * 2 + db)) & 1u) << bit;
    }
    return r;
}

TEST(Canvas, EveryMixOnOutlinesAndFillsFollowsTheBitwiseFormula) {
    const TColor pen = RGB(0xF0, 0x3C, 0xA5), brush = RGB(0x0F, 0x99, 0x5A);
    // The two backgrounds are bitwise complements. Pen byte 0xF0 over 0xCC already meets all four
    // bit pairs, so a wrong entry in a mode's table shows.
    const TColor backs[2] = {RGB(0xCC, 0x55, 0x0F), RGB(0x33, 0xAA, 0xF0)};
    auto rgb = [](TColor c) { return ColorToRGB(c); };
    for (int m = pmBlack; m <= pmWhite; ++m) {
        Fixture f(40, 20);
        // Two-colour background: left half and right half.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) f.C().SetPixel(x, y, backs[x >= 20]);
        f.C().Pen().SetColor(pen);
        f.C().Brush().SetColor(brush);
        f.C().Pen().SetMode(static_cast<TPenMode>(m));
        // One rectangle crosses both halves, so a single call is checked against both backgrounds.
        f.C().Rectangle(5, 5, 35, 15);
        for (int side = 0; side < 2; ++side) {
            // Columns 10 and 30 lie in the left and right half. Row 5 is the top outline, row 10
            // the fill and row 2 outside the figure.
            int x = side ? 30 : 10;
            EXPECT_EQ(rgb(f.At(x, 5)), Formula(static_cast<TPenMode>(m), rgb(pen), rgb(backs[side]))) << "outline mode " << m;
            EXPECT_EQ(rgb(f.At(x, 10)), Formula(static_cast<TPenMode>(m), rgb(brush), rgb(backs[side]))) << "fill mode " << m;
            EXPECT_EQ(f.At(x, 2), backs[side]);
        }
    }
}

TEST(Canvas, XorTwiceRestoresTheImage) {
    Fixture f;
    f.C().Pen().SetMode(pmXor);
    f.C().Pen().SetWidth(3);
    // Restoring the image needs only the same pixels in both passes. A pixel mixed twice within
    // one figure would cancel out unnoticed here, so the next test looks for that.
    for (int pass = 0; pass < 2; ++pass) {
        f.C().Ellipse(3, 4, 50, 41);
        f.C().Pie(10, 10, 60, 50, 60, 10, 10, 60);
        f.C().Polygon({{1, 1}, {60, 5}, {30, 60}, {40, 2}});
        // The starting point must be set again in each pass, because LineTo moves the pen.
        f.C().MoveTo(0, 63);
        f.C().LineTo(63, 0);
    }
    EXPECT_TRUE(f.Touched().empty());
}

TEST(Canvas, NoPixelOfAFigureIsMixedTwice) {
    // Over black, one XOR leaves the pen or the brush colour; a second one would leave
    // their XOR (or black again).
    const std::function<void(TCanvas&)> figures[] = {
        [](TCanvas& c) { c.Polygon({{5, 5}, {60, 10}, {10, 60}, {50, 50}, {30, 2}}); },
        [](TCanvas& c) { c.Pie(4, 4, 60, 50, 60, 20, 20, 4); },
        [](TCanvas& c) { c.Chord(4, 4, 60, 50, 60, 20, 20, 4); },
        [](TCanvas& c) { c.RoundRect(4, 4, 60, 50, 20, 14); },
        [](TCanvas& c) { c.Ellipse(4, 4, 60, 50); },
    };
    for (int width : {1, 4})
        for (const auto& draw : figures) {
            Fixture f;
            // Black replaces Back here because XOR over black leaves the plain colour. Touched and
            // Extent say nothing useful on this background.
            f.Fill(clBlack);
            f.C().Pen().SetMode(pmXor);
            f.C().Pen().SetWidth(width);
            // Pen and brush share no set bits, so mixing both into one pixel gives RGB(0xF0, 0x0F,
            // 0), a fourth colour that the comparison below rejects.
            f.C().Pen().SetColor(RGB(0xF0, 0, 0));
            f.C().Brush().SetColor(RGB(0, 0x0F, 0));
            draw(f.C());
            std::set<TColor> seen;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) seen.insert(f.At(x, y));
            EXPECT_EQ(seen, (std::set<TColor>{clBlack, RGB(0xF0, 0, 0), RGB(0, 0x0F, 0)})) << "width " << width;
        }
}

// ---- brushes ----

TEST(Canvas, HatchesAreAnchoredAtTheBitmapOrigin) {
    // The line pixels of each hatch in an 8x8 cell.
    const std::pair<TBrushStyle, std::function<bool(int, int)>> hatches[] = {
        {bsHorizontal, [](int, int y) { return y == 7; }},
        {bsVertical, [](int x, int) { return x == 4; }},
        {bsFDiagonal, [](int x, int y) { return x == y; }},
        {bsBDiagonal, [](int x, int y) { return x + y == 7; }},
        {bsCross, [](int x, int y) { return x == 4 || y == 3; }},
        {bsDiagCross, [](int x, int y) { return x == y || x + y == 7; }},
    };
    for (auto& [style, on] : hatches) {
        for (int shift : {0, 3}) {  // the figure's position does not move the hatch
            // Hatch lines take their place from bitmap coordinates: bsVertical colours columns 12
            // and 20 for either shift. The gaps between the lines leave the old pixels alone.
            Fixture f;
            f.C().Pen().SetStyle(psClear);
            f.C().Brush().SetStyle(style);
            f.C().Rectangle(5 + shift, 6 + shift, 45 + shift, 40 + shift);
            // Starts one pixel inside the figure and ends before its far edges, which lie one
            // pixel further in without a pen.
            for (int y = 7 + shift; y < 38 + shift; ++y)
                for (int x = 6 + shift; x < 43 + shift; ++x)
                    ASSERT_EQ(f.At(x, y), on(x & 7, y & 7) ? clBlue : Back) << style << " " << x << "," << y;
        }
    }
}

TEST(Canvas, PatternBrushTilesItsTopLeftEightPixels) {
    TBitmap pattern;
    pattern.SetSize(10, 10);
    // The colour encodes column and row, so each drawn pixel tells which pattern pixel it came
    // from.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) pattern.Canvas().SetPixel(x, y, RGB(x * 20, y * 20, 7));
    Fixture f;
    f.C().Brush().SetBitmap(&pattern);
    pattern.Canvas().SetPixel(0, 0, clWhite);  // the brush holds a copy
    f.C().FillRect(Rect(3, 3, 30, 30));
    // Pixel (11, 3) must show pattern pixel (3, 3). Tiling all ten columns would put column 8 at x
    // = 8 instead of column 0. As with hatches, the tile starts at the bitmap's origin, not at the
    // rectangle's corner.
    for (int y = 3; y < 30; ++y)
        for (int x = 3; x < 30; ++x) ASSERT_EQ(f.At(x, y), RGB((x & 7) * 20, (y & 7) * 20, 7));
}

// ---- ellipses ----

// Four-fold symmetry about the box centre and the exact extent, for many box sizes.
TEST(Canvas, EllipseExtentsAndSymmetryForManyBoxSizes) {
    for (TPenStyle style : {psSolid, psClear})
        for (int w = 1; w <= 40; ++w)
            for (int h = 1; h <= 40; ++h) {
                Fixture f(48, 48);
                f.C().Pen().SetStyle(style);
                f.C().Ellipse(2, 3, 2 + w, 3 + h);
                // Without a pen the figure is one pixel smaller each way, so a box of width or
                // height 1 draws nothing at all.
                const int ew = style == psClear ? w - 1 : w, eh = style == psClear ? h - 1 : h;
                if (ew <= 0 || eh <= 0) {
                    ASSERT_TRUE(f.Touched().empty());
                    continue;
                }
                ASSERT_EQ(f.Extent(), Rect(2, 3, 2 + ew, 3 + eh)) << w << "x" << h << " style " << style;
                for (int y = 3; y < 3 + eh; ++y)
                    for (int x = 2; x < 2 + ew; ++x) {
                        // Mirrors within the drawn size: for a width of 10 starting at 2, column 2
                        // pairs with 11. Comparing colours checks outline and fill together.
                        const int mx = 2 + ew - 1 - (x - 2), my = 3 + eh - 1 - (y - 3);
                        ASSERT_EQ(f.At(x, y), f.At(mx, y)) << w << "x" << h << " at " << x << "," << y;
                        ASSERT_EQ(f.At(x, y), f.At(x, my)) << w << "x" << h << " at " << x << "," << y;
                    }
            }
}

TEST(Canvas, RoundRectExtentsSymmetryAndCorners) {
    for (int corner : {0, 1, 2, 5, 12, 30, 100})
        for (int w : {3, 10, 31, 40})
            for (int h : {3, 9, 40}) {
                Fixture f(48, 48);
                f.C().RoundRect(2, 3, 2 + w, 3 + h, corner, corner);
                // Corners larger than the box, such as 100 on a box 3 wide, must not change the
                // extent.
                ASSERT_EQ(f.Extent(), Rect(2, 3, 2 + w, 3 + h)) << w << "x" << h << " corner " << corner;
                for (int y = 3; y < 3 + h; ++y)
                    for (int x = 2; x < 2 + w; ++x) {
                        ASSERT_EQ(f.At(x, y), f.At(2 + w - 1 - (x - 2), y));
                        ASSERT_EQ(f.At(x, y), f.At(x, 3 + h - 1 - (y - 3)));
                    }
                // No corner below two pixels; a large one cuts the box's corner pixel off.
                if (corner <= 1) {
                    EXPECT_EQ(f.At(2, 3), clRed);
                }
                // Corner sizes 2 and 5 and the smaller boxes get only the extent and symmetry
                // checks.
                if (corner >= 12 && w >= 31 && h >= 40) {
                    EXPECT_EQ(f.At(2, 3), Back);
                }
            }
}

TEST(Canvas, DashedRectangleFollowsItsFrame) {
    Fixture solid, dashed;
    for (Fixture* f : {&solid, &dashed}) f->C().Brush().SetStyle(bsClear);
    dashed.C().Pen().SetStyle(psAlternate);
    solid.C().Rectangle(5, 5, 25, 15);
    dashed.C().Rectangle(5, 5, 25, 15);
    const auto all = solid.Touched(), some = dashed.Touched();
    for (auto p : some) ASSERT_TRUE(all.count(p));
    // The frame has 2 * (20 + 10) - 4 = 56 pixels, so 28 must be drawn; the pattern has to run on
    // round the corners.
    EXPECT_EQ(some.size(), all.size() / 2);  // every other pixel of the 56 round the frame
}

TEST(Canvas, EllipseOutlineIsClosedAndFillInside) {
    Fixture f;
    f.C().Ellipse(4, 4, 45, 30);
    // Every row and column of the box has outline pixels at both of its ends.
    for (int y = 4; y < 30; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < 64; ++x)
            if (f.At(x, y) != Back) {
                if (first < 0) first = x;
                last = x;
            }
        // On an empty row first stays -1, where the pixel reads as clNone, so the comparison fails
        // as it should.
        ASSERT_EQ(f.At(first, y), clRed);
        ASSERT_EQ(f.At(last, y), clRed);
    }
    EXPECT_EQ(f.At(24, 17), clBlue);
    EXPECT_EQ(f.At(4, 4), Back);  // corners stay
    // The outline is 8-connected: no pixel of the fill touches the background.
    for (int y = 1; y < 63; ++y)
        for (int x = 1; x < 63; ++x)
            if (f.At(x, y) == clBlue) {
                // Looks only at the four direct neighbours. Fill and background may meet
                // diagonally, because outline pixels may themselves join at their corners. The
                // loops stop one short of the edges so that neighbours stay inside the bitmap.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) ASSERT_NE(f.At(x + dx, y + dy), Back);
            }
}

TEST(Canvas, ClearBrushInsideWidePen) {
    Fixture f;
    f.C().Pen().SetWidth(5);
    f.C().Brush().SetStyle(bsClear);
    // The outline is centred on pixels 10 and 49, and a pen of 5 covers two more on both sides: 8
    // to 12 at the top and 47 to 51 at the bottom, hence the extent of 8 to 52.
    f.C().Ellipse(10, 10, 50, 50);
    EXPECT_EQ(f.At(30, 30), Back);
    EXPECT_EQ(f.At(30, 9), clRed);   // the pen reaches half its width outside the box
    EXPECT_EQ(f.At(30, 12), clRed);
    EXPECT_EQ(f.At(30, 13), Back);
    EXPECT_EQ(f.Extent(), Rect(8, 8, 52, 52));
}

// ---- chords, pies, arcs ----

TEST(Canvas, PieRunsCounterClockwise) {
    Fixture f;
    // From the ray to the right (3 o'clock) to the ray upwards (12 o'clock): the top-right quarter.
    f.C().Pie(10, 10, 50, 50, 60, 30, 30, 0);
    // The centre is (30, 30) and the four samples take one quarter each. The points given for the
    // rays lie outside the box, since only their direction counts.
    EXPECT_EQ(f.At(40, 20), clBlue);
    EXPECT_EQ(f.At(20, 20), Back);
    EXPECT_EQ(f.At(20, 40), Back);
    EXPECT_EQ(f.At(40, 40), Back);
    f.Fill(Back);
    // The other way round: three quarters.
    f.C().Pie(10, 10, 50, 50, 30, 0, 60, 30);
    // Swapping the two rays gives exactly the complementary part.
    EXPECT_EQ(f.At(40, 20), Back);
    EXPECT_EQ(f.At(20, 20), clBlue);
    EXPECT_EQ(f.At(20, 40), clBlue);
    EXPECT_EQ(f.At(40, 40), clBlue);
}

TEST(Canvas, ChordCutsAlongTheLineBetweenTheArcsEnds) {
    Fixture f;
    // Arc from the top (12 o'clock) counter-clockwise to the bottom: the left half.
    f.C().Chord(10, 10, 50, 50, 30, 0, 30, 60);
    EXPECT_EQ(f.At(20, 30), clBlue);
    EXPECT_EQ(f.At(40, 30), Back);
    TRect e = f.Extent();
    EXPECT_EQ(e.Left, 10);
    EXPECT_EQ(e.Top, 10);
    EXPECT_EQ(e.Bottom, 50);
    // The cut runs down x = 30. The bound allows columns up to 31, so the exact rounding of the
    // cut is left open.
    EXPECT_LE(e.Right, 32);
    // Arc: the outline only.
    f.Fill(Back);
    f.C().Arc(10, 10, 50, 50, 30, 0, 30, 60);
    EXPECT_EQ(f.At(20, 30), Back);
    // The leftmost pixel of the box lies on the arc; the rightmost one, checked next, belongs to
    // the half that is left out.
    EXPECT_EQ(f.At(10, 30), clRed);
    EXPECT_EQ(f.At(49, 30), Back);
}

// ---- polygons, Bezier curves ----

TEST(Canvas, PolygonsFillAlternate) {
    Fixture f;
    // Without an outline, the samples and the extent below show the fill alone.
    f.C().Pen().SetStyle(psClear);
    // A five-pointed star: its centre is covered twice and stays unfilled.
    std::vector<TPoint> star;
    // Each step turns by 144 degrees, so the points join every second corner of a pentagon. The
    // first one is at the top, (32, 4).
    for (int i = 0; i < 5; ++i) {
        double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back(Point(32 + static_cast<int>(std::lround(28 * std::cos(a))), 32 + static_cast<int>(std::lround(28 * std::sin(a)))));
    }
    f.C().Polygon(star);
    // A rule that filled by winding would colour this pixel, because the outline goes round it
    // twice.
    EXPECT_EQ(f.At(32, 33), Back);
    EXPECT_EQ(f.At(32, 10), clBlue);
    // A square polygon fills left/top included, right/bottom excluded, like FillRect.
    f.Fill(Back);
    f.C().Polygon({{10, 10}, {20, 10}, {20, 16}, {10, 16}});
    EXPECT_EQ(f.Extent(), Rect(10, 10, 20, 16));
    // 10 columns by 6 rows make 60 pixels; one extra row or column would show in the count.
    EXPECT_EQ(f.Touched().size(), 60u);
}

TEST(Canvas, PolygonOutlineIsClosedAndPolylineIsNot) {
    Fixture f;
    f.C().Brush().SetStyle(bsClear);
    f.C().Polygon({{10, 10}, {30, 10}, {30, 20}});
    std::set<std::pair<int, int>> want;
    // The third line closes the figure. Each line leaves out its end pixel, which the next one
    // draws as its start, so the closed outline has no gaps.
    for (auto s : {LinePixels(10, 10, 30, 10), LinePixels(30, 10, 30, 20), LinePixels(30, 20, 10, 10)}) want.insert(s.begin(), s.end());
    EXPECT_EQ(f.Touched(), want);
    f.Fill(Back);
    f.C().Polyline({{10, 10}, {30, 10}, {30, 20}});
    // Without the closing line the last point, (30, 20), stays undrawn.
    want = LinePixels(10, 10, 30, 10);
    auto second = LinePixels(30, 10, 30, 20);
    want.insert(second.begin(), second.end());
    EXPECT_EQ(f.Touched(), want);
    EXPECT_EQ(f.C().PenPos(), Point(0, 0));  // neither uses the pen position
}

TEST(Canvas, PolyBezierTakesThreeNPlusOnePoints) {
    Fixture f;
    // Three and five points are not of the form 3n + 1, so each call draws nothing, not even the
    // complete first curve of the second call.
    f.C().PolyBezier({{5, 5}, {20, 50}, {40, 50}});
    f.C().PolyBezier({{5, 5}, {20, 50}, {40, 50}, {60, 5}, {1, 1}});
    EXPECT_TRUE(f.Touched().empty());
    // With the control points on the end points the curve is a straight line and, like LineTo,
    // leaves out its end pixel.
    f.C().PolyBezier({{5, 5}, {5, 5}, {40, 5}, {40, 5}});  // a straight curve
    EXPECT_EQ(f.Touched(), LinePixels(5, 5, 40, 5));
    f.Fill(Back);
    f.C().PolyBezier({{5, 5}, {20, 50}, {40, 50}, {60, 5}});
    TRect e = f.Extent();
    EXPECT_EQ(e.Left, 5);
    EXPECT_EQ(e.Top, 5);
    // Halfway along, y is (5 + 3 * 50 + 3 * 50 + 5) / 8 = 38.75. The bottom edge is exclusive, so
    // 39 or 40 both fit.
    EXPECT_NEAR(e.Bottom, 39, 1);  // the curve's lowest point: 5 + 0.75 * 45
    EXPECT_EQ(f.C().PenPos(), Point(0, 0));
}

// ---- text ----

TEST(Canvas, TextOutTakesTheTopOfTheCellAndMovesNothing) {
    Fixture f(200, 60);
    f.C().Brush().SetStyle(bsClear);
    f.C().Font().SetColor(clLime);
    f.C().MoveTo(3, 4);
    f.C().TextOut(10, 20, "Hello");
    EXPECT_EQ(f.C().PenPos(), Point(3, 4));
    TRect e = f.Extent();
    // Measured with the font that drew the text, because glyph sizes differ between systems; fixed
    // numbers serve only as loose bounds.
    const int w = f.C().TextWidth("Hello"), h = f.C().TextHeight("Hello");
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 8);
    EXPECT_GE(e.Top, 20);
    EXPECT_LE(e.Top, 24);  // glyph tops start just below the cell's top
    EXPECT_LE(e.Bottom, 20 + h);
    EXPECT_GE(e.Left, 10);
    EXPECT_LE(e.Right, 10 + w);
    // An exact match on all drawn pixels rules out smoothed edges, which would mix in the
    // background.
    for (auto [x, y] : f.Touched()) ASSERT_EQ(f.At(x, y), clLime);
    // Opaque (solid brush): the whole cell takes the brush colour under the text.
    f.Fill(Back);
    // Setting the colour also ends the clear style, so this text is drawn in opaque mode.
    f.C().Brush().SetColor(clYellow);
    f.C().TextOut(10, 20, "Hello");
    EXPECT_EQ(f.Extent(), Rect(10, 20, 10 + w, 20 + h));
    f.C().Font().SetSize(20);
    EXPECT_GT(f.C().TextHeight("Hello"), h);
}

TEST(Canvas, TextOutGivesTheWidthThatTextWidthMeasures) {
    // Also where nothing of the text lands on the bitmap.
    struct Case {
        int x, y;
        const char* text;
        bool opaque;
    };
    const Case cases[] = {
        {10, 20, "Hello", true},  {10, 20, "Hello", false}, {-3, 20, "Hello", false}, {-500, 20, "Hello", true},
        {200, 20, "Hello", true}, {10, 60, "Hello", true},  {10, -500, "Hello", false}, {10, 20, "", true},
    };
    for (const Case& c : cases) {
        Fixture f(200, 60);
        f.C().Brush().SetStyle(c.opaque ? bsSolid : bsClear);
        EXPECT_EQ(f.C().TextOut(c.x, c.y, c.text), f.C().TextWidth(c.text)) << c.x << "," << c.y << " '" << c.text << "'";
    }
    TBitmap none;
    EXPECT_EQ(none.Canvas().TextOut(0, 0, "Hello"), none.Canvas().TextWidth("Hello"));
}

TEST(Canvas, RowsOfEveryLengthAreFilledExactly) {
    // Runs of 0 to 11 pixels at each offset, clipped at both sides of a 13-pixel row.
    for (int left = -2; left < 6; ++left)
        for (int length = 0; length < 12; ++length) {
            Fixture f(13, 3);
            f.C().FillRect(Rect(left, 1, left + length, 2));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 13; ++x) {
                    const bool in = y == 1 && x >= left && x < left + length;
                    ASSERT_EQ(f.At(x, y), in ? clBlue : Back) << "left " << left << " length " << length << " at " << x;
                }
        }
}

TEST(Canvas, TextOnBitmapsThatComeAndGo) {
    // Text is drawn on the current pixels even when a bitmap was freed, resized or loaded.
    for (int i = 0; i < 4; ++i) {
        // Freed at the end of each round, so the next bitmap may get the same address. Text
        // drawing must not hold on to anything that belonged to the old one.
        auto b = std::make_unique<TBitmap>();
        b->SetSize(40 + i, 20);
        b->Canvas().TextOut(1, 1, "Ab");
        // Resizing replaces the pixels after text was drawn on them; the red text below must land
        // on the new ones.
        b->SetSize(30, 30);
        b->Canvas().Brush().SetStyle(bsClear);
        b->Canvas().Font().SetColor(clRed);
        b->Canvas().TextOut(2, 2, "Ab");
        bool red = false;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) red = red || b->Canvas().Pixel(x, y) == clRed;
        EXPECT_TRUE(red);
        // Copying away and assigning back replaces the pixels once more before the last text,
        // which only has to be drawn without failing.
        TBitmap copy(*b);
        *b = copy;
        b->Canvas().TextOut(2, 2, "Ab");
    }
}

// ---- blits ----

TEST(Canvas, DrawStretchAndTransparency) {
    // Four different colours, so a swapped row or column shows at once.
    TBitmap src;
    src.SetSize(2, 2);
    src.Canvas().SetPixel(0, 0, clRed);
    src.Canvas().SetPixel(1, 0, clLime);
    src.Canvas().SetPixel(0, 1, clBlue);  // bottom-left: the transparent colour
    src.Canvas().SetPixel(1, 1, clYellow);
    Fixture f;
    f.C().Draw(5, 6, &src);
    EXPECT_EQ(f.At(5, 6), clRed);
    EXPECT_EQ(f.At(6, 7), clYellow);
    EXPECT_EQ(f.Extent(), Rect(5, 6, 7, 8));
    f.Fill(Back);
    // Columns are doubled and rows tripled: (13, 15) is 3 right and 5 down, so source column 3 / 2
    // = 1 and row 5 / 3 = 1, yellow.
    f.C().StretchDraw(Rect(10, 10, 14, 16), &src);
    EXPECT_EQ(f.Extent(), Rect(10, 10, 14, 16));
    EXPECT_EQ(f.At(11, 12), clRed);
    EXPECT_EQ(f.At(12, 12), clLime);
    EXPECT_EQ(f.At(13, 15), clYellow);
    f.Fill(Back);
    src.SetTransparent(true);
    f.C().Draw(5, 6, &src);
    // This is where the blue bottom-left pixel would land, so the background stays.
    EXPECT_EQ(f.At(5, 7), Back);
    EXPECT_EQ(f.At(6, 7), clYellow);
    // Mirrored by a reversed destination.
    f.Fill(Back);
    src.SetTransparent(false);
    // Left is greater than right, which flips the picture; it still covers columns 10 and 11.
    f.C().StretchDraw(Rect(12, 10, 10, 12), &src);
    EXPECT_EQ(f.At(10, 10), clLime);
    EXPECT_EQ(f.At(11, 10), clRed);
    // CopyRect from the same canvas, overlapping.
    f.Fill(Back);
    f.C().Draw(0, 0, &src);
    // Moves the picture one column to the right over itself. Copying from left to right in place
    // would overwrite the lime column before reading it, leaving red at (2, 0).
    f.C().CopyRect(Rect(1, 0, 3, 2), f.C(), Rect(0, 0, 2, 2));
    EXPECT_EQ(f.At(1, 0), clRed);
    EXPECT_EQ(f.At(2, 0), clLime);
}

TEST(Canvas, AlphaIsBlended) {
    TBitmap src;
    src.SetSize(1, 1);
    src.SetHasAlpha(true);
    // Red is stored at full strength beside its alpha of 0x80, so blending over black must scale
    // it down to 0x80.
    src.ScanLine(0)[0] = 0x80FF0000u;  // half red
    Fixture f;
    f.Fill(clBlack);
    f.C().Draw(0, 0, &src);
    EXPECT_EQ(f.At(0, 0), RGB(0x80, 0, 0));
}

TEST(Canvas, ChangesAreReported) {
    TBitmap b;
    b.SetSize(10, 10);
    int canvasChanges = 0, bitmapChanges = 0;
    // Attached after SetSize, so only drawing is counted: one report for each call, however many
    // pixels it changes, and the bitmap passes on the changes of its canvas.
    b.Canvas().OnChange = [&] { ++canvasChanges; };
    b.OnChange = [&] { ++bitmapChanges; };
    b.Canvas().Rectangle(1, 1, 5, 5);
    b.Canvas().LineTo(3, 3);
    EXPECT_EQ(canvasChanges, 2);
    EXPECT_EQ(bitmapChanges, 2);
}

TEST(PenAndBrush, SettersFollowThePlatformsRules) {
    TPen pen;
    pen.SetWidth(4);
    // A negative width is ignored and the old one stays; it is not turned into 0 or an error.
    pen.SetWidth(-3);
    EXPECT_EQ(pen.Width(), 4);
    TBrush brush;
    brush.SetStyle(bsClear);
    // Choosing a colour makes a clear brush solid. The dash and text tests above rely on this to
    // switch to opaque drawing.
    brush.SetColor(clRed);
    EXPECT_EQ(brush.Style(), bsSolid);
    // The other way round, clearing the style keeps the colour.
    brush.SetStyle(bsClear);
    EXPECT_EQ(brush.Style(), bsClear);
    EXPECT_EQ(brush.Color(), clRed);
}

}  // namespace

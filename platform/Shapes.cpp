/*
 * Draws a geometric figure into a cached bitmap and redraws it only when something it depends on
 * has changed. Changes of shape, pen and brush go through StyleChanged, which marks the cache
 * dirty and invalidates the control. Picture then compares the flag, background colour, origin and
 * size before it fills the background and calls Paint.
 */
#include "Shapes.h"

#include <algorithm>

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 65);
    pen_.OnChange = [this] { StyleChanged(); };
    brush_.OnChange = [this] { StyleChanged(); };
}

TShape::~TShape() {
    pen_.OnChange = nullptr;
    brush_.OnChange = nullptr;
}

void TShape::SetShape(TShapeType shape) {
    if (shape == shape_) return;
    shape_ = shape;
    StyleChanged();
}

void TShape::StyleChanged() {
    dirty_ = true;
    Invalidate();
}

void TShape::SetBounds(int left, int top, int width, int height) {
    TGraphicControl::SetBounds(left, top, width, height);
    // A move without a new size keeps the cached picture.
    if (picture_.Width() != Width() || picture_.Height() != Height()) dirty_ = true;
}

void TShape::Paint(TCanvas& canvas, int dx, int dy) {
    canvas.Pen().Assign(pen_);
    canvas.Brush().Assign(brush_);
    // The figure's box is inset by half the pen, so that a wide pen stays inside.
    const int pw = pen_.Width();
    // In a control 65 wide, a pen of 3 gives x = 1 and w = 63, so the box ends at 64. A pen of 1
    // gives 0 and 65; a pen of 0 would give 66 and is cut to 65 below.
    int x = pw / 2 - dx, y = pw / 2 - dy;
    int w = Width() - pw + 1, h = Height() - pw + 1;
    if (pw == 0) {
        --w;
        --h;
    }
    const int s = std::min(w, h);
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        // Centres the figure along the longer side: a box of 101 x 65 gives s = 65 and moves x by
        // 18.
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    switch (shape_) {
        case stRectangle:
        case stSquare: canvas.Rectangle(x, y, x + w, y + h); break;
        case stRoundRect:
        case stRoundSquare: canvas.RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
        case stEllipse:
        case stCircle: canvas.Ellipse(x, y, x + w, y + h); break;
    }
}

const TBitmap& TShape::Picture() {
    const TColor back = Parent() ? Parent()->Color() : Color();
    // The part of the control to draw: all of it, unless it is too large for a bitmap.
    TRect part = Rect(0, 0, Width(), Height());
    if (Width() > MaxBitmapSide || Height() > MaxBitmapSide || int64_t(Width()) * Height() > MaxBitmapPixels) {
        const int pw = Parent() ? Parent()->ClientWidth() : 0, ph = Parent() ? Parent()->ClientHeight() : 0;
        // With Left = -1000 and a parent 800 wide, the part runs from 1000 to 1800, unless the
        // side limit ends it sooner. Without a parent the part is empty.
        part.Left = std::clamp(-Left(), 0, Width());
        part.Top = std::clamp(-Top(), 0, Height());
        part.Right = std::clamp(pw - Left(), part.Left, std::min(Width(), part.Left + MaxBitmapSide));
        part.Bottom = std::clamp(ph - Top(), part.Top, std::min(Height(), part.Top + MaxBitmapSide));
        // Both sides can be within their limit while the area is not; rows are then cut from the
        // bottom.
        if (int64_t(part.Width()) * part.Height() > MaxBitmapPixels) part.Bottom = part.Top + int(MaxBitmapPixels / std::max(part.Width(), 1));
    }
    const TPoint origin{part.Left, part.Top};
    if (!dirty_ && back == pictureBack_ && origin == origin_ && picture_.Width() == part.Width() &&
        picture_.Height() == part.Height())
        return picture_;
    picture_.SetSize(part.Width(), part.Height());
    if (!picture_.Empty()) {
        TCanvas& c = picture_.Canvas();
        c.Brush().SetBitmap(nullptr);
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(back);
        c.FillRect(Rect(0, 0, part.Width(), part.Height()));
        Paint(c, part.Left, part.Top);
    }
    origin_ = origin;
    pictureBack_ = back;
    dirty_ = false;
    return picture_;
}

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
    if (picture_.Width() != Width() || picture_.Height() != Height()) dirty_ = true;
}

void TShape::Paint(TCanvas& canvas) {
    canvas.Pen().Assign(pen_);
    canvas.Brush().Assign(brush_);
    // The figure's box is inset by half the pen, so that a wide pen stays inside.
    const int pw = pen_.Width();
    int x = pw / 2, y = pw / 2;
    int w = Width() - pw + 1, h = Height() - pw + 1;
    if (pw == 0) {
        --w;
        --h;
    }
    const int s = std::min(w, h);
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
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
    if (!dirty_ && back == pictureBack_ && picture_.Width() == Width() && picture_.Height() == Height())
        return picture_;
    picture_.SetSize(Width(), Height());
    if (!picture_.Empty()) {
        TCanvas& c = picture_.Canvas();
        c.Brush().SetBitmap(nullptr);
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(back);
        c.FillRect(Rect(0, 0, Width(), Height()));
        Paint(c);
    }
    pictureBack_ = back;
    dirty_ = false;
    return picture_;
}

// The geometric figure control: a rectangle, square, rounded rectangle or square,
// ellipse or circle, outlined with a pen and filled with a brush.
#pragma once

#include "Controls.h"
#include "Graphics.h"

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A graphic control: it has no window of its own and lies below its windowed siblings.
// It draws its figure through a TCanvas into a bitmap of its size over its parent's
// colour; the window system only shows that bitmap.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* owner);  // 65 x 65, a rectangle
    ~TShape() override;
    const char* ClassName() const override { return "TShape"; }

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }

    // Draws the figure on a canvas whose origin is the control's top-left corner, or the
    // point (dx, dy) of the control.
    void Paint(TCanvas& canvas, int dx = 0, int dy = 0);
    // The control's picture as shown: Width x Height, the figure over the parent's
    // colour (redrawn when something changed). A control too large for a bitmap keeps
    // only the part inside its parent's client area: PictureOrigin is then where that
    // part starts in the control.
    const TBitmap& Picture();
    TPoint PictureOrigin() const { return origin_; }

    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(TWinControl* parent) override;  // window-system side

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ApplyColor() override;

private:
    void StyleChanged();
    TShapeType shape_ = stRectangle;
    TPen pen_;
    TBrush brush_;
    TBitmap picture_;
    bool dirty_ = true;
    TColor pictureBack_ = clNone;
    TPoint origin_;
};

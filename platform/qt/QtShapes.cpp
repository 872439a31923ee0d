// Qt side of the shape: shows the picture that the control drew through its canvas.
#include "QtCommon.h"

#include "Shapes.h"

#include <QImage>
#include <QPainter>

namespace {

class ShapeWidget : public Linked<QWidget> {
public:
    using Linked::Linked;

protected:
    void paintEvent(QPaintEvent*) override {
        auto* shape = static_cast<TShape*>(control);
        if (!shape) return;
        Guard([&] {
            const TBitmap& b = shape->Picture();
            if (b.Empty()) return;
            // Uses the bitmap's pixels in place, 4 bytes each, so the bitmap has to outlive the
            // drawing. RGB32 ignores the fourth byte: the picture is drawn opaque.
            QImage img(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4,
                       QImage::Format_RGB32);
            QPainter p(this);
            const TPoint at = shape->PictureOrigin();
            p.drawImage(at.X, at.Y, img);
        });
    }
};

// Graphic controls have no window of their own: they lie below every windowed sibling.
void StackBelowWindowedSiblings(TControl* control) {
    QWidget* w = control->Impl() ? control->Impl()->widget : nullptr;
    if (!w || !w->parentWidget()) return;
    // Qt lists child widgets from the bottom of the stack to the top. The first windowed sibling
    // found is therefore the lowest, and going under it means going under all of them.
    for (QObject* o : w->parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(o);
        if (!sibling || sibling == w) continue;
        TControl* c = ControlOfWidget(sibling);
        if (c && dynamic_cast<TWinControl*>(c)) {
            w->stackUnder(sibling);
            return;
        }
    }
}

}  // namespace

TControlImpl* TShape::CreateImpl() { return NewImpl<ShapeWidget>(this); }

// Stacking is done here and in SetParent, because either the widget or its parent may come first;
// without both, the helper does nothing.
void TShape::ApplyAll() {
    TGraphicControl::ApplyAll();
    StackBelowWindowedSiblings(this);
}

void TShape::ApplyColor() { Invalidate(); }

void TShape::SetParent(TWinControl* parent) {
    TGraphicControl::SetParent(parent);
    StackBelowWindowedSiblings(this);
}

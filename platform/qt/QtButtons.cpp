// Qt side of the speed button.
#include "QtCommon.h"

#include "Buttons.h"

#include <QToolButton>

namespace {

class SpeedButtonWidget : public Linked<QToolButton> {
public:
    explicit SpeedButtonWidget(TSpeedButton* b) : Linked<QToolButton>(b) {
        clickEvents = false;
        setFocusPolicy(Qt::NoFocus);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(this, &QToolButton::clicked, this, [this] {
            if (TControl* c = control) Guard([&] { c->Click(); });
        });
    }
};

}  // namespace

TControlImpl* TSpeedButton::CreateImpl() { return NewImpl<SpeedButtonWidget>(this); }

void TSpeedButton::ApplyAll() {
    TGraphicControl::ApplyAll();
    ApplyFlat();
    ApplyGlyph();
}

void TSpeedButton::ApplyFlat() { WidgetAs<SpeedButtonWidget>(this)->setAutoRaise(flat_); }

// The glyph's picture is drawn by the picture work; until then the face shows the caption.
void TSpeedButton::ApplyGlyph() { Invalidate(); }

void TSpeedButton::ApplyText() { WidgetAs<SpeedButtonWidget>(this)->setText(DisplayText(Caption())); }

void TSpeedButton::ApplyColor() {
    QWidget* w = Impl()->widget;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, ToQColor(Color()));
    pal.setColor(QPalette::Window, ToQColor(Color()));
    w->setPalette(pal);
    w->setAutoFillBackground(!transparent_);
}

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

SpeedButtonWidget* SpeedButtonOf(const TSpeedButton* b) {
    return b->Impl() ? static_cast<SpeedButtonWidget*>(b->Impl()->widget) : nullptr;
}

}  // namespace

TControlImpl* TSpeedButton::CreateImpl() {
    EnsureQtApplication();
    auto* impl = new TControlImpl;
    auto* w = new SpeedButtonWidget(this);
    impl->widget = impl->client = w;
    impl->links = {w};
    return impl;
}

void TSpeedButton::ApplyAll() {
    TGraphicControl::ApplyAll();
    SpeedButtonOf(this)->setAutoRaise(flat_);
}

void TSpeedButton::ApplyText() { SpeedButtonOf(this)->setText(DisplayText(Caption())); }

void TSpeedButton::ApplyColor() {
    QWidget* w = Impl()->widget;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, ToQColor(Color()));
    pal.setColor(QPalette::Window, ToQColor(Color()));
    w->setPalette(pal);
    w->setAutoFillBackground(!transparent_);
}

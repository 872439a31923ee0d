// Qt side of the speed button.
#include "QtCommon.h"

#include "Buttons.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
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

namespace {
QPixmap PixmapOf(const TBitmap& b) {
    QImage image(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4, QImage::Format_ARGB32);
    return QPixmap::fromImage(image.copy());
}
}  // namespace

// The glyph left of the caption: the up image, and the disabled one when the glyph has it.
void TSpeedButton::ApplyGlyph() {
    auto* w = WidgetAs<SpeedButtonWidget>(this);
    if (!HasGlyph()) {
        w->setIcon(QIcon());
        return;
    }
    QIcon icon;
    const TBitmap up = GlyphImage(0);
    icon.addPixmap(PixmapOf(up), QIcon::Normal);
    if (NumGlyphs() >= 2) icon.addPixmap(PixmapOf(GlyphImage(1)), QIcon::Disabled);
    w->setIcon(icon);
    w->setIconSize(QSize(up.Width(), up.Height()));
}

void TSpeedButton::ApplyText() { WidgetAs<SpeedButtonWidget>(this)->setText(DisplayText(Caption())); }

void TSpeedButton::ApplyColor() {
    QWidget* w = Impl()->widget;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, ToQColor(Color()));
    pal.setColor(QPalette::Window, ToQColor(Color()));
    w->setPalette(pal);
    w->setAutoFillBackground(!transparent_);
}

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
        // While the mouse holds the button down it shows the glyph's clicked image.
        connect(this, &QToolButton::pressed, this, [this] { if (!downIcon.isNull()) setIcon(downIcon); });
        connect(this, &QToolButton::released, this, [this] { setIcon(upIcon); });
    }
    QIcon upIcon;
    QIcon downIcon;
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

// The glyph left of the caption: the up image, the disabled one and the clicked one when
// the glyph has them (their order in the glyph: up, disabled, clicked, down).
void TSpeedButton::ApplyGlyph() {
    auto* w = WidgetAs<SpeedButtonWidget>(this);
    w->upIcon = QIcon();
    w->downIcon = QIcon();
    if (HasGlyph()) {
        const TBitmap up = GlyphImage(0);
        w->upIcon.addPixmap(PixmapOf(up), QIcon::Normal);
        if (NumGlyphs() >= 2) w->upIcon.addPixmap(PixmapOf(GlyphImage(1)), QIcon::Disabled);
        if (NumGlyphs() >= 3) w->downIcon.addPixmap(PixmapOf(GlyphImage(2)), QIcon::Normal);
        w->setIconSize(QSize(up.Width(), up.Height()));
    }
    w->setIcon(w->upIcon);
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

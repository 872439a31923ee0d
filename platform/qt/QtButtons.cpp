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
// The state's image written once into an image that the pixmap then takes over: its pixels
// are either 0 or opaque, so premultiplied they stay the same.
QPixmap PixmapOf(const TSpeedButton& button, int state) {
    const TBitmap& glyph = const_cast<TSpeedButton&>(button).Glyph();
    QImage image(glyph.Width() / button.NumGlyphs(), glyph.Height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return QPixmap();
    button.WriteGlyphImage(state, reinterpret_cast<uint32_t*>(image.bits()), size_t(image.bytesPerLine() / 4));
    return QPixmap::fromImage(std::move(image));
}
}  // namespace

// The glyph left of the caption: the up image, the disabled one and the clicked one when
// the glyph has them (their order in the glyph: up, disabled, clicked, down).
void TSpeedButton::ApplyGlyph() {
    auto* w = WidgetAs<SpeedButtonWidget>(this);
    w->upIcon = QIcon();
    w->downIcon = QIcon();
    if (HasGlyph()) {
        w->upIcon.addPixmap(PixmapOf(*this, 0), QIcon::Normal);
        if (NumGlyphs() >= 2) w->upIcon.addPixmap(PixmapOf(*this, 1), QIcon::Disabled);
        if (NumGlyphs() >= 3) w->downIcon.addPixmap(PixmapOf(*this, 2), QIcon::Normal);
        w->setIconSize(QSize(glyph_->Width() / NumGlyphs(), glyph_->Height()));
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

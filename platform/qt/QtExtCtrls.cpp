// Qt side of the image control and the panel: widgets that copy what the portable classes
// drew to the screen; the image's widget owns the animation timer.
#include "QtCommon.h"

#include "ExtCtrls.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

class ImageWidget : public Linked<QWidget> {
public:
    explicit ImageWidget(TImage* image) : Linked<QWidget>(image) {
        timer = new QTimer(this);
        // The timer fires once per start, so a further frame needs another start from
        // ApplyAnimation, with the delay that PlayingDelay gives at that moment.
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] {
            if (auto* image = static_cast<TImage*>(control)) Guard([&] { image->NextFrame(); });
        });
    }
    QTimer* timer;
    // Only compared by address in ApplyAnimation, never dereferenced here.
    const TGraphic* playing = nullptr;  // the picture the timer plays

protected:
    void paintEvent(QPaintEvent*) override {
        auto* image = static_cast<TImage*>(control);
        if (!image) return;
        Guard([&] {
            // The picture's own pixels when it is shown as it is, else the drawn view.
            TPoint at;
            const TBitmap* bitmap = image->ShownAsIs(at);
            if (!bitmap) bitmap = &image->View();
            if (bitmap->Empty()) return;
            QImage shown(reinterpret_cast<const uchar*>(bitmap->Bits()), bitmap->Width(), bitmap->Height(),
                         qsizetype(bitmap->Width()) * 4,
                         bitmap->HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            QPainter(this).drawImage(QPoint(at.X, at.Y), shown);
        });
    }
};

class PanelWidget : public Linked<QWidget> {
public:
    using Linked::Linked;

protected:
    void paintEvent(QPaintEvent*) override {
        auto* panel = static_cast<TPanel*>(control);
        if (!panel) return;
        QPainter p(this);
        QRect r = rect();
        p.fillRect(r, ToQColor(panel->Color()));
        // Draws a ring one pixel wide, then shrinks the box, so the next call lands just inside
        // it. The bottom and right lines come second and win the two corners that they share with
        // the first pair.
        auto frame = [&](QRect& box, const QColor& topLeft, const QColor& bottomRight) {
            p.setPen(topLeft);
            p.drawLine(box.topLeft(), box.topRight());
            p.drawLine(box.topLeft(), box.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(box.bottomLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomRight());
            box.adjust(1, 1, -1, -1);
        };
        const QColor light = ToQColor(clBtnHighlight), shadow = ToQColor(clBtnShadow);
        if (panel->BorderStyle() == bsSingle) {
            if (panel->Ctl3D()) {
                frame(r, shadow, light);
                frame(r, ToQColor(cl3DDkShadow), ToQColor(cl3DLight));
            } else {
                frame(r, Qt::black, Qt::black);
            }
        }
        // The outer bevel takes its rings before the inner one, and the caption is centred in what
        // is left. With a single 3D border (2 rings) and both bevels raised at width 1, the text
        // area starts 4 pixels in from each edge.
        for (TBevelCut cut : {panel->BevelOuter(), panel->BevelInner()}) {
            if (cut == bvNone) continue;
            for (int i = 0; i < panel->BevelWidth(); ++i) {
                if (cut == bvRaised)
                    frame(r, light, shadow);
                else if (cut == bvLowered)
                    frame(r, shadow, light);
                else
                    r.adjust(1, 1, -1, -1);
            }
        }
        if (!panel->Caption().empty()) {
            p.setPen(ToQColor(panel->Font().Color()));
            p.setFont(font());
            p.drawText(r, Qt::AlignCenter, DisplayText(panel->Caption()));
        }
    }
};

}  // namespace

// ---- TImage ----

TControlImpl* TImage::CreateImpl() { return NewImpl<ImageWidget>(this); }

// The animation comes last, when the base class has applied the rest.
void TImage::ApplyAll() {
    TGraphicControl::ApplyAll();
    ApplyAnimation();
}

void TImage::ApplyAnimation() {
    ImageWidget* w = WidgetAs<ImageWidget>(this);
    if (!w) return;
    int delay = PlayingDelay();
    if (delay <= 0) {
        // A timer already running for the same picture is left alone: restarting it on every call
        // would push the next frame back each time. A different picture restarts it, so the old
        // picture's delay isn't used for the new one.
        w->timer->stop();
        w->playing = nullptr;
    } else if (!w->timer->isActive() || w->playing != picture_.Graphic()) {
        w->playing = picture_.Graphic();
        w->timer->start(delay);
    }
}

// ---- TPanel ----

TControlImpl* TPanel::CreateImpl() { return NewImpl<PanelWidget>(this); }

void TPanel::ApplyText() { Impl()->widget->update(); }
void TPanel::ApplyColor() { Impl()->widget->update(); }
void TPanel::ApplyFrame() { Impl()->widget->update(); }

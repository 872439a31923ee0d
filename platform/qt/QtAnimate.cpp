// Qt side of the animation control: a widget that paints the frame and owns the timer.
#include "QtCommon.h"

#include "Animate.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

// The timer is a child of the widget and dies with it. Each tick asks the control for its next
// frame, and each paint draws the frame the control holds at that moment.
class AnimateWidget : public Linked<QWidget> {
public:
    explicit AnimateWidget(TAnimate* a) : Linked<QWidget>(a) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] {
            if (auto* a = static_cast<TAnimate*>(control)) Guard([&] { a->NextFrame(); });
        });
    }
    QTimer* timer;

protected:
    void paintEvent(QPaintEvent*) override {
        auto* a = static_cast<TAnimate*>(control);
        if (!a || !a->Open()) return;
        const std::vector<uint32_t>& pixels = a->FramePixels();
        TRect r = a->FrameRect();
        // The image borrows the control's pixels without copying them, so it must not outlive this
        // paint. A row is four bytes per pixel.
        QImage image(reinterpret_cast<const uchar*>(pixels.data()), a->FrameWidth(), a->FrameHeight(),
                     a->FrameWidth() * 4, QImage::Format_ARGB32);
        QPainter painter(this);
        painter.drawImage(QPoint(r.Left, r.Top), image);
    }
};

}  // namespace

TControlImpl* TAnimate::CreateImpl() { return NewImpl<AnimateWidget>(this); }

void TAnimate::ApplyAll() {
    TWinControl::ApplyAll();
    ApplyPlaying();
}

void TAnimate::ApplyPlaying() {
    AnimateWidget* w = WidgetAs<AnimateWidget>(this);
    if (!w) return;
    // Starting a timer that already runs restarts it with the current interval.
    if (active_ && Open())
        w->timer->start(clip_.FrameInterval());
    else
        w->timer->stop();
    // Repaints when stopped too, so that a closed clip's last picture is cleared.
    w->update();
}

void TAnimate::ApplyFrame() {
    if (AnimateWidget* w = WidgetAs<AnimateWidget>(this)) w->update();
}

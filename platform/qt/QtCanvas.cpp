// Qt side of the canvas: wide strokes as coverage masks, and text.
#include "CanvasBackend.h"
#include "QtCommon.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

void BackendStrokeMask(const std::vector<StrokeSegment>& segments, double width, int w, int h,
                       std::vector<uint8_t>& mask, int& stride) {
    stride = (w + 3) & ~3;
    mask.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
    if (w <= 0 || h <= 0) return;
    QImage img(mask.data(), w, h, stride, QImage::Format_Grayscale8);
    QPainterPath path;
    for (const StrokeSegment& s : segments) {
        path.moveTo(s.x0, s.y0);
        path.lineTo(s.x1, s.y1);
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(255, 255, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A path of single points still gets its round dot.
    QPainterPathStroker stroker(pen);
    QPainterPath outline = stroker.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(outline);
}

namespace {

QFont CanvasFont(const TFont& font) {
    QFont f = ToQFont(font);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

}  // namespace

void BackendTextOut(TBitmap& target, int x, int y, const std::string& text, const TFont& font, bool opaque,
                    uint32_t bk) {
    EnsureQtApplication();
    if (target.Empty() || x >= target.Width() || y >= target.Height()) return;
    QFont f = CanvasFont(font);
    QFontMetrics fm(f);
    QString s = ToQString(text);
    const int64_t w = fm.horizontalAdvance(s), h = fm.height();
    if (int64_t(x) + w < 0 || int64_t(y) + h < 0) return;
    QImage img(reinterpret_cast<uchar*>(target.Bits()), target.Width(), target.Height(), target.Width() * 4,
               QImage::Format_RGB32);
    QPainter p(&img);
    p.setFont(f);
    if (opaque) p.fillRect(QRect(x, y, static_cast<int>(w), static_cast<int>(h)), QColor::fromRgba(bk));
    p.setPen(ToQColor(font.Color()));
    p.drawText(QPoint(x, y + fm.ascent()), s);
}

void BackendTextExtent(const TFont& font, const std::string& text, int& width, int& height) {
    EnsureQtApplication();
    QFontMetrics fm(CanvasFont(font));
    width = fm.horizontalAdvance(ToQString(text));
    height = fm.height();
}

// Qt side of the canvas: text.
#include "CanvasBackend.h"
#include "QtCommon.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <optional>

namespace {

// The last font asked for, with its metrics (looking a font up costs more than drawing
// a word); dropped with the application object.
struct CachedFont {
    std::string name;
    int height;
    TFontStyles style;
    QFont font;
    QFontMetrics metrics;
};
CachedFont* cached = nullptr;

// A painter kept open on the last bitmap written to, known by its buffer and size.
struct CachedPainter {
    uchar* bits;
    int width, height;
    QImage image;
    QPainter painter;
    const CachedFont* font = nullptr;
    std::optional<TColor> penColor;  // the text colour set last
    CachedPainter(uchar* b, int w, int h)
        : bits(b), width(w), height(h), image(b, w, h, w * 4, QImage::Format_RGB32), painter(&image) {}
};
CachedPainter* painter = nullptr;

// Runs when the application object is destroyed, as fonts and painters must not outlive it.
// Clearing both pointers lets a later call start afresh.
void DropCachedFont() {
    delete painter;
    painter = nullptr;
    delete cached;
    cached = nullptr;
}

// The returned reference holds until the bitmap's buffer or size changes, its pixels are released
// or the application ends.
QPainter& PainterOn(TBitmap& target, const CachedFont& font) {
    auto* bits = reinterpret_cast<uchar*>(target.Bits());
    if (!painter || painter->bits != bits || painter->width != target.Width() || painter->height != target.Height()) {
        delete painter;
        painter = new CachedPainter(bits, target.Width(), target.Height());
        painter->font = nullptr;
    }
    if (painter->font != &font) {
        painter->painter.setFont(font.font);
        painter->font = &font;
    }
    return painter->painter;
}

const CachedFont& CanvasFont(const TFont& font) {
    if (cached && cached->name == font.Name() && cached->height == font.Height() && cached->style == font.Style())
        return *cached;
    QFont f = ToQFont(font);
    f.setStyleStrategy(QFont::NoAntialias);
    // Registered once for each filling of an empty cache; replacing a cached font does not
    // register it again.
    if (!cached) qAddPostRoutine(DropCachedFont);
    // The new font may be allocated at the old one's address, and PainterOn would then take it for
    // the font already set.
    if (painter) painter->font = nullptr;
    delete cached;
    cached = new CachedFont{font.Name(), font.Height(), font.Style(), f, QFontMetrics(f)};
    return *cached;
}

}  // namespace

int BackendTextOut(TBitmap& target, int x, int y, const std::string& text, const TFont& font, bool opaque,
                   uint32_t bk) {
    EnsureQtApplication();
    const CachedFont& cf = CanvasFont(font);
    const QFontMetrics& fm = cf.metrics;
    const QString s = ToQString(text);
    const int w = fm.horizontalAdvance(s);
    if (target.Empty() || x >= target.Width() || y >= target.Height()) return w;
    const int h = fm.height();
    if (int64_t(y) + h < 0 || int64_t(x) + w < 0) return w;
    QPainter& p = PainterOn(target, cf);
    if (opaque) p.fillRect(QRect(x, y, w, h), QColor::fromRgba(bk));
    if (painter->penColor != font.Color()) {
        p.setPen(ToQColor(font.Color()));
        painter->penColor = font.Color();
    }
    p.drawText(QPoint(x, y + fm.ascent()), s);
    return w;
}

void BackendTextExtent(const TFont& font, const std::string& text, int& width, int& height) {
    EnsureQtApplication();
    const QFontMetrics& fm = CanvasFont(font).metrics;
    width = fm.horizontalAdvance(ToQString(text));
    height = fm.height();
}

// The cached painter writes straight into the bitmap's memory, so it has to be closed before that
// buffer is freed.
void BackendReleasePixels(const uint32_t* bits) {
    if (painter && bits && painter->bits == reinterpret_cast<const uchar*>(bits)) {
        delete painter;
        painter = nullptr;
    }
}

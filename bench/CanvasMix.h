// The canvas benchmarks' drawing list: a pseudo-random mix of canvas commands, made the
// same way by the benchmark (as script text) and by the plain Qt peer (as QPainter calls).
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>

#include <random>
#include <string>
#include <vector>

namespace canvasmix {

// The range of the coordinates, and the size of the workspace that a 640 x 480 window's
// client area gives the canvas.
constexpr int W = 640, H = 480;
constexpr int SurfaceW = 632, SurfaceH = 453;

enum Kind { Ellipse, Rectangle, Rect, Line, LineTo, Text, Pixel, Polygon, PenColor, BrushColor, Kinds };

struct Command {
    Kind kind;
    int a[6];
    std::string text;  // the canvas command
};

// `count` commands, the kinds in turn.
inline std::vector<Command> MakeMix(int count) {
    std::mt19937 rng(14);
    std::uniform_int_distribution<int> px(0, W - 1), py(0, H - 1), size(4, 80), colour(0, 0xFFFFFF);
    std::vector<Command> v(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        Command& c = v[size_t(n)];
        c.kind = static_cast<Kind>(n % Kinds);
        const int x = px(rng), y = py(rng), w = size(rng), h = size(rng);
        c.a[0] = x;
        c.a[1] = y;
        c.a[2] = x + w;
        c.a[3] = y + h;
        c.a[4] = colour(rng);
        const std::string box =
            std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + w) + "," + std::to_string(y + h);
        switch (c.kind) {
            case Ellipse: c.text = "new ellipse (" + box + ");"; break;
            case Rectangle: c.text = "new rectangle (" + box + ");"; break;
            case Rect:
                c.text = "new rect (" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                         std::to_string(h) + ");";
                break;
            case Line: c.text = "new line (" + box + ");"; break;
            case LineTo: c.text = "new lineto (" + std::to_string(x) + "," + std::to_string(y) + ");"; break;
            case Text: c.text = "new text (" + std::to_string(x) + "," + std::to_string(y) + ",'Hello');"; break;
            case Pixel:
                c.text = "new pixel (" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(c.a[4]) + ");";
                break;
            case Polygon: c.text = "new polygon (" + box + ");"; break;
            case PenColor: c.text = "set pen.color=" + std::to_string(c.a[4]) + ";"; break;
            case BrushColor: c.text = "set brush.color.i=" + std::to_string(c.a[4]) + ";"; break;
            case Kinds: break;
        }
    }
    return v;
}

inline QColor ToColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The mix drawn by raw QPainter calls: the same figures, pen and brush changes, and the
// text's advance taken for the pen position as the canvas does.
inline void PaintMix(QImage& image, const std::vector<Command>& mix) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(QColor(255, 255, 255));
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    const QFontMetrics metrics = p.fontMetrics();
    const int ascent = metrics.ascent();
    QPoint at(0, 0);
    for (const Command& c : mix) {
        const int* a = c.a;
        switch (c.kind) {
            case Ellipse: p.drawEllipse(QRect(a[0], a[1], a[2] - a[0] - 1, a[3] - a[1] - 1)); break;
            case Rectangle: p.drawRect(a[0], a[1], a[2] - a[0] - 1, a[3] - a[1] - 1); break;
            case Rect: p.drawRect(a[0], a[1], a[2] - a[0] - 1, a[3] - a[1] - 1); break;
            case Line:
                p.drawLine(a[0], a[1], a[2], a[3]);
                at = QPoint(a[2], a[3]);
                break;
            case LineTo:
                p.drawLine(at, QPoint(a[0], a[1]));
                at = QPoint(a[0], a[1]);
                break;
            case Text:
                p.drawText(a[0], a[1] + ascent, "Hello");
                at = QPoint(a[0] + metrics.horizontalAdvance("Hello"), a[1]);
                break;
            case Pixel:
                if (a[0] < image.width() && a[1] < image.height()) image.setPixel(a[0], a[1], ToColor(a[4]).rgb());
                break;
            case Polygon: {
                // The points that the point-list rule makes of four numbers.
                const QPoint points[] = {{a[0], a[1]}, {a[0], a[1]}, {a[2], a[1]}, {a[2], a[3]}};
                p.drawPolygon(points, 4);
                break;
            }
            case PenColor:
                pen.setColor(ToColor(a[4]));
                p.setPen(pen);
                break;
            case BrushColor: p.setBrush(ToColor(a[4])); break;
            case Kinds: break;
        }
    }
}

}  // namespace canvasmix

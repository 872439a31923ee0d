// Drawing through TCanvas against the same figure drawn by a raw QPainter on the same
// image, and a mix of 100,000 figures through the canvas.
#include "Graphics.h"
#include "SysUtils.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int W = 640, H = 480;

// Two opposite corners. The sides are 4 to 80 pixels, so x2 is above x1 and y2 above y1, but a
// figure may reach past the edge: x1 = 639 with a side of 80 ends at 719.
struct Figure {
    int x1, y1, x2, y2;
};

// The same pseudo-random figures for both sides.
const std::vector<Figure>& Figures() {
    // The fixed seed gives the same list in every run. Its 4096 entries are a power of two, so
    // callers wrap an index with & 4095 instead of a division.
    static const std::vector<Figure> figs = [] {
        std::mt19937 rng(12);
        std::uniform_int_distribution<int> px(0, W - 1), py(0, H - 1), size(4, 80);
        std::vector<Figure> v(4096);
        for (Figure& f : v) {
            f.x1 = px(rng);
            f.y1 = py(rng);
            f.x2 = f.x1 + size(rng);
            f.y2 = f.y1 + size(rng);
        }
        return v;
    }();
    return figs;
}

// QApplication keeps references to argc and argv, so they are static and outlive this call.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "tovak_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // Qt reads the platform name while the application is built, so it is set first; a value
        // the user gave stays.
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        new QApplication(argc, argv);
    }
}

struct Target {
    TBitmap bmp;
    Target() {
        EnsureApp();
        bmp.SetSize(W, H);
        bmp.Canvas().Pen().SetColor(clRed);
        bmp.Canvas().Brush().SetColor(clBlue);
    }
    // This image is a view of the bitmap's own memory with 2560 bytes per row, not a copy, so it
    // must not be used after the bitmap is gone.
    QImage Image() { return QImage(reinterpret_cast<uchar*>(bmp.Bits()), W, H, W * 4, QImage::Format_RGB32); }
};

void SetUpPainter(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    // Red and blue match the clRed pen and clBlue brush that Target gives the canvas.
    QPen pen(QColor(255, 0, 0), 1, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(QColor(0, 0, 255));
}

enum Kind { Line, Rect, Ellipse, Text };

void Canvas(benchmark::State& state, Kind kind) {
    Target t;
    TCanvas& c = t.bmp.Canvas();
    const auto& figs = Figures();
    size_t i = 0;
    for (auto _ : state) {
        const Figure& f = figs[i++ & 4095];
        switch (kind) {
            case Line:
                c.MoveTo(f.x1, f.y1);
                c.LineTo(f.x2, f.y2);
                break;
            case Rect: c.Rectangle(f.x1, f.y1, f.x2, f.y2); break;
            case Ellipse: c.Ellipse(f.x1, f.y1, f.x2, f.y2); break;
            case Text: c.TextOut(f.x1, f.y1, "Hello, world"); break;
        }
    }
    benchmark::DoNotOptimize(t.bmp.Bits());
}

void Painter(benchmark::State& state, Kind kind) {
    // Target is declared first and so destroyed last: the image borrows its pixels and the painter
    // borrows the image.
    Target t;
    QImage img = t.Image();
    QPainter p(&img);
    SetUpPainter(p);
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    // drawText places the baseline, so the ascent is added to make y1 the top of the text.
    const int ascent = p.fontMetrics().ascent();
    const auto& figs = Figures();
    size_t i = 0;
    for (auto _ : state) {
        const Figure& f = figs[i++ & 4095];
        switch (kind) {
            case Line: p.drawLine(f.x1, f.y1, f.x2, f.y2); break;
            // With a one-pixel pen QPainter covers one pixel more than the given width. From x1 =
            // 10 to x2 = 50 the width passed is 39, which covers the pixels 10 to 49.
            case Rect: p.drawRect(f.x1, f.y1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1); break;
            case Ellipse: p.drawEllipse(QRect(f.x1, f.y1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1)); break;
            case Text: p.drawText(f.x1, f.y1 + ascent, "Hello, world"); break;
        }
    }
    benchmark::DoNotOptimize(img.bits());
}

BENCHMARK_CAPTURE(Canvas, Line, Line);
BENCHMARK_CAPTURE(Painter, Line, Line);
BENCHMARK_CAPTURE(Canvas, Rectangle, Rect);
BENCHMARK_CAPTURE(Painter, Rectangle, Rect);
BENCHMARK_CAPTURE(Canvas, Ellipse, Ellipse);
BENCHMARK_CAPTURE(Painter, Ellipse, Ellipse);
BENCHMARK_CAPTURE(Canvas, Text, Text);
BENCHMARK_CAPTURE(Painter, Text, Text);

// 100,000 figures of every kind, with the pen, brush and mix changing as they go.
void CanvasMix100k(benchmark::State& state) {
    Target t;
    TCanvas& c = t.bmp.Canvas();
    const auto& figs = Figures();
    for (auto _ : state) {
        for (int n = 0; n < 100000; ++n) {
            const Figure& f = figs[n & 4095];
            // Three steps in ten change a setting, which then holds for the figures that follow,
            // also into the next iteration. Both switches use n: where n ends in 0, n % 4 is 0 or
            // 2, so the pen width is 1 or 3.
            switch (n % 10) {
                case 0: c.Pen().SetWidth(1 + n % 4); break;
                case 1: c.Brush().SetStyle(static_cast<TBrushStyle>(n % 8)); break;
                case 2: c.Pen().SetMode(static_cast<TPenMode>(n % 16)); break;
                default: break;
            }
            switch (n % 8) {
                case 0:
                    c.MoveTo(f.x1, f.y1);
                    c.LineTo(f.x2, f.y2);
                    break;
                case 1: c.Rectangle(f.x1, f.y1, f.x2, f.y2); break;
                case 2: c.Ellipse(f.x1, f.y1, f.x2, f.y2); break;
                case 3: c.RoundRect(f.x1, f.y1, f.x2, f.y2, 12, 12); break;
                case 4: c.Pie(f.x1, f.y1, f.x2, f.y2, f.x2, f.y1, f.x1, f.y2); break;
                case 5: c.Chord(f.x1, f.y1, f.x2, f.y2, f.x1, f.y1, f.x2, f.y2); break;
                case 6: c.Polygon({{f.x1, f.y1}, {f.x2, f.y1 + 5}, {(f.x1 + f.x2) / 2, f.y2}}); break;
                case 7: c.TextOut(f.x1, f.y1, "Mix"); break;
            }
        }
    }
    benchmark::DoNotOptimize(t.bmp.Bits());
}
BENCHMARK(CanvasMix100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

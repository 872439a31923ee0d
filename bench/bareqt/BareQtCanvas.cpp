// The peer of the canvas script benchmark: a plain Qt program that makes the QPainter
// calls of the benchmark's first N canvas commands on an image of the canvas's workspace
// size, then ends as tovak does, without the teardown. With N = 0 it makes no image, as tovak makes no bitmap for a script
// that draws nothing.
#include "../CanvasMix.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    char* end = nullptr;
    const long n = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (n < 0 || n > 100000000 || end == argv[1] || *end != '\0') {
        std::fprintf(stderr, "usage: bare_qt_canvas N\n");
        return 2;
    }
    if (n == 0) std::_Exit(0);
    QImage image(canvasmix::SurfaceW, canvasmix::SurfaceH, QImage::Format_RGB32);
    image.fill(Qt::white);
    canvasmix::PaintMix(image, canvasmix::MakeMix(static_cast<int>(n)));
    std::fflush(nullptr);
    std::_Exit(image.isNull() ? 1 : 0);
}

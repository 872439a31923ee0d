// Text on the canvas: written and measured by the window system with the canvas's font.
#include "CanvasBackend.h"
#include "CanvasRaster.h"

using namespace raster;

int TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!target_ || target_->Empty() || text.empty()) return TextWidth(text);
    const int width = BackendTextOut(*target_, x, y, text, font_, brush_.Style() == bsSolid, PixelOf(brush_.Color()));
    Changed();
    return width;
}

int TCanvas::TextWidth(const std::string& text) {
    int w = 0, h = 0;
    BackendTextExtent(font_, text, w, h);
    return w;
}

int TCanvas::TextHeight(const std::string& text) {
    int w = 0, h = 0;
    BackendTextExtent(font_, text, w, h);
    return h;
}

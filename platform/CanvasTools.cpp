// TPen, TBrush and the canvas's own state: the pen position, change notices and pixels.
#include "CanvasRaster.h"

#include <cstring>

using namespace raster;

// ---- TPen, TBrush ----

void TPen::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    Changed();
}

void TPen::SetWidth(int w) {
    if (w < 0 || w == width_) return;
    width_ = w;
    Changed();
}

void TPen::SetStyle(TPenStyle s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}

void TPen::SetMode(TPenMode m) {
    if (m == mode_) return;
    mode_ = m;
    Changed();
}

void TPen::Assign(const TPen& other) {
    color_ = other.color_;
    width_ = other.width_;
    style_ = other.style_;
    mode_ = other.mode_;
    Changed();
}

TBrush::TBrush() = default;
TBrush::~TBrush() { delete bitmap_; }

void TBrush::SetColor(TColor c) {
    if (c == color_ && style_ != bsClear) return;
    color_ = c;
    if (style_ == bsClear) style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}

void TBrush::SetBitmap(const TBitmap* bitmap) {
    TBitmap* fresh = nullptr;
    if (bitmap && !bitmap->Empty()) {
        fresh = new TBitmap;
        int w = std::min(bitmap->Width(), 8), h = std::min(bitmap->Height(), 8);
        fresh->SetSize(w, h);
        for (int y = 0; y < h; ++y) std::memcpy(fresh->ScanLine(y), bitmap->ScanLine(y), sizeof(uint32_t) * w);
    }
    delete bitmap_;
    bitmap_ = fresh;
    Changed();
}

void TBrush::Assign(const TBrush& other) {
    color_ = other.color_;
    style_ = other.style_;
    SetBitmap(other.bitmap_);  // calls Changed
}

// ---- TCanvas ----

TCanvas::TCanvas(TBitmap* target) : target_(target) {}
TCanvas::~TCanvas() = default;

void TCanvas::Changed() {
    if (OnChange) OnChange();
    if (target_ && target_->canvas_ == this) target_->Changed();
}

void TCanvas::MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }

TColor TCanvas::Pixel(int x, int y) const {
    if (!target_ || x < 0 || y < 0 || x >= target_->Width() || y >= target_->Height() || !target_->Bits())
        return clNone;
    return ColorOfPixel(target_->Bits()[static_cast<size_t>(y) * target_->Width() + x]);
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    if (!target_ || x < 0 || y < 0 || x >= target_->Width() || y >= target_->Height() || !target_->Bits()) return;
    target_->Bits()[static_cast<size_t>(y) * target_->Width() + x] = PixelOf(c);
    Changed();
}

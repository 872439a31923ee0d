#include "Buttons.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

TSpeedButton::~TSpeedButton() {
    DestroyImpl();
    // The callback captures this, so it is detached before the members go.
    if (glyph_) glyph_->OnChange = nullptr;
}

void TSpeedButton::SetFlat(bool v) {
    if (v == flat_) return;
    flat_ = v;
    if (Impl()) ApplyFlat();
}

TBitmap& TSpeedButton::Glyph() {
    if (!glyph_) {
        glyph_ = std::make_unique<TBitmap>();
        glyph_->OnChange = [this] {
            if (Impl()) ApplyGlyph();
        };
    }
    return *glyph_;
}

bool TSpeedButton::HasGlyph() const { return glyph_ && !glyph_->Empty(); }

void TSpeedButton::SetTransparent(bool v) {
    if (v == transparent_) return;
    transparent_ = v;
    if (Impl()) ApplyColor();
}

int TSpeedButton::NumGlyphs() const {
    if (!HasGlyph()) return 0;
    const int w = glyph_->Width(), h = glyph_->Height();
    // A 64x16 glyph holds 4 images; 80x16 (ratio 5) and 40x16 (not whole) count as 1.
    return (w % h == 0 && w / h >= 2 && w / h <= 4) ? w / h : 1;
}

TBitmap TSpeedButton::GlyphImage(int state) const {
    TBitmap image;
    const int count = NumGlyphs();
    if (count == 0) return image;
    image.SetSize(glyph_->Width() / count, glyph_->Height());
    image.SetHasAlpha(true);
    WriteGlyphImage(state, image.Bits(), static_cast<size_t>(image.Width()));
    return image;
}

void TSpeedButton::WriteGlyphImage(int state, uint32_t* pixels, size_t stride) const {
    const int count = NumGlyphs();
    if (count == 0) return;
    if (state < 0 || state >= count) state = 0;
    const int w = glyph_->Width() / count, h = glyph_->Height();
    const uint32_t key = ColorToRGB(glyph_->TransparentColor());
    const uint32_t keyPixel = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = glyph_->ScanLine(y) + state * w;
        uint32_t* to = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x)
            to[x] = (from[x] & 0xFFFFFFu) == keyPixel ? 0u : (from[x] | 0xFF000000u);
    }
}

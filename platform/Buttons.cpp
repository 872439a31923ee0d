#include "Buttons.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

TSpeedButton::~TSpeedButton() {
    DestroyImpl();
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

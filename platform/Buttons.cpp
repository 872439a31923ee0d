#include "Buttons.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

TSpeedButton::~TSpeedButton() { DestroyImpl(); }

void TSpeedButton::SetFlat(bool v) {
    if (v == flat_) return;
    flat_ = v;
    if (Impl()) ApplyAll();
}

void TSpeedButton::SetTransparent(bool v) {
    if (v == transparent_) return;
    transparent_ = v;
    if (Impl()) ApplyColor();
}

// The speed button: a flat tool button with a caption and an optional bitmap glyph.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <memory>

// A graphic control: it takes no focus and lies below windowed siblings. Transparent
// (the default) shows what lies behind it around its face; Flat draws no frame until the
// mouse is over it.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;
    const char* ClassName() const override { return "TSpeedButton"; }

    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    // The bitmap drawn beside the caption; empty until a picture is loaded into it.
    TBitmap& Glyph();
    // A glyph with a picture in it.
    bool HasGlyph() const;

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ApplyText() override;
    void ApplyColor() override;
    // Window-system side: shows the glyph's picture (called after every change of it).
    void ApplyGlyph();
    void ApplyFlat();

private:
    bool flat_ = false;
    bool transparent_ = true;
    std::unique_ptr<TBitmap> glyph_;
};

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
    // State images side by side in the glyph (up, disabled, down, held down): its width
    // divided by its height when that is a whole 2 to 4, else 1.
    int NumGlyphs() const;
    // The state's image, the glyph's bottom-left colour transparent (alpha 0); the up image
    // for a state that the glyph does not hold.
    TBitmap GlyphImage(int state) const;
    // The same image written into rows of `stride` pixels, Glyph().Width() / NumGlyphs()
    // wide and as high as the glyph.
    void WriteGlyphImage(int state, uint32_t* pixels, size_t stride) const;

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

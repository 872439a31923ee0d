// The image control and the panel.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Pictures.h"

#include <memory>

class TGIFImage;

// A graphic control (no window of its own; it lies below windowed siblings) that shows a
// picture: at its own size in the top-left corner unless Center or Stretch say otherwise.
// What it shows is drawn into a bitmap of the control's size, which the window system only
// copies to the screen. An animated GIF plays on a timer of the control's widget.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);  // 105 x 105, no picture
    ~TImage() override;
    const char* ClassName() const override { return "TImage"; }

    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }
    // The picture's bitmap canvas; an empty picture first gets a bitmap of the control's
    // size. EInvalidOperation "Can only modify an image if it contains a bitmap" when the
    // picture holds another class.
    TCanvas& Canvas();

    // The picture scaled to the control's size, proportions not kept.
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    // The picture centred instead of placed at the top-left corner.
    bool Center() const { return center_; }
    void SetCenter(bool v);
    // The picture's transparent parts left out (bitmaps: the transparent colour; pictures
    // with an alpha channel, GIFs and icons show their transparency anyway).
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    // The control takes the size of its picture.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

    // Where the picture is drawn, in the control's coordinates.
    TRect DestRect() const;

    // ---- for the platform's own classes ----
    // What the control shows: 0xAARRGGBB, alpha 0 where nothing is drawn.
    const TBitmap& View();
    // The picture's own bitmap when it is shown as it is (neither stretched nor with a
    // transparent colour left out), with its top-left corner in `at`; else null, and
    // View() holds what is shown. No copy of the picture is kept for it.
    const TBitmap* ShownAsIs(TPoint& at);
    // The animation timer's step: the next frame; its delay in ms, 0 when nothing plays.
    int NextFrame();
    // The delay of the frame shown when the picture plays, else 0.
    int PlayingDelay() const;
    // Plays an animated GIF onto the picture's bitmap: when a frame's delay is over, the next
    // frame is drawn at (0, 0) on the image's canvas, on the control's timer. The image owns
    // the GIF; the playing stops with the image, or once the picture holds no bitmap.
    void PlayOnCanvas(std::unique_ptr<TGIFImage> gif);

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ApplyColor() override {}

private:
    // The picture's bitmap when it is shown as it is.
    const TBitmap* AsIs() const;
    // Whether a drawn view of the control's size fits the budget beside the picture.
    bool ViewFits() const;
    // Raises the picture class's error for a picture that needs a view that does not fit.
    void CheckViewBudget() const;
    void PictureChanged();
    void Changed();
    // Window-system side: starts the timer for a playing picture, stops it otherwise.
    void ApplyAnimation();

    TPicture picture_;
    std::unique_ptr<TGIFImage> canvasGif_;
    TBitmap view_;
    bool viewValid_ = false;
    bool stretch_ = false;
    bool center_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
    bool inChange_ = false;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A windowed box with a caption in its middle, an optional border and bevels.
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner);  // 185 x 41, raised outer bevel, no border
    ~TPanel() override;
    const char* ClassName() const override { return "TPanel"; }

    TFormBorderStyle BorderStyle() const { return borderStyle_; }  // bsNone or bsSingle
    void SetBorderStyle(TFormBorderStyle v);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut v);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool v);

protected:
    TControlImpl* CreateImpl() override;
    void ApplyText() override;
    void ApplyColor() override;

private:
    void ApplyFrame();
    TFormBorderStyle borderStyle_ = bsNone;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    bool ctl3D_ = true;
};

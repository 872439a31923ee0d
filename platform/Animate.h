// The animation control: plays a silent AVI clip in a window of its own.
#pragma once

#include "Avi.h"
#include "Controls.h"

#include <string>
#include <vector>

// A windowed control (it lies above graphic controls) that shows one frame of its clip;
// while Active, a timer of its own on the main thread moves to the next frame, from the
// last back to the first, until it is stopped or the control goes.
class TAnimate : public TWinControl {
public:
    explicit TAnimate(TComponent* owner);  // 100 x 80, AutoSize, Center and Transparent on
    ~TAnimate() override;
    const char* ClassName() const override { return "TAnimate"; }

    // Opens the clip at once and shows its first frame, stopped. The empty name closes the
    // clip. Without a parent EInvalidOperation "Control '%s' has no parent window"; a file
    // that is no playable clip: "Cannot open AVI" (the clip open before stays).
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& path);
    bool Open() const { return !clip_.Empty(); }

    // True plays from the first frame, repeated without end ("Cannot open AVI" without a
    // clip); false stops at the frame shown.
    bool Active() const { return active_; }
    void SetActive(bool v);

    // The control takes the size of the clip's frames.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    // The frame is centred in the control instead of placed at its top-left corner.
    bool Center() const { return center_; }
    void SetCenter(bool v);
    // Pixels of the clip's background colour (its first frame's top-left pixel) are left out.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

    int FrameCount() const { return clip_.FrameCount(); }
    int FrameWidth() const { return clip_.Width(); }
    int FrameHeight() const { return clip_.Height(); }
    int FrameInterval() const { return clip_.FrameInterval(); }
    int CurrentFrame() const { return clip_.CurrentFrame(); }

    void SetBounds(int left, int top, int width, int height) override;

    // ---- for the platform's own classes ----
    // The timer's step: the next frame, after the last the first.
    void NextFrame();
    // The frame as shown: 0xAARRGGBB, alpha 0 where it is transparent.
    const std::vector<uint32_t>& FramePixels() const { return shown_; }
    // Where the frame lies in the client area.
    TRect FrameRect() const;

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;

private:
    void CheckParent() const;
    void FrameChanged();
    void FitSize();
    // Window-system side: start or stop the timer, repaint the frame.
    void ApplyPlaying();
    void ApplyFrame();

    TAviClip clip_;
    std::string fileName_;
    std::vector<uint32_t> shown_;
    uint32_t background_ = 0;
    bool active_ = false;
    bool autoSize_ = true;
    bool center_ = true;
    bool transparent_ = true;
};

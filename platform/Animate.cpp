/*
 * Shows an AVI clip in a window control. Each change of clip, frame or transparency goes through
 * FrameChanged, which rebuilds shown_ from the clip; the Apply calls pass state on only while
 * Impl() exists.
 */
#include "Animate.h"

#include "SysUtils.h"

TAnimate::TAnimate(TComponent* owner) : TWinControl(owner) {
    width_ = 100;
    height_ = 80;
    SetParentColor(true);
}

TAnimate::~TAnimate() {
    active_ = false;
    if (Impl()) ApplyPlaying();
}

void TAnimate::CheckParent() const {
    if (!Parent()) throw EInvalidOperation(Format("Control '%s' has no parent window", {Name()}));
}

void TAnimate::SetFileName(const std::string& path) {
    if (path.empty()) {
        active_ = false;
        clip_.Clear();
        fileName_.clear();
        FrameChanged();
        if (Impl()) ApplyPlaying();
        return;
    }
    CheckParent();
    // Loaded into a local first, so a failed load leaves the present clip playing.
    TAviClip clip;
    clip.LoadFromFile(path);
    clip_ = std::move(clip);
    fileName_ = path;
    active_ = false;
    const std::vector<uint32_t>& first = clip_.Pixels();
    // The first frame's first pixel becomes the transparent colour.
    background_ = first.empty() ? 0 : first[0];
    FitSize();
    FrameChanged();
    if (Impl()) ApplyPlaying();
}

void TAnimate::SetActive(bool v) {
    if (v) {
        CheckParent();
        // Thrown before active_ changes. Stopping needs neither parent nor clip.
        if (!Open()) throw Exception("Cannot open AVI");
        clip_.SeekFrame(0);
        FrameChanged();
    }
    active_ = v;
    if (Impl()) ApplyPlaying();
}

void TAnimate::NextFrame() {
    if (!Open()) return;
    int next = clip_.CurrentFrame() + 1;
    // Wraps around: with 10 frames, frame 9 is followed by 0.
    clip_.SeekFrame(next >= clip_.FrameCount() ? 0 : next);
    FrameChanged();
}

void TAnimate::SetAutoSize(bool v) {
    autoSize_ = v;
    FitSize();
}

void TAnimate::SetCenter(bool v) {
    center_ = v;
    if (Impl()) ApplyFrame();
}

void TAnimate::SetTransparent(bool v) {
    transparent_ = v;
    FrameChanged();
}

void TAnimate::FitSize() {
    if (autoSize_ && Open()) TWinControl::SetBounds(Left(), Top(), clip_.Width(), clip_.Height());
}

void TAnimate::SetBounds(int left, int top, int width, int height) {
    // With auto-size on, an open clip overrides the requested size but not the position.
    if (autoSize_ && Open()) {
        width = clip_.Width();
        height = clip_.Height();
    }
    TWinControl::SetBounds(left, top, width, height);
}

TRect TAnimate::FrameRect() const {
    int w = clip_.Width(), h = clip_.Height();
    if (!center_) return Rect(0, 0, w, h);
    // A 60 x 40 clip in a 100 x 80 client area starts at (20, 20); a larger clip gets negative
    // offsets.
    int x = (ClientWidth() - w) / 2, y = (ClientHeight() - h) / 2;
    return Bounds(x, y, w, h);
}

void TAnimate::FrameChanged() {
    shown_ = clip_.Pixels();
    // Clears the alpha byte of exact matches: 0xFF102030 becomes 0x00102030. The clip itself stays
    // unchanged, so transparency can be turned off again.
    if (transparent_)
        for (uint32_t& p : shown_)
            if (p == background_) p &= 0x00FFFFFFu;
    if (Impl()) ApplyFrame();
}

// GIF pictures (giflib): every frame with its delay and disposal, played in a loop.
#pragma once

#include "Graphics.h"
#include "Pictures.h"

#include <cstdint>
#include <string>
#include <vector>

enum TGifDisposal { gdNone = 0, gdKeep = 1, gdBackground = 2, gdPrevious = 3 };

struct TGifFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Indices;   // Width x Height palette indexes, rows top down
    std::vector<uint32_t> Palette;  // 0xFFRRGGBB
    int TransparentIndex = -1;
    int Disposal = gdNone;
    int DelayMs = 100;
};

struct TGifAnimation {
    int Width = 0;   // the logical screen
    int Height = 0;
    uint32_t Background = 0xFFFFFFFFu;  // the screen's background colour
    std::vector<TGifFrame> Frames;
};

// Frame delays under 20 ms play at 100 ms, as browsers do.
int GifFrameDelayMs(int hundredths);
// The most frames a file may hold.
constexpr int MaxGifFrames = 4096;

// Reads every frame. Raises EInvalidGraphic "GIF image is not valid" on data it cannot
// read: cut frames, LZW code sizes outside 2..8, frames outside the size limits.
void DecodeGif(const uint8_t* data, size_t size, TGifAnimation& out);
// One frame of the frame's pixels, quantised to 256 colours when it has more; pixels of
// the transparent colour get a transparent index when transparentColor is not clNone.
std::vector<uint8_t> EncodeGif(const TRasterImage& image, TColor transparentColor);

// Shows frame after frame of an animation on the logical screen.
class TGifPlayer {
public:
    void Reset(const TGifAnimation* animation);
    // Shows frame 0, or the frame after the current one (frame 0 after the last).
    void Step();
    int Current() const { return current_; }
    const TRasterImage& Screen() const { return screen_; }
    // Gives the screen away (a still picture needs it no more); Reset makes it again.
    TRasterImage TakeScreen();

private:
    void DrawFrame(const TGifFrame& f);
    const TGifAnimation* animation_ = nullptr;
    int current_ = -1;
    TRasterImage screen_;
    TRasterImage saved_;
};

class TGIFImage : public TBitmapGraphic {
public:
    TGIFImage();
    TGIFImage(const TGIFImage& other);
    TGIFImage& operator=(const TGIFImage& other);
    ~TGIFImage() override;
    const char* ClassName() const override { return "TGIFImage"; }
    // Transparent by default; an opaque GIF shows the background colour in its transparent parts.
    void SetTransparent(bool v) override;
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    int FrameCount() const override { return static_cast<int>(animation_.Frames.size()); }
    int FrameDelay(int index) const { return animation_.Frames.at(static_cast<size_t>(index)).DelayMs; }
    const TGifAnimation& Animation() const { return animation_; }
    // One still frame.
    void Assign(const TBitmap& bitmap) override;

    // Animated GIFs play when Animate is on (the default); the widget that shows the
    // picture calls NextFrame when the current frame's delay is over.
    bool Animate() const { return animate_; }
    void SetAnimate(bool v);
    int CurrentFrame() const { return player_.Current(); }
    // Shows the next frame (after the last the first) and returns its delay in ms.
    int NextFrame();

protected:
    // A taken-over bitmap as one frame, its transparent colour see-through when Transparent.
    std::vector<uint8_t> Encode() const override;

private:
    void Replay(const TGIFImage& other);
    void ShowScreen();
    TGifAnimation animation_;
    TGifPlayer player_;
    bool animate_ = true;
};

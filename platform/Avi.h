// AVI clips: a reader for silent clips of uncompressed (8, 16, 24, 32 bits) or RLE8 frames.
#pragma once

#include "ByteReader.h"

#include <cstdint>
#include <string>
#include <vector>

// A clip read from a RIFF "AVI " file: exactly one stream, a video stream of BI_RGB or
// BI_RLE8 frames. Anything else raises Exception "Cannot open AVI". Frames are decoded
// in their order into one picture of 0xFFRRGGBB pixels, row 0 at the top.
class TAviClip {
public:
    // Limits of what a clip may hold (larger clips cannot be opened).
    static constexpr int64_t MaxFileSize = int64_t(256) << 20;
    static constexpr int MaxFrames = 100000;
    static constexpr int MaxSide = 4096;
    static constexpr int64_t MaxPixels = int64_t(4096) * 4096;

    // Replaces the clip; on failure the clip is left as it was.
    void LoadFromFile(const std::string& path);
    void LoadFromBytes(const uint8_t* data, size_t size);
    void Clear();

    bool Empty() const { return frames_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int FrameCount() const { return static_cast<int>(frames_.size()); }
    // Time a frame is shown, in milliseconds (10 .. 10000).
    int FrameInterval() const { return interval_; }

    // Decodes the frames up to the 0-based index (from the first one when going back);
    // indexes outside the clip are clamped. Never fails: bad frame data stops at its end.
    void SeekFrame(int index);
    int CurrentFrame() const { return current_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }

private:
    struct Frame {
        size_t offset = 0;
        uint32_t size = 0;
        bool rle = false;
    };
    void Reset();
    void DecodeFrame(const Frame& f);
    void DecodeRgb(const ByteReader& frame);
    void DecodeRle(const ByteReader& frame);
    void IndexesToPixels();

    std::vector<uint8_t> data_;
    std::vector<Frame> frames_;
    std::vector<uint32_t> palette_;  // 8-bit clips: 256 entries
    std::vector<uint8_t> indexes_;   // 8-bit clips: the current frame's palette indexes, bottom row first
    std::vector<uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
    bool topDown_ = false;
    int interval_ = 100;
    int current_ = -1;
};

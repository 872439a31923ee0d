#include "Avi.h"

#include "ByteReader.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void CannotOpen() { throw Exception("Cannot open AVI"); }

// Whether the four bytes at pos are the id.
bool Is(const ByteReader& r, uint64_t pos, const char* id) { return std::memcmp(r.At(pos, 4), id, 4) == 0; }

// One RIFF chunk: its id, body and where the next one starts, all inside [begin, end).
struct Chunk {
    const uint8_t* id;
    // Body and next are offsets from the start of the file data, not from the enclosing list.
    size_t body;
    size_t size;
    size_t next;
};

// The chunks of a list body in turn; a chunk that runs past its list cannot be opened.
class ChunkWalk {
public:
    ChunkWalk(const ByteReader& r, size_t begin, size_t end) : r_(r), pos_(begin), end_(end) {}
    bool Next(Chunk& c) {
        if (pos_ >= end_) return false;
        if (end_ - pos_ < 8) CannotOpen();
        uint64_t size = r_.U32(pos_ + 4);
        uint64_t body = pos_ + 8;
        if (size > end_ - body) CannotOpen();
        c.id = r_.At(pos_, 4);
        c.body = static_cast<size_t>(body);
        c.size = static_cast<size_t>(size);
        // The pad byte after an odd size may be missing at the very end.
        pos_ = static_cast<size_t>(std::min<uint64_t>(body + size + (size & 1), end_));
        c.next = pos_;
        return true;
    }
    static bool IsList(const Chunk& c, const ByteReader& r, const char* type) {
        return std::memcmp(c.id, "LIST", 4) == 0 && c.size >= 4 && Is(r, c.body, type);
    }

private:
    const ByteReader& r_;
    size_t pos_;
    size_t end_;
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;

uint32_t Opaque(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which take 4 units or
// 16 bytes.
uint64_t Stride(int width, int bits) { return ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4; }

}  // namespace

void TAviClip::LoadFromFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadFileBytes(path, static_cast<uint64_t>(MaxFileSize));
    } catch (const EInOutError&) {
        CannotOpen();
    }
    LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void TAviClip::LoadFromBytes(const uint8_t* data, size_t size) {
    if (static_cast<uint64_t>(size) > static_cast<uint64_t>(MaxFileSize)) CannotOpen();
    const ByteReader r(data, size, CannotOpen);
    if (size < 12 || !Is(r, 0, "RIFF") || !Is(r, 8, "AVI ")) CannotOpen();
    uint64_t riffSize = r.U32(4);
    if (riffSize < 4 || riffSize > size - 8) CannotOpen();
    size_t riffEnd = static_cast<size_t>(8 + riffSize);

    // Headers: the main header's frame time, then each stream's header and format.
    bool haveHeaders = false, haveMovi = false;
    uint32_t usPerFrame = 0, scale = 0, rate = 0;
    int streams = 0;
    ByteReader bih(nullptr, 0, CannotOpen);
    size_t moviBegin = 0, moviEnd = 0;
    ChunkWalk top(r, 12, riffEnd);
    Chunk c;
    while (top.Next(c)) {
        if (!haveHeaders && ChunkWalk::IsList(c, r, "hdrl")) {
            haveHeaders = true;
            ChunkWalk hdrl(r, c.body + 4, c.body + c.size);
            Chunk h;
            while (hdrl.Next(h)) {
                if (std::memcmp(h.id, "avih", 4) == 0) {
                    if (h.size < 56) CannotOpen();
                    usPerFrame = r.U32(h.body);
                } else if (ChunkWalk::IsList(h, r, "strl")) {
                    ++streams;
                    ChunkWalk strl(r, h.body + 4, h.body + h.size);
                    Chunk s;
                    bool video = false;
                    while (strl.Next(s)) {
                        if (std::memcmp(s.id, "strh", 4) == 0) {
                            if (s.size < 48 || !Is(r, s.body, "vids")) CannotOpen();
                            video = true;
                            scale = r.U32(s.body + 20);
                            rate = r.U32(s.body + 24);
                        } else if (std::memcmp(s.id, "strf", 4) == 0) {
                            bih = r.Sub(s.body, s.size);
                        }
                    }
                    if (!video) CannotOpen();
                }
            }
        } else if (!haveMovi && ChunkWalk::IsList(c, r, "movi")) {
            haveMovi = true;
            moviBegin = c.body + 4;
            moviEnd = c.body + c.size;
        }
    }
    if (!haveHeaders || !haveMovi || streams != 1 || !bih.Data() || bih.Size() < 40) CannotOpen();

    // The video format: a bitmap info header and, for 8 bits, its palette.
    uint32_t headerSize = bih.U32(0);
    int64_t width = bih.S32(4);
    int64_t height = bih.S32(8);
    int bits = bih.U16(14);
    uint32_t compression = bih.U32(16);
    uint32_t colorsUsed = bih.U32(32);
    if (headerSize < 40 || headerSize > bih.Size()) CannotOpen();
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (compression == BI_RGB) {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) CannotOpen();
    } else if (compression == BI_RLE8) {
        if (bits != 8 || topDown) CannotOpen();
    } else {
        CannotOpen();
    }
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide || width * height > MaxPixels)
        CannotOpen();
    std::vector<uint32_t> palette;
    if (bits == 8) {
        palette.assign(256, 0xFF000000u);
        size_t count = colorsUsed == 0 ? 256 : std::min<size_t>(colorsUsed, 256);
        count = std::min<size_t>(count, bih.Left(headerSize) / 4);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* q = bih.At(headerSize + 4 * i, 4);
            palette[i] = Opaque(q[2], q[1], q[0]);
        }
    }

    // Frame chunks of stream 0 ("00db", "00dc"), also inside "rec " lists.
    std::vector<Frame> frames;
    uint64_t frameBytes = Stride(static_cast<int>(width), bits) * static_cast<uint64_t>(height);
    auto addFrame = [&](const Chunk& f) {
        if (f.id[0] != '0' || f.id[1] != '0' || !((f.id[2] == 'd' && (f.id[3] == 'b' || f.id[3] == 'c'))))
            return;
        if (compression == BI_RGB && f.size != 0 && f.size < frameBytes) CannotOpen();
        if (frames.size() >= static_cast<size_t>(MaxFrames)) CannotOpen();
        frames.push_back(Frame{f.body, static_cast<uint32_t>(f.size), compression == BI_RLE8});
    };
    ChunkWalk movi(r, moviBegin, moviEnd);
    while (movi.Next(c)) {
        if (ChunkWalk::IsList(c, r, "rec ")) {
            ChunkWalk rec(r, c.body + 4, c.body + c.size);
            Chunk f;
            while (rec.Next(f)) addFrame(f);
        } else {
            addFrame(c);
        }
    }
    if (frames.empty()) CannotOpen();

    // The stream's rate, else the main header's frame time, else 10 frames a second.
    uint64_t ms = 100;
    if (scale > 0 && rate > 0)
        ms = (static_cast<uint64_t>(scale) * 1000 + rate / 2) / rate;
    else if (usPerFrame > 0)
        ms = (static_cast<uint64_t>(usPerFrame) + 500) / 1000;

    // Everything checked: take the clip over and show its first frame.
    data_.assign(data, data + size);
    frames_ = std::move(frames);
    palette_ = std::move(palette);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    bits_ = bits;
    topDown_ = topDown;
    interval_ = static_cast<int>(std::clamp<uint64_t>(ms, 10, 10000));
    size_t pixels = static_cast<size_t>(width * height);
    pixels_.assign(pixels, 0xFF000000u);
    indexes_.assign(bits == 8 ? pixels : 0, 0);
    current_ = -1;
    SeekFrame(0);
}

void TAviClip::Clear() {
    data_.clear();
    frames_.clear();
    palette_.clear();
    indexes_.clear();
    pixels_.clear();
    width_ = height_ = bits_ = 0;
    current_ = -1;
    interval_ = 100;
}

// All indexes 0 show palette entry 0, so an 8-bit picture gets that colour and other depths black.
void TAviClip::Reset() {
    std::fill(indexes_.begin(), indexes_.end(), 0);
    std::fill(pixels_.begin(), pixels_.end(), bits_ == 8 ? palette_[0] : 0xFF000000u);
    current_ = -1;
}

void TAviClip::SeekFrame(int index) {
    // Without frames the clamp below would have an upper bound of -1, under its lower one.
    if (frames_.empty()) return;
    index = std::clamp(index, 0, FrameCount() - 1);
    if (index == current_) return;
    // From frame 5, index 7 decodes 6 and 7, while index 2 clears the picture and decodes 0, 1 and
    // 2.
    if (index < current_) Reset();
    while (current_ < index) DecodeFrame(frames_[static_cast<size_t>(++current_)]);
}

void TAviClip::DecodeFrame(const Frame& f) {
    if (f.size == 0) return;  // a dropped frame repeats the one before
    // The frame's bytes were checked to lie inside the clip when it was opened.
    const ByteReader frame = ByteReader(data_.data(), data_.size(), CannotOpen).Sub(f.offset, f.size);
    if (f.rle)
        DecodeRle(frame);
    else
        DecodeRgb(frame);
    if (bits_ == 8) IndexesToPixels();
}

void TAviClip::DecodeRgb(const ByteReader& frame) {
    size_t stride = static_cast<size_t>(Stride(width_, bits_));
    size_t w = static_cast<size_t>(width_);
    const uint8_t* p = frame.At(0, stride * static_cast<size_t>(height_));
    for (int row = 0; row < height_; ++row, p += stride) {
        int y = topDown_ ? row : height_ - 1 - row;  // screen row
        if (bits_ == 8) {
            std::memcpy(&indexes_[static_cast<size_t>(height_ - 1 - y) * w], p, w);
            continue;
        }
        uint32_t* out = &pixels_[static_cast<size_t>(y) * w];
        const uint8_t* q = p;
        for (size_t x = 0; x < w; ++x) {
            switch (bits_) {
                case 16: {
                    uint16_t v = static_cast<uint16_t>(q[0] | (q[1] << 8));
                    q += 2;
                    auto five = [](int c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
                    out[x] = Opaque(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
                    break;
                }
                case 24:
                    out[x] = Opaque(q[2], q[1], q[0]);
                    q += 3;
                    break;
                default:
                    out[x] = Opaque(q[2], q[1], q[0]);
                    q += 4;
                    break;
            }
        }
    }
}

// RLE8 onto the indexes of the frame before: runs and literal runs are cut at the end of
// their row, deltas and rows past the picture end the frame.
void TAviClip::DecodeRle(const ByteReader& frame) {
    const int64_t w = width_, h = height_;
    int64_t x = 0, y = 0;  // y counts from the bottom row
    auto put = [&](uint8_t v) {
        if (x < w) indexes_[static_cast<size_t>(y * w + x)] = v;
        ++x;
    };
    uint64_t i = 0;
    while (frame.Has(i, 2) && y < h) {
        uint8_t a = frame.U8(i), b = frame.U8(i + 1);
        i += 2;
        if (a > 0) {
            for (int k = 0; k < a && x < w; ++k) put(b);
        } else if (b == 0) {
            x = 0;
            ++y;
        } else if (b == 1) {
            break;
        } else if (b == 2) {
            if (!frame.Has(i, 2)) break;
            x += frame.U8(i);
            y += frame.U8(i + 1);
            i += 2;
        } else {
            const uint64_t count = std::min<uint64_t>(b, frame.Left(i));
            const uint8_t* run = frame.At(i, count);
            for (uint64_t k = 0; k < count && x < w; ++k) put(run[k]);
            i += b + (b & 1);
        }
    }
}

void TAviClip::IndexesToPixels() {
    size_t w = static_cast<size_t>(width_);
    for (int y = 0; y < height_; ++y) {
        const uint8_t* in = &indexes_[static_cast<size_t>(height_ - 1 - y) * w];
        uint32_t* out = &pixels_[static_cast<size_t>(y) * w];
        for (size_t x = 0; x < w; ++x) out[x] = palette_[in[x]];
    }
}

#include "Gif.h"

#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <gif_lib.h>

namespace {

const char* const InvalidGif = "GIF image is not valid";

[[noreturn]] void Invalid() { throw EInvalidGraphic(InvalidGif); }

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadSource(GifFileType* gif, GifByteType* buf, int len) {
    auto* s = static_cast<Source*>(gif->UserData);
    // At the end of the data fewer bytes than asked are returned, down to 0, which giflib takes as
    // a read error; a negative length counts as 0.
    size_t n = std::min(static_cast<size_t>(len < 0 ? 0 : len), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
}

// Closes the decoder on every exit, including the exceptions thrown by Invalid.
struct DecoderGuard {
    GifFileType* gif;
    ~DecoderGuard() {
        int err = 0;
        if (gif) DGifCloseFile(gif, &err);
    }
};

std::vector<uint32_t> PaletteOf(const ColorMapObject* map) {
    std::vector<uint32_t> palette;
    // A missing colour map gives an empty palette. That is accepted for the global map, but a
    // frame left with no colours at all is refused later.
    if (!map || !map->Colors || map->ColorCount <= 0) return palette;
    int count = std::min(map->ColorCount, 256);
    palette.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const GifColorType& c = map->Colors[i];
        palette.push_back(0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue);
    }
    return palette;
}

// Rows of an interlaced frame arrive in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    // For a height of 10 the passes give rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. A pass
    // whose start lies beyond the height adds nothing.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
    return order;
}

}  // namespace

// Delays of 0 and 1 become 100 ms, so such files do not race through their frames; 2 gives 20 ms.
int GifFrameDelayMs(int hundredths) { return hundredths < 2 ? 100 : hundredths * 10; }

void DecodeGif(const uint8_t* data, size_t size, TGifAnimation& out) {
    if (!data || size < 13) Invalid();
    Source src{data, size, 0};
    int err = 0;
    DecoderGuard g{DGifOpen(&src, ReadSource, &err)};
    GifFileType* gif = g.gif;
    if (!gif) Invalid();

    TGifAnimation anim;
    anim.Width = gif->SWidth;
    anim.Height = gif->SHeight;
    std::vector<uint32_t> global = PaletteOf(gif->SColorMap);
    if (!global.empty() && gif->SBackGroundColor >= 0 &&
        static_cast<size_t>(gif->SBackGroundColor) < global.size())
        anim.Background = global[static_cast<size_t>(gif->SBackGroundColor)];

    // The budget covers the shown screen, the player's screen of an animation, the screen
    // kept for frames restoring what was below them, and every frame's indexes.
    int64_t indexBytes = 0;
    bool restores = false;
    auto screensFit = [&](int64_t w, int64_t h, size_t frames) {
        const int screens = 1 + (frames > 1 ? 1 : 0) + (restores ? 1 : 0);
        return PictureSizeFits(w, h, 4 * screens, indexBytes);
    };
    if (anim.Width > 0 && anim.Height > 0 && !screensFit(anim.Width, anim.Height, 1)) Invalid();
    int transparent = -1, disposal = gdNone, delay = 0;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            // A file that simply stops after a whole frame lacks only its trailer.
            if (src.pos >= src.size && !anim.Frames.empty()) break;
            Invalid();
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) Invalid();
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                disposal = (ext[1] >> 2) & 7;
                delay = ext[2] | (ext[3] << 8);
                transparent = (ext[1] & 1) ? ext[4] : -1;
            }
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) Invalid();
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) Invalid();
        if (DGifGetImageDesc(gif) == GIF_ERROR) Invalid();
        // The last byte read is the frame's LZW minimum code size.
        uint8_t codeSize = src.pos > 0 ? data[src.pos - 1] : 0;
        if (codeSize < 2 || codeSize > 8) Invalid();
        const GifImageDesc& d = gif->Image;
        if (d.Width <= 0 || d.Height <= 0 || d.Width > MaxBitmapSide || d.Height > MaxBitmapSide ||
            d.Left < 0 || d.Top < 0 || d.Left > MaxBitmapSide || d.Top > MaxBitmapSide)
            Invalid();
        indexBytes += int64_t(d.Width) * d.Height;
        restores = restores || disposal == gdPrevious;
        if (indexBytes > MaxPictureBytes || anim.Frames.size() >= static_cast<size_t>(MaxGifFrames)) Invalid();
        if (anim.Width > 0 && anim.Height > 0 && !screensFit(anim.Width, anim.Height, anim.Frames.size() + 1))
            Invalid();

        TGifFrame f;
        f.Left = d.Left;
        f.Top = d.Top;
        f.Width = d.Width;
        f.Height = d.Height;
        f.Palette = d.ColorMap ? PaletteOf(d.ColorMap) : global;
        if (f.Palette.empty()) Invalid();
        f.TransparentIndex = transparent;
        f.Disposal = disposal;
        f.DelayMs = GifFrameDelayMs(delay);
        f.Indices.resize(static_cast<size_t>(d.Width) * static_cast<size_t>(d.Height));
        for (int y : RowOrder(d.Height, d.Interlace))
            if (DGifGetLine(gif, f.Indices.data() + static_cast<size_t>(y) * static_cast<size_t>(d.Width),
                            d.Width) == GIF_ERROR)
                Invalid();
        anim.Frames.push_back(std::move(f));
        transparent = -1;
        disposal = gdNone;
        delay = 0;
        // giflib keeps a record of every frame read; nothing here needs it.
        GifFreeSavedImages(gif);
        gif->SavedImages = nullptr;
        gif->ImageCount = 0;
    }
    if (anim.Frames.empty()) Invalid();
    // A screen of no size takes the extent of its frames.
    if (anim.Width <= 0 || anim.Height <= 0) {
        anim.Width = anim.Height = 0;
        for (const TGifFrame& f : anim.Frames) {
            anim.Width = std::max(anim.Width, f.Left + f.Width);
            anim.Height = std::max(anim.Height, f.Top + f.Height);
        }
    }
    if (!screensFit(anim.Width, anim.Height, anim.Frames.size())) Invalid();
    out = std::move(anim);
}

// ---- playing ----

void TGifPlayer::Reset(const TGifAnimation* animation) {
    animation_ = animation;
    current_ = -1;
    screen_ = TRasterImage();
    saved_ = TRasterImage();
    if (animation_ && !animation_->Frames.empty()) Step();
}

TRasterImage TGifPlayer::TakeScreen() {
    TRasterImage screen = std::move(screen_);
    screen_ = TRasterImage();
    return screen;
}

// Only the part inside the screen is drawn: a frame 5 wide at Left 8 on a screen 10 wide fills
// columns 8 and 9. Transparent pixels keep what earlier frames left, and an index beyond the
// palette becomes opaque black.
void TGifPlayer::DrawFrame(const TGifFrame& f) {
    int x0 = std::max(0, f.Left), y0 = std::max(0, f.Top);
    int x1 = std::min(screen_.Width, f.Left + f.Width), y1 = std::min(screen_.Height, f.Top + f.Height);
    const size_t colours = f.Palette.size();
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = f.Indices.data() + static_cast<size_t>(y - f.Top) * static_cast<size_t>(f.Width);
        uint32_t* dst = screen_.Row(y);
        for (int x = x0; x < x1; ++x) {
            int i = src[x - f.Left];
            if (i == f.TransparentIndex) continue;
            dst[x] = static_cast<size_t>(i) < colours ? f.Palette[static_cast<size_t>(i)] : 0xFF000000u;
        }
    }
}

void TGifPlayer::Step() {
    if (!animation_ || animation_->Frames.empty()) return;
    const auto& frames = animation_->Frames;
    int next = current_ + 1;
    // The first step and each return to the first frame start from an empty, fully transparent
    // screen, so the last frame's disposal needs no handling.
    if (current_ < 0 || next >= static_cast<int>(frames.size())) {
        next = 0;
        screen_.Width = animation_->Width;
        screen_.Height = animation_->Height;
        screen_.HasAlpha = true;
        screen_.Pixels.assign(static_cast<size_t>(screen_.Width) * static_cast<size_t>(screen_.Height), 0);
    } else {
        // A frame's disposal is carried out only when the next one is due, so it stays visible for
        // its whole delay. gdBackground clears its rectangle to transparent, not to the background
        // colour.
        const TGifFrame& prev = frames[static_cast<size_t>(current_)];
        if (prev.Disposal == gdBackground) {
            int x0 = std::max(0, prev.Left), x1 = std::min(screen_.Width, prev.Left + prev.Width);
            for (int y = std::max(0, prev.Top); y < std::min(screen_.Height, prev.Top + prev.Height); ++y)
                if (x1 > x0) std::fill(screen_.Row(y) + x0, screen_.Row(y) + x1, 0u);
        } else if (prev.Disposal == gdPrevious && !saved_.Pixels.empty()) {
            screen_.Pixels = saved_.Pixels;
        }
    }
    const TGifFrame& f = frames[static_cast<size_t>(next)];
    // Copied after the previous frame's disposal and before this frame is drawn, so the next step
    // can return to exactly this state.
    if (f.Disposal == gdPrevious) saved_ = screen_;
    DrawFrame(f);
    current_ = next;
}

// ---- writing ----

namespace {

struct Sink {
    std::vector<uint8_t> bytes;
};

int WriteSink(GifFileType* gif, const GifByteType* buf, int len) {
    auto* s = static_cast<Sink*>(gif->UserData);
    s->bytes.insert(s->bytes.end(), buf, buf + len);
    return len;
}

struct MapGuard {
    ColorMapObject* map = nullptr;
    ~MapGuard() { GifFreeMapObject(map); }
};

}  // namespace

// Writes one frame, with the picture's own colours if there are at most 256 and with a quantized
// palette otherwise. Alpha is ignored; transparency comes only from pixels equal to
// transparentColor, and clNone means none.
std::vector<uint8_t> EncodeGif(const TRasterImage& image, TColor transparentColor) {
    const int w = image.Width, h = image.Height;
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) Invalid();
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    bool withTransparent = transparentColor != clNone;
    uint32_t tc = 0;
    if (withTransparent) {
        uint32_t bgr = ColorToRGB(transparentColor);
        // TColor has red in its low byte and the pixels have it in bits 16 to 23, so red and blue
        // change places: 0x0000FF becomes 0xFF0000.
        tc = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    }
    std::vector<GifByteType> indices(n);
    std::vector<GifColorType> colours;
    int transparentIndex = -1;

    // Exact palette when the picture has at most 256 colours.
    std::unordered_map<uint32_t, int> seen;
    bool exact = true;
    for (size_t i = 0; i < n && exact; ++i) {
        uint32_t c = image.Pixels[i] & 0xFFFFFFu;
        auto it = seen.find(c);
        if (it == seen.end()) {
            if (seen.size() == 256) {
                exact = false;
                break;
            }
            // The count before the insertion is the new colour's index, which matches its place in
            // colours.
            it = seen.emplace(c, static_cast<int>(seen.size())).first;
            colours.push_back(GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)});
        }
        indices[i] = static_cast<GifByteType>(it->second);
    }
    if (exact) {
        if (withTransparent) {
            // When no pixel has the transparent colour, the index stays -1 and no graphic control
            // extension is written.
            auto it = seen.find(tc);
            if (it != seen.end()) transparentIndex = it->second;
        }
    } else {
        std::vector<GifByteType> r(n), g(n), b(n);
        for (size_t i = 0; i < n; ++i) {
            uint32_t p = image.Pixels[i];
            r[i] = GifByteType(p >> 16);
            g[i] = GifByteType(p >> 8);
            b[i] = GifByteType(p);
        }
        // One entry is held back for the transparent colour. Its pixels are moved to index 255
        // after quantizing, which could otherwise have merged them with similar colours.
        int size = withTransparent ? 255 : 256;
        colours.assign(256, GifColorType{0, 0, 0});
        if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(),
                              b.data(), indices.data(), colours.data()) == GIF_ERROR)
            Invalid();
        colours.resize(256);
        if (withTransparent) {
            transparentIndex = 255;
            colours[255] = GifColorType{GifByteType(tc >> 16), GifByteType(tc >> 8), GifByteType(tc)};
            for (size_t i = 0; i < n; ++i)
                if ((image.Pixels[i] & 0xFFFFFFu) == tc) indices[i] = 255;
        }
    }
    // giflib takes palettes of 2, 4, ... 256 entries.
    int mapSize = 2;
    while (mapSize < static_cast<int>(colours.size())) mapSize *= 2;
    // Five colours give a map of 8 entries, the added ones black, and 3 bits below.
    colours.resize(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});
    int bits = 1;
    while ((1 << bits) < mapSize) ++bits;

    MapGuard map{GifMakeMapObject(mapSize, colours.data())};
    if (!map.map) Invalid();
    Sink sink;
    int err = 0;
    GifFileType* gif = EGifOpen(&sink, WriteSink, &err);
    if (!gif) Invalid();
    bool ok = true;
    EGifSetGifVersion(gif, true);
    ok = EGifPutScreenDesc(gif, w, h, bits, 0, map.map) != GIF_ERROR;
    if (ok && transparentIndex >= 0) {
        // Bit 0 switches transparency on; disposal and delay are 0. The extension has to come
        // before the image descriptor it applies to.
        GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(transparentIndex)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
    }
    if (ok) ok = EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(w), w) != GIF_ERROR;
    // Closed even after a failure, to free the handle; closing also writes the trailer, so its own
    // failure counts as well.
    if (EGifCloseFile(gif, &err) == GIF_ERROR) ok = false;
    if (!ok) Invalid();
    return std::move(sink.bytes);
}

// ---- TGIFImage ----

TGIFImage::TGIFImage() { transparent_ = true; }

// The player is not copied, since the other's points to the other's animation; Replay sets this
// one to the member copied here. The copy starts without a change handler.
TGIFImage::TGIFImage(const TGIFImage& other)
    : TBitmapGraphic(other), animation_(other.animation_), animate_(other.animate_) {
    OnChange = nullptr;
    Replay(other);
}

// A loaded animation starts again at its first frame; a taken-over bitmap stays as it is.
void TGIFImage::Replay(const TGIFImage& other) {
    player_.Reset(other.player_.Current() >= 0 ? &animation_ : nullptr);
    ShowScreen();
}

TGIFImage& TGIFImage::operator=(const TGIFImage& other) {
    if (this == &other) return *this;
    animation_ = other.animation_;
    source_ = other.source_;
    bitmap_ = other.bitmap_;
    animate_ = other.animate_;
    transparent_ = other.transparent_;
    Replay(other);
    Changed();
    return *this;
}

TGIFImage::~TGIFImage() = default;

void TGIFImage::ShowScreen() {
    if (player_.Current() < 0) return;  // a taken-over bitmap stays as it is
    // A still picture gave its screen to the bitmap: drawn again when it is shown anew.
    if (player_.Screen().Pixels.empty()) player_.Reset(&animation_);
    const int w = player_.Screen().Width, h = player_.Screen().Height;
    if (w <= 0 || h <= 0) return;
    if (animation_.Frames.size() == 1)
        RasterToBitmap(player_.TakeScreen(), bitmap_);
    else
        RasterToBitmap(player_.Screen(), bitmap_);
    if (!transparent_) {
        // Transparent parts take the background colour.
        for (int y = 0; y < h; ++y) {
            uint32_t* row = bitmap_.ScanLine(y);
            for (int x = 0; x < w; ++x)
                if ((row[x] >> 24) == 0) row[x] = animation_.Background;
        }
        bitmap_.SetHasAlpha(false);
    }
}

// With transparency off the bitmap's clear pixels have been painted over, so it is rebuilt from
// the player's screen, which still has them.
void TGIFImage::SetTransparent(bool v) {
    if (v == transparent_) return;
    TBitmapGraphic::SetTransparent(v);
    ShowScreen();
}

void TGIFImage::LoadFromBytes(const uint8_t* data, size_t size) {
    TGifAnimation anim;
    DecodeGif(data, size, anim);
    animation_ = std::move(anim);
    player_.Reset(&animation_);
    KeepSource(data, size);
    ShowScreen();
    Changed();
}

std::vector<uint8_t> TGIFImage::Encode() const {
    return EncodeGif(Raster(), transparent_ ? bitmap_.TransparentColor() : clNone);
}

// The player gets no animation, so current_ is -1 and its screen empty. ShowScreen and NextFrame
// then return early and leave the assigned bitmap alone, and the single frame set below is never
// drawn from.
void TGIFImage::Assign(const TBitmap& bitmap) {
    animation_ = TGifAnimation();
    player_.Reset(nullptr);
    TBitmapGraphic::Assign(bitmap);
    bitmap_.SetHasAlpha(false);
    if (!Empty()) {
        animation_.Width = Width();
        animation_.Height = Height();
        animation_.Frames.resize(1);  // shown through the bitmap itself
    }
}

void TGIFImage::SetAnimate(bool v) {
    if (v == animate_) return;
    animate_ = v;
    Changed();
}

// Returns 0 for a single frame or a taken-over bitmap. The bitmap is refreshed before Changed, so
// whoever is notified finds the new frame; animate_ is not looked at here.
int TGIFImage::NextFrame() {
    if (animation_.Frames.size() < 2 || player_.Current() < 0) return 0;
    player_.Step();
    ShowScreen();
    Changed();
    return FrameDelay(player_.Current());
}

// Pictures and bitmaps put onto the canvas: drawn graphics, stretched copies (nearest
// pixel, mirrored by a reversed rectangle), transparent colours and alpha.
#include "CanvasRaster.h"

using namespace raster;

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, dest);
}

namespace {

// Nearest-pixel stretch of src (a rectangle of `from`) into dest; a reversed dest mirrors.
void Blit(TBitmap& to, const TRect& dest, const TBitmap& from, const TRect& srcRect, bool transparent, bool blend) {
    Surface s(&to);
    if (s.Empty() || from.Empty()) return;
    const i64 dl = Clamp(dest.Left), dt = Clamp(dest.Top), dr = Clamp(dest.Right), db = Clamp(dest.Bottom);
    const i64 dw = dr - dl, dh = db - dt;
    const i64 sl = srcRect.Left, st = srcRect.Top, sw = i64(srcRect.Right) - sl, sh = i64(srcRect.Bottom) - st;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    const i64 x0 = std::max<i64>(std::min(dl, dr), 0), x1 = std::min<i64>(std::max(dl, dr), s.W());
    const i64 y0 = std::max<i64>(std::min(dt, db), 0), y1 = std::min<i64>(std::max(dt, db), s.H());
    if (x0 >= x1 || y0 >= y1) return;
    // Source column of each destination column: the centre of the pixel, scaled.
    auto map = [](i64 d, i64 dStart, i64 dLen, i64 sStart, i64 sLen) -> i64 {
        const i64 ad = dLen < 0 ? -dLen : dLen;
        i64 off = dLen < 0 ? dStart - 1 - d : d - dStart;  // distance from the start edge
        const i64 as = sLen < 0 ? -sLen : sLen;
        i64 k = static_cast<i64>((i128(2 * off + 1) * as) / (2 * ad));
        return sLen < 0 ? sStart - 1 - k : sStart + k;
    };
    std::vector<i64> cols(static_cast<size_t>(x1 - x0));
    for (i64 x = x0; x < x1; ++x) cols[x - x0] = map(x, dw < 0 ? dl : dl, dw, sl, sw);
    const uint32_t key = PixelOf(from.TransparentColor()) & 0xFFFFFF;
    const bool alpha = blend && from.HasAlpha();
    uint32_t* px = to.Bits();
    for (i64 y = y0; y < y1; ++y) {
        const i64 sy = map(y, dt, dh, st, sh);
        if (sy < 0 || sy >= from.Height()) continue;
        const uint32_t* in = from.ScanLine(static_cast<int>(sy));
        uint32_t* out = px + y * s.W();
        for (i64 x = x0; x < x1; ++x) {
            const i64 sx = cols[x - x0];
            if (sx < 0 || sx >= from.Width()) continue;
            const uint32_t p = in[sx];
            if (transparent && (p & 0xFFFFFF) == key) continue;
            if (!alpha) {
                out[x] = blend ? (p | 0xFF000000u) : p;
                continue;
            }
            const uint32_t a = p >> 24;
            if (a == 0) continue;
            if (a == 255) {
                out[x] = p;
                continue;
            }
            const uint32_t d = out[x];
            auto ch = [&](int sh) {
                return (((p >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a) + 127) / 255;
            };
            out[x] = 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
    }
}

}  // namespace

void TCanvas::DrawBitmap(const TRect& dest, const TBitmap& bitmap, const TRect& sourceRect, bool transparent) {
    if (!target_) return;
    if (&bitmap == target_) {
        const TBitmap copy(bitmap);
        Blit(*target_, dest, copy, sourceRect, transparent, true);
    } else {
        Blit(*target_, dest, bitmap, sourceRect, transparent, true);
    }
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    if (!target_ || !source.target_) return;
    if (source.target_ == target_) {
        const TBitmap copy(*target_);
        Blit(*target_, dest, copy, sourceRect, false, false);
    } else {
        Blit(*target_, dest, *source.target_, sourceRect, false, false);
    }
    Changed();
}

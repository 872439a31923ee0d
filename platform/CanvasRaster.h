// What the canvas's drawing files share: pixels and the mix, inks, row intervals, the
// clipped surface, the line walk and pen dashes. TPen, TBrush and TCanvas draw with the
// desktop's rules on a TBitmap's pixels: figures are rasterised row by row with 64-bit
// coordinates; only text goes to the window system (CanvasBackend.h). Private to platform/.
#pragma once

#include "Graphics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace raster {

using i64 = int64_t;
using i128 = __int128;

// Coordinates from scripts are clamped to this range before anything is computed.
inline constexpr i64 CoordLimit = i64(1) << 28;
inline constexpr i64 Far = i64(1) << 40;
inline i64 Clamp(i64 v) { return std::clamp(v, -CoordLimit, CoordLimit); }

inline uint32_t PixelOf(TColor c) {
    uint32_t rgb = ColorToRGB(c);
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

inline TColor ColorOfPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// The pixel that mix m leaves from pen (or brush) pixel p and screen pixel d.
inline uint32_t Mix(TPenMode m, uint32_t p, uint32_t d) {
    uint32_t r;
    switch (m) {
        case pmBlack: r = 0; break;
        case pmNotMerge: r = ~(p | d); break;
        case pmMaskNotPen: r = ~p & d; break;
        case pmNotCopy: r = ~p; break;
        case pmMaskPenNot: r = p & ~d; break;
        case pmNot: r = ~d; break;
        case pmXor: r = p ^ d; break;
        case pmNotMask: r = ~(p & d); break;
        case pmMask: r = p & d; break;
        case pmNotXor: r = ~(p ^ d); break;
        case pmNop: return d;
        case pmMergeNotPen: r = ~p | d; break;
        case pmCopy: r = p; break;
        case pmMergePenNot: r = p | ~d; break;
        case pmMerge: r = p | d; break;
        default: r = 0xFFFFFFFFu; break;
    }
    return r | 0xFF000000u;
}

// Mixes the source pixels src(x, p) (false: none there) into row[x0..x1), the mode
// chosen once per run.
template <class Src>
inline void MixRun(TPenMode m, uint32_t* row, i64 x0, i64 x1, Src&& src) {
    switch (m) {
#define TOVAK_MIX_CASE(mode, expr)                          \
    case mode:                                              \
        for (i64 x = x0; x < x1; ++x) {                     \
            uint32_t p;                                     \
            if (!src(x, p)) continue;                       \
            const uint32_t d = row[x];                      \
            row[x] = static_cast<uint32_t>(expr) | 0xFF000000u; \
        }                                                   \
        return;
        TOVAK_MIX_CASE(pmBlack, 0u & (p | d))
        TOVAK_MIX_CASE(pmNotMerge, ~(p | d))
        TOVAK_MIX_CASE(pmMaskNotPen, ~p & d)
        TOVAK_MIX_CASE(pmNotCopy, ~p + 0 * d)
        TOVAK_MIX_CASE(pmMaskPenNot, p & ~d)
        TOVAK_MIX_CASE(pmNot, ~d + 0 * p)
        TOVAK_MIX_CASE(pmXor, p ^ d)
        TOVAK_MIX_CASE(pmNotMask, ~(p & d))
        TOVAK_MIX_CASE(pmMask, p & d)
        TOVAK_MIX_CASE(pmNotXor, ~(p ^ d))
        TOVAK_MIX_CASE(pmMergeNotPen, ~p | d)
        TOVAK_MIX_CASE(pmCopy, p + 0 * d)
        TOVAK_MIX_CASE(pmMergePenNot, p | ~d)
        TOVAK_MIX_CASE(pmMerge, p | d)
        TOVAK_MIX_CASE(pmWhite, 0xFFFFFFFFu | p | d)
#undef TOVAK_MIX_CASE
        default: return;  // pmNop
    }
}

// Fills n pixels with one colour, four to a store.
inline void FillPixels(uint32_t* p, i64 n, uint32_t c) {
    typedef uint32_t Quad __attribute__((vector_size(16)));
    const Quad q = {c, c, c, c};
    i64 i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(p + i, &q, sizeof q);
    for (; i < n; ++i) p[i] = c;
}

// Hatch patterns, 8 rows each, bit 7 the leftmost pixel; anchored at the bitmap's origin.
inline constexpr uint8_t Hatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal: down to the right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal: up to the right
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// What paints a pixel: a solid colour, a hatch over transparent gaps, or an 8x8 pattern.
struct Ink {
    enum Kind { None, Solid, Hatch, Pattern } kind = None;
    TPenMode mode = pmCopy;
    uint32_t color = 0;
    const uint8_t* hatch = nullptr;
    std::array<uint32_t, 64> pattern;  // set for Pattern only

    bool Paints() const { return kind != None && mode != pmNop; }
    // Source pixel at (x, y) (both >= 0); false leaves the pixel alone.
    bool At(i64 x, i64 y, uint32_t& p) const {
        switch (kind) {
            case Solid: p = color; return true;
            case Hatch:
                if (!((hatch[y & 7] >> (7 - (x & 7))) & 1)) return false;
                p = color;
                return true;
            case Pattern: p = pattern[(y & 7) * 8 + (x & 7)]; return true;
            default: return false;
        }
    }
};

inline Ink SolidInk(uint32_t color, TPenMode mode) {
    Ink k;
    k.kind = Ink::Solid;
    k.color = color;
    k.mode = mode;
    return k;
}

inline Ink BrushInk(const TBrush& b, TPenMode mode) {
    Ink k;
    k.mode = mode;
    if (b.Style() == bsClear) return k;
    if (const TBitmap* bm = b.Bitmap()) {
        k.kind = Ink::Pattern;
        for (int y = 0; y < 8; ++y) {
            const uint32_t* row = bm->ScanLine(y % bm->Height());
            for (int x = 0; x < 8; ++x) k.pattern[y * 8 + x] = row[x % bm->Width()] | 0xFF000000u;
        }
        return k;
    }
    k.color = PixelOf(b.Color());
    if (b.Style() == bsSolid) {
        k.kind = Ink::Solid;
    } else {
        k.kind = Ink::Hatch;
        k.hatch = Hatches[b.Style() - bsHorizontal];
    }
    return k;
}

// Half-open intervals [a, b) of one row, sorted and disjoint.
struct Ivs {
    int n = 0;
    i64 a[8], b[8];
    void Add(i64 lo, i64 hi) {
        if (lo >= hi || n == 8) return;
        if (n && lo <= b[n - 1]) {
            b[n - 1] = std::max(b[n - 1], hi);
            return;
        }
        a[n] = lo;
        b[n] = hi;
        ++n;
    }
    static Ivs All() {
        Ivs r;
        r.Add(-Far, Far);
        return r;
    }
};

inline Ivs Intersect(const Ivs& p, const Ivs& q) {
    Ivs r;
    for (int i = 0; i < p.n; ++i)
        for (int j = 0; j < q.n; ++j) r.Add(std::max(p.a[i], q.a[j]), std::min(p.b[i], q.b[j]));
    return r;
}

inline Ivs Subtract(const Ivs& p, const Ivs& q) {
    Ivs r;
    for (int i = 0; i < p.n; ++i) {
        i64 lo = p.a[i];
        for (int j = 0; j < q.n && lo < p.b[i]; ++j) {
            if (q.b[j] <= lo || q.a[j] >= p.b[i]) continue;
            r.Add(lo, q.a[j]);
            lo = std::max(lo, q.b[j]);
        }
        r.Add(lo, p.b[i]);
    }
    return r;
}

inline Ivs Erode(const Ivs& p) {
    Ivs r;
    for (int i = 0; i < p.n; ++i) r.Add(p.a[i] + 1, p.b[i] - 1);
    return r;
}

inline Ivs Union(const Ivs& p, const Ivs& q) {
    // Both have at most one interval here (half-lines of one row).
    Ivs r;
    if (!p.n) return q;
    if (!q.n) return p;
    if (p.a[0] <= q.a[0]) {
        r.Add(p.a[0], p.b[0]);
        r.Add(q.a[0], q.b[0]);
    } else {
        r.Add(q.a[0], q.b[0]);
        r.Add(p.a[0], p.b[0]);
    }
    return r;
}

// The bitmap's pixels with clipping and the mix.
class Surface {
public:
    explicit Surface(TBitmap* b) {
        if (b && b->Bits()) {
            px_ = b->Bits();
            w_ = b->Width();
            h_ = b->Height();
        }
    }
    bool Empty() const { return !px_; }
    i64 W() const { return w_; }
    i64 H() const { return h_; }

    // The solid copy, the common case, inline; the other inks and mixes out of line.
    void Span(i64 y, i64 x0, i64 x1, const Ink& ink) {
        if (y < 0 || y >= h_ || !ink.Paints()) return;
        x0 = std::max<i64>(x0, 0);
        x1 = std::min<i64>(x1, w_);
        if (x0 >= x1) return;
        uint32_t* row = px_ + y * w_;
        if (ink.kind == Ink::Solid && ink.mode == pmCopy)
            FillPixels(row + x0, x1 - x0, ink.color);
        else
            MixedSpan(row, y, x0, x1, ink);
    }
    [[gnu::noinline]] static void MixedSpan(uint32_t* row, i64 y, i64 x0, i64 x1, const Ink& ink) {
        switch (ink.kind) {
            case Ink::Solid:
                MixRun(ink.mode, row, x0, x1, [c = ink.color](i64, uint32_t& p) { p = c; return true; });
                return;
            case Ink::Hatch: {
                const uint32_t bits = ink.hatch[y & 7], c = ink.color;
                MixRun(ink.mode, row, x0, x1, [bits, c](i64 x, uint32_t& p) {
                    p = c;
                    return ((bits >> (7 - (x & 7))) & 1) != 0;
                });
                return;
            }
            case Ink::Pattern: {
                const uint32_t* pat = ink.pattern.data() + (y & 7) * 8;
                MixRun(ink.mode, row, x0, x1, [pat](i64 x, uint32_t& p) {
                    p = pat[x & 7];
                    return true;
                });
                return;
            }
            default: return;
        }
    }
    void Spans(i64 y, const Ivs& s, const Ink& ink) {
        for (int i = 0; i < s.n; ++i) Span(y, s.a[i], s.b[i], ink);
    }
    void Plot(i64 x, i64 y, const Ink& ink) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || !ink.Paints()) return;
        uint32_t p;
        uint32_t& d = px_[y * w_ + x];
        if (ink.At(x, y, p)) d = Mix(ink.mode, p, d);
    }

private:
    uint32_t* px_ = nullptr;
    i64 w_ = 0;
    i64 h_ = 0;
};

// Visits the pixels of the line from (x0, y0) towards (x1, y1), the end point left out:
// f(x, y, k) for the k-th pixel, only for pixels inside W x H.
template <class F>
void WalkLine(i64 x0, i64 y0, i64 x1, i64 y1, i64 W, i64 H, F&& f) {
    const i64 dx = x1 - x0, dy = y1 - y0;
    const i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const i64 major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    if (major == 0) return;
    const i64 m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
    const int ms = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int ns = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const i64 mLimit = xMajor ? W : H, nLimit = xMajor ? H : W;
    i64 kLo = ms > 0 ? -m0 : m0 - (mLimit - 1);
    i64 kHi = ms > 0 ? mLimit - 1 - m0 : m0;
    kLo = std::max<i64>(kLo, 0);
    kHi = std::min<i64>(kHi, major - 1);
    if (kLo > kHi) return;
    // Minor offset of pixel k: k * minor / major rounded, halves away from the start.
    i128 num = i128(2) * kLo * minor + major;
    i64 q = static_cast<i64>(num / (2 * major));
    i64 r = static_cast<i64>(num % (2 * major));
    for (i64 k = kLo; k <= kHi; ++k) {
        const i64 mc = m0 + ms * k, nc = n0 + ns * q;
        if (nc >= 0 && nc < nLimit) {
            if (xMajor)
                f(mc, nc, k);
            else
                f(nc, mc, k);
        }
        r += 2 * minor;
        if (r >= 2 * major) {
            r -= 2 * major;
            ++q;
        }
    }
}

// On/off run lengths of the desktop's cosmetic pen styles.
struct DashPattern {
    int n = 0;
    int run[6] = {};
    int period = 0;
    bool On(i64 k) const {
        i64 p = k % period;
        for (int i = 0; i < n; ++i) {
            if (p < run[i]) return (i & 1) == 0;
            p -= run[i];
        }
        return true;
    }
};

inline DashPattern PatternOf(TPenStyle s) {
    DashPattern d;
    auto set = [&](std::initializer_list<int> runs) {
        for (int r : runs) d.run[d.n++] = r, d.period += r;
    };
    switch (s) {
        case psDash: set({18, 6}); break;
        case psDot: set({3, 3}); break;
        case psDashDot: set({9, 6, 3, 6}); break;
        case psDashDotDot: set({9, 3, 3, 3, 3, 3}); break;
        case psAlternate: set({1, 1}); break;
        default: break;
    }
    return d;
}

// Pixels across the pen: width 0 draws as 1; the alternate style exists only for
// one-pixel (cosmetic) pens.
inline int DrawWidth(const TPen& pen) { return pen.Style() == psAlternate ? 1 : std::max(pen.Width(), 1); }

struct P64 {
    i64 x, y;
};

// Gaps of dashed pens: the brush colour in opaque background mode (a solid brush).
inline Ink GapInk(const TBrush& brush, TPenMode mode) {
    if (brush.Style() != bsSolid) return Ink{};
    return SolidInk(PixelOf(brush.Color()), mode);
}

}  // namespace raster

// The pen along a path (CanvasLines.cpp), for lines, polygons and the dashed frame.
struct CanvasOps {
    static void StrokePath(TCanvas& c, std::span<const raster::P64> pts, bool closed);
    static raster::Ink GapInk(const TCanvas& c) { return raster::GapInk(c.brush_, c.pen_.Mode()); }
    template <class F, class G>
    static void TracePen(TCanvas& c, raster::Surface& s, std::span<const raster::P64> pts, bool closed, F&& plot,
                         G&& span);
};

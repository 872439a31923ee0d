// TPen, TBrush and TCanvas: the desktop's drawing rules on a TBitmap's pixels. Figures
// are rasterised here, row by row, with 64-bit coordinates; only wide strokes and text go
// to the window system (CanvasBackend.h).
#include "CanvasBackend.h"
#include "Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// ---- TPen, TBrush ----

void TPen::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    Changed();
}

void TPen::SetWidth(int w) {
    if (w < 0 || w == width_) return;
    width_ = w;
    Changed();
}

void TPen::SetStyle(TPenStyle s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}

void TPen::SetMode(TPenMode m) {
    if (m == mode_) return;
    mode_ = m;
    Changed();
}

void TPen::Assign(const TPen& other) {
    color_ = other.color_;
    width_ = other.width_;
    style_ = other.style_;
    mode_ = other.mode_;
    Changed();
}

TBrush::TBrush() = default;
TBrush::~TBrush() { delete bitmap_; }

void TBrush::SetColor(TColor c) {
    if (c == color_ && style_ != bsClear) return;
    color_ = c;
    if (style_ == bsClear) style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}

void TBrush::SetBitmap(const TBitmap* bitmap) {
    TBitmap* fresh = nullptr;
    if (bitmap && !bitmap->Empty()) {
        fresh = new TBitmap;
        int w = std::min(bitmap->Width(), 8), h = std::min(bitmap->Height(), 8);
        fresh->SetSize(w, h);
        for (int y = 0; y < h; ++y) std::memcpy(fresh->ScanLine(y), bitmap->ScanLine(y), sizeof(uint32_t) * w);
    }
    delete bitmap_;
    bitmap_ = fresh;
    Changed();
}

void TBrush::Assign(const TBrush& other) {
    color_ = other.color_;
    style_ = other.style_;
    SetBitmap(other.bitmap_);  // calls Changed
}

// ---- the rasteriser ----

namespace {

using i64 = int64_t;
using i128 = __int128;

// Coordinates from scripts are clamped to this range before anything is computed.
constexpr i64 CoordLimit = i64(1) << 28;
constexpr i64 Far = i64(1) << 40;
i64 Clamp(i64 v) { return std::clamp(v, -CoordLimit, CoordLimit); }

uint32_t PixelOf(TColor c) {
    uint32_t rgb = ColorToRGB(c);
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

TColor ColorOfPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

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

// Hatch patterns, 8 rows each, bit 7 the leftmost pixel; anchored at the bitmap's origin.
constexpr uint8_t Hatches[6][8] = {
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

Ink SolidInk(uint32_t color, TPenMode mode) {
    Ink k;
    k.kind = Ink::Solid;
    k.color = color;
    k.mode = mode;
    return k;
}

Ink BrushInk(const TBrush& b, TPenMode mode) {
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

Ivs Intersect(const Ivs& p, const Ivs& q) {
    Ivs r;
    for (int i = 0; i < p.n; ++i)
        for (int j = 0; j < q.n; ++j) r.Add(std::max(p.a[i], q.a[j]), std::min(p.b[i], q.b[j]));
    return r;
}

Ivs Subtract(const Ivs& p, const Ivs& q) {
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

Ivs Erode(const Ivs& p) {
    Ivs r;
    for (int i = 0; i < p.n; ++i) r.Add(p.a[i] + 1, p.b[i] - 1);
    return r;
}

Ivs Union(const Ivs& p, const Ivs& q) {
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

    void Span(i64 y, i64 x0, i64 x1, const Ink& ink) {
        if (y < 0 || y >= h_ || !ink.Paints()) return;
        x0 = std::max<i64>(x0, 0);
        x1 = std::min<i64>(x1, w_);
        if (x0 >= x1) return;
        uint32_t* row = px_ + y * w_;
        switch (ink.kind) {
            case Ink::Solid:
                if (ink.mode == pmCopy)
                    std::fill(row + x0, row + x1, ink.color);
                else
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

DashPattern PatternOf(TPenStyle s) {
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
int DrawWidth(const TPen& pen) { return pen.Style() == psAlternate ? 1 : std::max(pen.Width(), 1); }

struct P64 {
    i64 x, y;
};

// Liang-Barsky: clips the segment to the rectangle; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double l, double t, double r, double b) {
    double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        double u = q / p;
        if (p < 0) {
            if (u > t1) return false;
            t0 = std::max(t0, u);
        } else {
            if (u < t0) return false;
            t1 = std::min(t1, u);
        }
        return true;
    };
    if (!edge(-dx, x0 - l) || !edge(dx, r - x0) || !edge(-dy, y0 - t) || !edge(dy, b - y0)) return false;
    double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

// The points within r of the segment from A to B: convex, so one interval per row.
struct Stadium {
    double ax, ay, bx, by, ux = 0, uy = 0, len, r;
    Stadium(double x0, double y0, double x1, double y1, double radius)
        : ax(x0), ay(y0), bx(x1), by(y1), len(std::hypot(x1 - x0, y1 - y0)), r(radius) {
        if (len > 0) ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    }
    bool Row(double yc, double& lo, double& hi) const {
        lo = 1e300;
        hi = -1e300;
        auto disk = [&](double cx, double cy) {
            const double dy = yc - cy;
            if (std::abs(dy) > r) return;
            const double h = std::sqrt(r * r - dy * dy);
            lo = std::min(lo, cx - h);
            hi = std::max(hi, cx + h);
        };
        disk(ax, ay);
        disk(bx, by);
        if (len > 0) {
            // 0 <= along <= len and |across| <= r, both linear in x on this row.
            double bl = -1e300, bh = 1e300;
            auto bound = [&](double coef, double cst, double mn, double mx) {
                if (std::abs(coef) < 1e-12) {
                    if (cst < mn || cst > mx) bl = 1e300;
                    return;
                }
                double t1 = (mn - cst) / coef, t2 = (mx - cst) / coef;
                if (t1 > t2) std::swap(t1, t2);
                bl = std::max(bl, ax + t1);
                bh = std::min(bh, ax + t2);
            };
            bound(ux, (yc - ay) * uy, 0, len);
            bound(-uy, (yc - ay) * ux, -r, r);
            if (bl <= bh) {
                lo = std::min(lo, bl);
                hi = std::max(hi, bh);
            }
        }
        return lo <= hi;
    }
};

}  // namespace

// ---- TCanvas ----

struct CanvasOps {
    // The pen's pixels along the path through pts (closed: back to the first point):
    // plot(x, y, on) for a one-pixel pen, on false for the gaps of a dashed one;
    // span(y, x0, x1) for the rows of a wide pen.
    template <class F, class G>
    static void TracePen(TCanvas& c, Surface& s, const std::vector<P64>& pts, bool closed, F&& plot, G&& span) {
        const TPen& pen = c.Pen();
        if (pen.Style() == psClear || pts.size() < 2) return;
        const int width = DrawWidth(pen);
        const size_t segs = closed ? pts.size() : pts.size() - 1;
        if (width == 1) {
            DashPattern dash = PatternOf(pen.Style());
            i64 base = 0;
            for (size_t i = 0; i < segs; ++i) {
                const P64& a = pts[i];
                const P64& b = pts[(i + 1) % pts.size()];
                WalkLine(a.x, a.y, b.x, b.y, s.W(), s.H(), [&](i64 x, i64 y, i64 k) {
                    plot(x, y, dash.n == 0 || dash.On(base + k));
                });
                base += std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
            }
            return;
        }
        // Wide pens: solid, with round ends and joins: the pixels whose centres lie within
        // half the width of the path (an even width centred on a pixel corner).
        const double r = width / 2.0, off = (width & 1) ? 0.5 : 0.0, margin = width + 2.0;
        std::vector<Stadium> shapes;
        double minY = 1e300, maxY = -1e300;
        for (size_t i = 0; i < segs; ++i) {
            const P64& a = pts[i];
            const P64& b = pts[(i + 1) % pts.size()];
            double x0 = a.x + off, y0 = a.y + off, x1 = b.x + off, y1 = b.y + off;
            // A clipped end lies a width outside the bitmap, where its cap shows nothing.
            if (!ClipSegment(x0, y0, x1, y1, -margin, -margin, s.W() + margin, s.H() + margin)) continue;
            shapes.push_back(Stadium(x0, y0, x1, y1, r));
            minY = std::min({minY, y0, y1});
            maxY = std::max({maxY, y0, y1});
        }
        if (shapes.empty()) return;
        const i64 yLo = std::max<i64>(0, static_cast<i64>(std::floor(minY - r)) - 1);
        const i64 yHi = std::min<i64>(s.H(), static_cast<i64>(std::ceil(maxY + r)) + 1);
        std::vector<std::pair<i64, i64>> row;
        for (i64 y = yLo; y < yHi; ++y) {
            row.clear();
            for (const Stadium& st : shapes) {
                double lo, hi;
                if (!st.Row(y + 0.5, lo, hi)) continue;
                const i64 a = static_cast<i64>(std::ceil(lo - 0.5)), b = static_cast<i64>(std::floor(hi - 0.5)) + 1;
                if (a < b) row.push_back({std::max<i64>(a, 0), std::min<i64>(b, s.W())});
            }
            if (row.size() > 1) std::sort(row.begin(), row.end());
            i64 curA = 0, curB = -1;
            for (const auto& [a, b] : row) {
                if (curB >= curA && a <= curB) {
                    curB = std::max(curB, b);
                    continue;
                }
                if (curB > curA) span(y, curA, curB);
                curA = a;
                curB = b;
            }
            if (curB > curA) span(y, curA, curB);
        }
    }

    // Paints the pen along the path straight onto the bitmap.
    static void StrokePath(TCanvas& c, const std::vector<P64>& pts, bool closed) {
        Surface s(c.target_);
        if (s.Empty()) return;
        const Ink pen = SolidInk(PixelOf(c.pen_.Color()), c.pen_.Mode());
        const Ink gap = GapInk(c);
        TracePen(
            c, s, pts, closed, [&](i64 x, i64 y, bool on) { s.Plot(x, y, on ? pen : gap); },
            [&](i64 y, i64 x0, i64 x1) { s.Span(y, x0, x1, pen); });
    }

    // Gaps of dashed pens: the brush colour in opaque background mode (a solid brush).
    static Ink GapInk(const TCanvas& c) {
        if (c.brush_.Style() != bsSolid) return Ink{};
        return SolidInk(PixelOf(c.brush_.Color()), c.pen_.Mode());
    }

    // A figure given row by row: outer(y) is its whole area, inner(y) (wide pens only)
    // what the pen leaves for the brush. A one-pixel pen takes the pixels that have a
    // neighbour outside the figure.
    template <class O, class I>
    static void PaintRegion(TCanvas& c, i64 top, i64 bottom, bool pen, O&& outer, I&& inner) {
        PaintRegion(c, top, bottom, pen, outer, inner, nullptr);
    }

    // The same; with `along` (a one-pixel dashed pen), the outline's pixels are ranked by
    // along(x, y), their place on the way round, and dashed by their rank.
    template <class O, class I, class K>
    static void PaintRegion(TCanvas& c, i64 top, i64 bottom, bool pen, O&& outer, I&& inner, K&& along) {
        Surface s(c.target_);
        if (s.Empty()) return;
        const Ink brush = BrushInk(c.brush_, c.pen_.Mode());
        const Ink penInk = SolidInk(PixelOf(c.pen_.Color()), c.pen_.Mode());
        const bool thin = DrawWidth(c.pen_) == 1;
        constexpr bool dashed = !std::is_same_v<std::decay_t<K>, std::nullptr_t>;
        // A dashed outline needs every row for its phase; others only the visible ones.
        const i64 y0 = dashed ? top : std::max<i64>(top, 0), y1 = dashed ? bottom : std::min<i64>(bottom, s.H());
        if (y0 >= y1) return;
        std::vector<std::pair<double, uint64_t>> ring;
        Ivs rows[3] = {outer(y0 - 1), outer(y0), Ivs{}};
        int ip = 0, ic = 1, in_ = 2;
        for (i64 y = y0; y < y1; ++y) {
            rows[in_] = outer(y + 1);
            const Ivs& prev = rows[ip];
            const Ivs& cur = rows[ic];
            const Ivs& next = rows[in_];
            if (cur.n) {
                if (!pen) {
                    s.Spans(y, cur, brush);
                } else if (!dashed && thin && cur.n == 1 && prev.n <= 1 && next.n <= 1) {
                    // One interval on each of the three rows: the common case, done directly.
                    const i64 a = cur.a[0], b = cur.b[0];
                    i64 ia = a + 1, ib = b - 1;
                    if (prev.n && next.n) {
                        ia = std::max({ia, prev.a[0], next.a[0]});
                        ib = std::min({ib, prev.b[0], next.b[0]});
                    } else {
                        ib = ia;
                    }
                    if (ia < ib) {
                        s.Span(y, ia, ib, brush);
                        s.Span(y, a, ia, penInk);
                        s.Span(y, ib, b, penInk);
                    } else {
                        s.Span(y, a, b, penInk);
                    }
                } else {
                    Ivs in = thin ? Intersect(Intersect(Erode(cur), prev), next) : Intersect(inner(y), cur);
                    s.Spans(y, in, brush);
                    const Ivs edge = Subtract(cur, in);
                    if constexpr (dashed) {
                        for (int i = 0; i < edge.n; ++i)
                            for (i64 x = edge.a[i]; x < edge.b[i]; ++x)
                                ring.push_back({along(x, y), (uint64_t(uint32_t(y)) << 32) | uint32_t(x)});
                    } else {
                        s.Spans(y, edge, penInk);
                    }
                }
            }
            const int old = ip;
            ip = ic;
            ic = in_;
            in_ = old;
        }
        if constexpr (dashed) {
            std::sort(ring.begin(), ring.end());
            const DashPattern dash = PatternOf(c.pen_.Style());
            const Ink gap = GapInk(c);
            for (size_t k = 0; k < ring.size(); ++k) {
                const i64 x = static_cast<int32_t>(ring[k].second & 0xFFFFFFFFu);
                const i64 y = static_cast<int32_t>(ring[k].second >> 32);
                s.Plot(x, y, dash.On(static_cast<i64>(k)) ? penInk : gap);
            }
        }
    }
};

namespace {

// Left inset of row j of the ellipse filling a W x H box: the pixels whose centres lie
// strictly inside; every row keeps its middle pixel(s), the middle row(s) are whole.
template <class N>
i64 InsetOf(N W, N H, N j) {
    const N v = H - 1 - 2 * j;
    const N R = W * W * (H * H - v * v);
    i64 m = static_cast<i64>(std::sqrt(static_cast<double>(R)) / static_cast<double>(H));
    while (N(m + 1) * (m + 1) * H * H < R) ++m;
    while (m >= 0 && N(m) * m * H * H >= R) --m;
    if (m >= 0 && ((m - static_cast<i64>(W - 1)) & 1)) --m;
    if (m < 0) return static_cast<i64>((W - 1) / 2);
    return std::min(static_cast<i64>((W - 1 - m) / 2), static_cast<i64>((W - 1) / 2));
}

i64 EllipseInset(i64 W, i64 H, i64 j) {
    j = std::min(j, H - 1 - j);
    if (2 * j + 1 >= H - 1) return 0;
    // W^2 H^2 fits 64 bits below 2^15 on each side.
    if (W < (1 << 15) && H < (1 << 15)) return InsetOf<i64>(W, H, j);
    return InsetOf<i128>(W, H, j);
}

// A rectangle with elliptic corners (ew x eh); an ellipse when they fill it.
struct RoundBox {
    i64 l = 0, t = 0, W = 0, H = 0, ew = 0, eh = 0;
    RoundBox() = default;
    RoundBox(i64 l_, i64 t_, i64 r_, i64 b_, i64 ew_, i64 eh_)
        : l(l_), t(t_), W(r_ - l_), H(b_ - t_), ew(std::clamp<i64>(ew_, 0, std::max<i64>(W, 0))),
          eh(std::clamp<i64>(eh_, 0, std::max<i64>(H, 0))) {}
    bool Empty() const { return W <= 0 || H <= 0; }
    Ivs Row(i64 y) const {
        Ivs r;
        const i64 i = y - t;
        if (Empty() || i < 0 || i >= H) return r;
        i64 inset = 0;
        if (ew >= 2 && eh >= 2) {
            const i64 j = std::min(i, H - 1 - i);
            if (j < eh / 2) {
                // The two halves share their rows: each is worked out once.
                if (eh / 2 <= CachedRows) {
                    if (cache.empty()) cache.assign(static_cast<size_t>(eh / 2), -1);
                    i64& k = cache[static_cast<size_t>(j)];
                    if (k < 0) k = EllipseInset(ew, eh, j);
                    inset = k;
                } else {
                    inset = EllipseInset(ew, eh, j);
                }
            }
        }
        r.Add(l + inset, l + W - inset);
        return r;
    }

private:
    static constexpr i64 CachedRows = 1 << 16;
    mutable std::vector<i64> cache;
};

// The part of a plane a*px + b*py >= c, px and py the pixel centre relative to (cx, cy),
// on row y, as an interval of x.
struct HalfPlane {
    double a = 0, b = 0, c = 0;
    Ivs Row(i64 y, double cx, double cy) const {
        Ivs r;
        const double py = y + 0.5 - cy;
        const double rest = c - b * py;
        constexpr double eps = 1e-9;
        if (std::abs(a) < 1e-12) {
            if (rest <= eps) r.Add(-Far, Far);
            return r;
        }
        double bound = rest / a + cx - 0.5;
        bound = std::clamp(bound, -double(Far), double(Far));
        if (a > 0)
            r.Add(static_cast<i64>(std::ceil(bound - eps)), Far);
        else
            r.Add(-Far, static_cast<i64>(std::floor(bound + eps)) + 1);
        return r;
    }
    HalfPlane Shifted(double d) const { return HalfPlane{a, b, c + d * std::hypot(a, b)}; }
};

// The cut of a chord (one half-plane) or a pie or arc (two, joined or crossed).
// A dashed curve is walked in full up to this size (beyond it, solid).
constexpr i64 DashedRowLimit = 4 * MaxBitmapSide;

// The counter-clockwise angle of (px, py) (y downwards) from the angle start, in [0, 2 pi).
double AngleOf(double px, double py, double start) {
    double a = std::fmod(std::atan2(-py, px) - start + 4 * M_PI, 2 * M_PI);
    return a >= 2 * M_PI ? 0 : a;
}

struct Cut {
    enum Kind { Whole, One, Both, Either } kind = Whole;
    HalfPlane p, q;
    double cx = 0, cy = 0;
    // For dashes: the arc's start angle, its ends, the rays and the largest radius.
    double th1 = 0, p1x = 0, p1y = 0, p2x = 0, p2y = 0, ux1 = 1, uy1 = 0, ux2 = 1, uy2 = 0, reach = 1;
    bool chord = false;
    // The place of an outline pixel on the way round: the first radius outwards, the arc
    // counter-clockwise, then the chord or the second radius back.
    double Along(double px, double py) const {
        const double arc = AngleOf(px, py, th1);
        if (kind == Whole) return arc;
        if (chord) {
            const double dx = p1x - p2x, dy = p1y - p2y, len2 = dx * dx + dy * dy;
            if (len2 > 0 && std::abs(p.a * px + p.b * py - p.c) / std::hypot(p.a, p.b) < 1)
                return 2 * M_PI + 1 + ((px - p2x) * dx + (py - p2y) * dy) / len2;
            return arc;
        }
        const double l1 = std::hypot(ux1, uy1), l2 = std::hypot(ux2, uy2);
        const double d1 = (px * ux1 + py * uy1) / l1, d2 = (px * ux2 + py * uy2) / l2;
        if (std::abs(uy1 * px - ux1 * py) / l1 < 1 && d1 >= -0.5) return -2 + d1 / reach;
        if (std::abs(uy2 * px - ux2 * py) / l2 < 1 && d2 >= -0.5) return 2 * M_PI + 2 - d2 / reach;
        return arc;
    }
    Ivs Row(i64 y) const {
        switch (kind) {
            case One: return p.Row(y, cx, cy);
            case Both: return Intersect(p.Row(y, cx, cy), q.Row(y, cx, cy));
            case Either: return Union(p.Row(y, cx, cy), q.Row(y, cx, cy));
            default: return Ivs::All();
        }
    }
    Cut Shifted(double d) const {
        Cut r = *this;
        r.p = p.Shifted(d);
        r.q = q.Shifted(d);
        return r;
    }
};

}  // namespace

TCanvas::TCanvas(TBitmap* target) : target_(target) {}
TCanvas::~TCanvas() = default;

void TCanvas::Changed() {
    if (OnChange) OnChange();
    if (target_ && target_->canvas_ == this) target_->Changed();
}

void TCanvas::MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y) {
    CanvasOps::StrokePath(*this, {{penPos_.X, penPos_.Y}, {x, y}}, false);
    penPos_ = TPoint{x, y};
    Changed();
}

namespace {

struct Box {
    i64 l, t, r, b;
};

Box Normalized(i64 x1, i64 y1, i64 x2, i64 y2) {
    x1 = Clamp(x1), y1 = Clamp(y1), x2 = Clamp(x2), y2 = Clamp(y2);
    return Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace

struct FigureOps {
    // The figure's outer box, and the inner box that a wide pen leaves.
    static void Boxes(const TCanvas& c, const Box& box, bool& pen, Box& outer, Box& inner, i64& grow) {
        const TPen& p = c.pen_;
        pen = p.Style() != psClear;
        const i64 w = DrawWidth(p);
        if (!pen) {
            outer = Box{box.l, box.t, box.r - 1, box.b - 1};  // one pixel less without a pen
            inner = outer;
            grow = -1;
            return;
        }
        if (p.Style() == psInsideFrame && w > 1) {
            outer = box;
            grow = 0;
        } else {
            outer = Box{box.l - w / 2, box.t - w / 2, box.r + (w - 1) / 2, box.b + (w - 1) / 2};
            grow = w - 1;
        }
        inner = Box{outer.l + w, outer.t + w, outer.r - w, outer.b - w};
    }

    static void Round(TCanvas& c, const Box& box, i64 ew, i64 eh, bool ellipse, const Cut* cut) {
        bool pen;
        Box o, in;
        i64 grow;
        Boxes(c, box, pen, o, in, grow);
        const i64 w = DrawWidth(c.pen_);
        RoundBox outer = ellipse ? RoundBox(o.l, o.t, o.r, o.b, o.r - o.l, o.b - o.t)
                                 : RoundBox(o.l, o.t, o.r, o.b, ew + grow, eh + grow);
        RoundBox inner = ellipse ? RoundBox(in.l, in.t, in.r, in.b, in.r - in.l, in.b - in.t)
                                 : RoundBox(in.l, in.t, in.r, in.b, ew + grow - 2 * w, eh + grow - 2 * w);
        if (outer.Empty()) return;
        Cut innerCut;
        if (cut) innerCut = cut->Shifted(static_cast<double>(w));
        auto outerRow = [&](i64 y) { return cut ? Intersect(outer.Row(y), cut->Row(y)) : outer.Row(y); };
        auto innerRow = [&](i64 y) { return cut ? Intersect(inner.Row(y), innerCut.Row(y)) : inner.Row(y); };
        const DashPattern dash = PatternOf(c.pen_.Style());
        if (pen && w == 1 && dash.n && !ellipse && ew < 2 && eh < 2 && !cut && outer.W > 2 && outer.H > 2) {
            // Dashed frame: the fill inside, the pen traced around the edge.
            CanvasOps::PaintRegion(c, outer.t, outer.t + outer.H, false,
                                   [&](i64 y) { return Intersect(Erode(outer.Row(y)), Intersect(outer.Row(y - 1), outer.Row(y + 1))); },
                                   innerRow);
            const i64 r = o.r - 1, b = o.b - 1;
            CanvasOps::StrokePath(c, {{o.l, o.t}, {r, o.t}, {r, b}, {o.l, b}}, true);
            return;
        }
        if (pen && w == 1 && dash.n && outer.H <= DashedRowLimit && outer.W <= DashedRowLimit) {
            // Dashed curves: the outline's pixels in order round the figure.
            const double cx = o.l + (o.r - o.l) / 2.0, cy = o.t + (o.b - o.t) / 2.0;
            auto along = [&](i64 x, i64 y) { return cut ? cut->Along(x + 0.5 - cx, y + 0.5 - cy) : AngleOf(x + 0.5 - cx, y + 0.5 - cy, 0); };
            CanvasOps::PaintRegion(c, outer.t, outer.t + outer.H, pen, outerRow, innerRow, along);
            return;
        }
        CanvasOps::PaintRegion(c, outer.t, outer.t + outer.H, pen, outerRow, innerRow);
    }

    // Chords, pies and arcs: the rays from the box's centre through (x3, y3) and (x4, y4).
    static void Sector(TCanvas& c, const Box& box, i64 x3, i64 y3, i64 x4, i64 y4, int kind) {
        const double cx = (box.l + box.r) / 2.0, cy = (box.t + box.b) / 2.0;
        const double a = (box.r - box.l) / 2.0, b = (box.b - box.t) / 2.0;
        double ux1 = x3 - cx, uy1 = y3 - cy, ux2 = x4 - cx, uy2 = y4 - cy;
        if (ux1 == 0 && uy1 == 0) ux1 = 1;
        if (ux2 == 0 && uy2 == 0) ux2 = 1;
        const double th1 = std::atan2(-uy1, ux1), th2 = std::atan2(-uy2, ux2);
        double sweep = std::fmod(th2 - th1 + 4 * M_PI, 2 * M_PI);
        Cut cut;
        cut.cx = cx;
        cut.cy = cy;
        cut.th1 = th1;
        cut.ux1 = ux1, cut.uy1 = uy1, cut.ux2 = ux2, cut.uy2 = uy2;
        cut.reach = std::max(a, b) + 2;
        if (sweep > 1e-12) {
            if (kind == 0) {  // chord: the side of the line between the arc's ends
                auto onEllipse = [&](double ux, double uy, double& px, double& py) {
                    double d = std::sqrt((a > 0 ? (ux / a) * (ux / a) : 0) + (b > 0 ? (uy / b) * (uy / b) : 0));
                    double t = d > 0 ? 1 / d : 0;
                    px = ux * t;
                    py = uy * t;
                };
                double p1x, p1y, p2x, p2y;
                onEllipse(ux1, uy1, p1x, p1y);
                onEllipse(ux2, uy2, p2x, p2y);
                const double dx = p2x - p1x, dy = p2y - p1y;
                cut.kind = Cut::One;
                cut.p = HalfPlane{-dy, dx, dx * p1y - dy * p1x};
                cut.chord = true;
                cut.p1x = p1x, cut.p1y = p1y, cut.p2x = p2x, cut.p2y = p2y;
            } else {  // pie and arc: between the two radii
                cut.kind = sweep <= M_PI ? Cut::Both : Cut::Either;
                cut.p = HalfPlane{uy1, -ux1, 0};
                cut.q = HalfPlane{-uy2, ux2, 0};
            }
        }
        if (kind == 2) {
            Arc(c, box, cut);
            return;
        }
        Round(c, box, 0, 0, true, &cut);
    }

    // The ellipse's outline inside the sector, no fill.
    static void Arc(TCanvas& c, const Box& box, const Cut& cut) {
        bool pen;
        Box o, in;
        i64 grow;
        Boxes(c, box, pen, o, in, grow);
        if (!pen) return;
        RoundBox outer(o.l, o.t, o.r, o.b, o.r - o.l, o.b - o.t);
        RoundBox inner(in.l, in.t, in.r, in.b, in.r - in.l, in.b - in.t);
        if (outer.Empty()) return;
        Surface s(c.target_);
        if (s.Empty()) return;
        const Ink penInk = SolidInk(PixelOf(c.pen_.Color()), c.pen_.Mode());
        const bool thin = DrawWidth(c.pen_) == 1;
        const DashPattern dash = PatternOf(c.pen_.Style());
        const bool dashed = thin && dash.n && outer.H <= DashedRowLimit && outer.W <= DashedRowLimit;
        std::vector<std::pair<double, std::pair<i64, i64>>> ring;
        const i64 y0 = dashed ? outer.t : std::max<i64>(outer.t, 0);
        const i64 y1 = dashed ? outer.t + outer.H : std::min<i64>(outer.t + outer.H, s.H());
        for (i64 y = y0; y < y1; ++y) {
            Ivs cur = outer.Row(y);
            Ivs keep = thin ? Intersect(Intersect(Erode(cur), outer.Row(y - 1)), outer.Row(y + 1)) : inner.Row(y);
            const Ivs edge = Intersect(Subtract(cur, keep), cut.Row(y));
            if (!dashed) {
                s.Spans(y, edge, penInk);
                continue;
            }
            for (int i = 0; i < edge.n; ++i)
                for (i64 x = edge.a[i]; x < edge.b[i]; ++x)
                    ring.push_back({AngleOf(x + 0.5 - cut.cx, y + 0.5 - cut.cy, cut.th1), {x, y}});
        }
        std::sort(ring.begin(), ring.end());
        const Ink gap = CanvasOps::GapInk(c);
        for (size_t k = 0; k < ring.size(); ++k)
            s.Plot(ring[k].second.first, ring[k].second.second, dash.On(static_cast<i64>(k)) ? penInk : gap);
    }
};

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    FigureOps::Round(*this, Normalized(x1, y1, x2, y2), 0, 0, false, nullptr);
    Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    FigureOps::Round(*this, Normalized(x1, y1, x2, y2), Clamp(std::abs(i64(x3))), Clamp(std::abs(i64(y3))), false,
                     nullptr);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    FigureOps::Round(*this, Normalized(x1, y1, x2, y2), 0, 0, true, nullptr);
    Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    FigureOps::Sector(*this, Normalized(x1, y1, x2, y2), x3, y3, x4, y4, 2);
    Changed();
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    FigureOps::Sector(*this, Normalized(x1, y1, x2, y2), x3, y3, x4, y4, 0);
    Changed();
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    FigureOps::Sector(*this, Normalized(x1, y1, x2, y2), x3, y3, x4, y4, 1);
    Changed();
}

void TCanvas::FillRect(const TRect& r) {
    // The brush alone, copied whatever the mix; left and top included.
    Surface s(target_);
    if (s.Empty()) return;
    const Ink brush = BrushInk(brush_, pmCopy);
    const i64 l = Clamp(r.Left), t = Clamp(r.Top), rr = Clamp(r.Right), b = Clamp(r.Bottom);
    for (i64 y = std::max<i64>(t, 0); y < std::min<i64>(b, s.H()); ++y) s.Span(y, l, rr, brush);
    Changed();
}

void TCanvas::FrameRect(const TRect& r) {
    // A one-pixel frame in the brush.
    Surface s(target_);
    const i64 l = Clamp(r.Left), t = Clamp(r.Top), rr = Clamp(r.Right), b = Clamp(r.Bottom);
    if (s.Empty() || l >= rr || t >= b) return;
    const Ink brush = BrushInk(brush_, pmCopy);
    for (i64 y = std::max<i64>(t, 0); y < std::min<i64>(b, s.H()); ++y) {
        if (y == t || y == b - 1) {
            s.Span(y, l, rr, brush);
        } else {
            s.Span(y, l, l + 1, brush);
            s.Span(y, rr - 1, rr, brush);
        }
    }
    Changed();
}

namespace {
std::vector<P64> Points64(const std::vector<TPoint>& pts) {
    std::vector<P64> r;
    r.reserve(pts.size());
    for (const TPoint& p : pts) r.push_back({Clamp(p.X), Clamp(p.Y)});
    return r;
}
}  // namespace

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    CanvasOps::StrokePath(*this, Points64(points), false);
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    Surface s(target_);
    if (s.Empty()) return;
    const std::vector<P64> pts = Points64(points);
    // The outline's pixels and what lies under them first: after the fill each gets the
    // pen mixed with the pixel it had, so none is mixed twice (a transparent gap shows the
    // fill).
    const Ink pen = SolidInk(PixelOf(pen_.Color()), pen_.Mode());
    const Ink gap = CanvasOps::GapInk(*this);
    struct Under {
        i64 x, y;
        uint32_t before;
        bool on;
    };
    std::vector<Under> outline;
    // A wide pen gives disjoint runs, row by row: the fill leaves them out.
    struct Run {
        i64 y, a, b;
    };
    std::vector<Run> wide;
    uint32_t* px = target_->Bits();
    CanvasOps::TracePen(
        *this, s, pts, true,
        [&](i64 x, i64 y, bool on) {
            if (on || gap.Paints()) outline.push_back({x, y, px[y * s.W() + x], on});
        },
        [&](i64 y, i64 x0, i64 x1) { wide.push_back({y, x0, x1}); });
    // Alternate fill: pixel centres between the 1st and 2nd, 3rd and 4th ... crossing.
    struct Edge {
        i64 y0, y1;
        double x0, slope;
    };
    std::vector<Edge> edges;
    i64 minY = CoordLimit, maxY = -CoordLimit;
    for (size_t i = 0; i < pts.size(); ++i) {
        P64 a = pts[i], b = pts[(i + 1) % pts.size()];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        edges.push_back({a.y, b.y, static_cast<double>(a.x), static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y)});
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, b.y);
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    const Ink brush = BrushInk(brush_, pen_.Mode());
    size_t nextEdge = 0, run = 0;
    std::vector<const Edge*> active;
    std::vector<double> xs;
    const i64 yStart = std::max<i64>(minY, 0), yEnd = std::min<i64>(maxY, s.H());
    while (nextEdge < edges.size() && edges[nextEdge].y1 <= yStart) ++nextEdge;
    for (i64 y = yStart; y < yEnd && brush.Paints(); ++y) {
        while (nextEdge < edges.size() && edges[nextEdge].y0 <= y) active.push_back(&edges[nextEdge++]);
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= y || e->y0 > y; }),
                     active.end());
        xs.clear();
        const double yc = y + 0.5;
        for (const Edge* e : active) xs.push_back(e->x0 + (yc - e->y0) * e->slope);
        std::sort(xs.begin(), xs.end());
        while (run < wide.size() && wide[run].y < y) ++run;
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            i64 xa = static_cast<i64>(std::ceil(xs[i] - 0.5));
            const i64 xb = static_cast<i64>(std::ceil(xs[i + 1] - 0.5));
            for (size_t k = run; k < wide.size() && wide[k].y == y && xa < xb; ++k) {
                if (wide[k].b <= xa || wide[k].a >= xb) continue;
                s.Span(y, xa, wide[k].a, brush);
                xa = wide[k].b;
            }
            s.Span(y, xa, xb, brush);
        }
    }
    for (const Run& r : wide) s.Span(r.y, r.a, r.b, pen);
    for (const Under& u : outline) {
        const Ink& ink = u.on ? pen : gap;
        px[u.y * s.W() + u.x] = ink.Paints() ? Mix(ink.mode, ink.color, u.before) : u.before;
    }
    Changed();
}

void TCanvas::PolyBezier(const std::vector<TPoint>& points) {
    if (points.size() < 4 || points.size() % 3 != 1) return;
    const std::vector<P64> p = Points64(points);
    std::vector<P64> flat{p[0]};
    for (size_t i = 0; i + 3 < p.size(); i += 3) {
        double len = 0;
        for (int k = 0; k < 3; ++k) len += std::hypot(double(p[i + k + 1].x - p[i + k].x), double(p[i + k + 1].y - p[i + k].y));
        const int n = static_cast<int>(std::clamp(std::ceil(len / 4), 1.0, 1024.0));
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / n, u = 1 - t;
            const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            P64 q{std::llround(b0 * p[i].x + b1 * p[i + 1].x + b2 * p[i + 2].x + b3 * p[i + 3].x),
                  std::llround(b0 * p[i].y + b1 * p[i + 1].y + b2 * p[i + 2].y + b3 * p[i + 3].y)};
            if (q.x != flat.back().x || q.y != flat.back().y) flat.push_back(q);
        }
    }
    CanvasOps::StrokePath(*this, flat, false);
    Changed();
}

int TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!target_ || target_->Empty() || text.empty()) return TextWidth(text);
    const int width = BackendTextOut(*target_, x, y, text, font_, brush_.Style() == bsSolid, PixelOf(brush_.Color()));
    Changed();
    return width;
}

int TCanvas::TextWidth(const std::string& text) {
    int w = 0, h = 0;
    BackendTextExtent(font_, text, w, h);
    return w;
}

int TCanvas::TextHeight(const std::string& text) {
    int w = 0, h = 0;
    BackendTextExtent(font_, text, w, h);
    return h;
}

TColor TCanvas::Pixel(int x, int y) const {
    if (!target_ || x < 0 || y < 0 || x >= target_->Width() || y >= target_->Height() || !target_->Bits())
        return clNone;
    return ColorOfPixel(target_->Bits()[static_cast<size_t>(y) * target_->Width() + x]);
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    if (!target_ || x < 0 || y < 0 || x >= target_->Width() || y >= target_->Height() || !target_->Bits()) return;
    target_->Bits()[static_cast<size_t>(y) * target_->Width() + x] = PixelOf(c);
    Changed();
}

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

// Figures in a box: rectangles, rounded rectangles, ellipses, arcs, chords and pies,
// outlined with the pen and filled with the brush row by row; FillRect and FrameRect.
#include "CanvasRaster.h"

#include <cmath>
#include <type_traits>

using namespace raster;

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
            const Ink gap = CanvasOps::GapInk(c);
            for (size_t k = 0; k < ring.size(); ++k) {
                const i64 x = static_cast<int32_t>(ring[k].second & 0xFFFFFFFFu);
                const i64 y = static_cast<int32_t>(ring[k].second >> 32);
                s.Plot(x, y, dash.On(static_cast<i64>(k)) ? penInk : gap);
            }
        }
    }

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
            PaintRegion(c, outer.t, outer.t + outer.H, false,
                                   [&](i64 y) { return Intersect(Erode(outer.Row(y)), Intersect(outer.Row(y - 1), outer.Row(y + 1))); },
                                   innerRow);
            const i64 r = o.r - 1, b = o.b - 1;
            const P64 frame[] = {{o.l, o.t}, {r, o.t}, {r, b}, {o.l, b}};
            CanvasOps::StrokePath(c, frame, true);
            return;
        }
        if (pen && w == 1 && dash.n && outer.H <= DashedRowLimit && outer.W <= DashedRowLimit) {
            // Dashed curves: the outline's pixels in order round the figure.
            const double cx = o.l + (o.r - o.l) / 2.0, cy = o.t + (o.b - o.t) / 2.0;
            auto along = [&](i64 x, i64 y) { return cut ? cut->Along(x + 0.5 - cx, y + 0.5 - cy) : AngleOf(x + 0.5 - cx, y + 0.5 - cy, 0); };
            PaintRegion(c, outer.t, outer.t + outer.H, pen, outerRow, innerRow, along);
            return;
        }
        PaintRegion(c, outer.t, outer.t + outer.H, pen, outerRow, innerRow);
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

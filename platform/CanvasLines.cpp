// Lines along a path: one-pixel and dashed pens walked pixel by pixel, wide pens as the
// rows of round-ended strokes; lines, polylines, Bezier curves and polygons.
#include "CanvasRaster.h"

#include <cmath>

using namespace raster;

namespace {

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

// The pen's pixels along the path through pts (closed: back to the first point):
// plot(x, y, on) for a one-pixel pen, on false for the gaps of a dashed one;
// span(y, x0, x1) for the rows of a wide pen.
template <class F, class G>
void CanvasOps::TracePen(TCanvas& c, Surface& s, std::span<const P64> pts, bool closed, F&& plot, G&& span) {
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
void CanvasOps::StrokePath(TCanvas& c, std::span<const P64> pts, bool closed) {
    Surface s(c.target_);
    if (s.Empty()) return;
    const Ink pen = SolidInk(PixelOf(c.pen_.Color()), c.pen_.Mode());
    const Ink gap = GapInk(c);
    uint32_t* px = c.target_->Bits();
    const i64 w = s.W();
    const bool copy = pen.mode == pmCopy;
    TracePen(
        c, s, pts, closed,
        [&](i64 x, i64 y, bool on) {
            // The walk stays inside the bitmap.
            if (!on) return s.Plot(x, y, gap);
            uint32_t& d = px[y * w + x];
            d = copy ? pen.color : Mix(pen.mode, pen.color, d);
        },
        [&](i64 y, i64 x0, i64 x1) { s.Span(y, x0, x1, pen); });
}

void TCanvas::LineTo(int x, int y) {
    const P64 line[] = {{penPos_.X, penPos_.Y}, {x, y}};
    CanvasOps::StrokePath(*this, line, false);
    penPos_ = TPoint{x, y};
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
    if (DrawWidth(pen_) == 1 && pen_.Style() != psClear) {
        // One pixel per step of each side's longer axis, as far as the bitmap shows them.
        i64 steps = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            const P64& a = pts[i];
            const P64& b = pts[(i + 1) % pts.size()];
            steps += std::min(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)), s.W() + s.H());
        }
        outline.reserve(static_cast<size_t>(std::min<i64>(steps, s.W() * s.H())));
    }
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
    edges.reserve(pts.size());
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
    active.reserve(edges.size());
    xs.reserve(edges.size());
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

// Plays a metafile's record list onto a canvas: logical units through the window and
// viewport to the reference frame, and from there into the destination rectangle; the
// object table, the saved states and the mapping modes.
#include "MetafileRecords.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr size_t MaxSavedStates = 1000;
constexpr double MaxCoordinate = 1 << 24;
constexpr int MaxFontPixels = 2000;

enum MapMode { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };
enum : uint32_t { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum : int { TRANSPARENT = 1 };

struct DcState {
    int mapMode = MM_TEXT;
    double wox = 0, woy = 0, wex = 1, wey = 1;
    double vox = 0, voy = 0, vex = 1, vey = 1;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    TColor textColor = clBlack;
    TColor bkColor = clWhite;
    int bkMode = 2;
    uint32_t textAlign = 0;
    int rop2 = 13;  // copy
    double curX = 0, curY = 0;
};

class Player {
public:
    Player(TCanvas& canvas, const TRect& dest, const MetaFrame& frame, size_t slots)
        : cv_(canvas), frame_(frame), objects_(slots) {
        sx_ = dest.Width() / frame.width;
        sy_ = dest.Height() / frame.height;
        ox_ = dest.Left;
        oy_ = dest.Top;
    }

    DcState dc;

    // ---- mapping ----
    void SetMapMode(int mode) {
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
        dc.mapMode = mode;
        double unitsPerMm = 0;  // logical units per millimetre of the fixed modes
        switch (mode) {
            case MM_LOMETRIC: unitsPerMm = 10; break;
            case MM_HIMETRIC: unitsPerMm = 100; break;
            case MM_LOENGLISH: unitsPerMm = 100 / 25.4; break;
            case MM_HIENGLISH: unitsPerMm = 1000 / 25.4; break;
            case MM_TWIPS: unitsPerMm = 1440 / 25.4; break;
            default: return;
        }
        dc.wex = dc.wey = unitsPerMm;
        dc.vex = frame_.pixelsPerMmX;
        dc.vey = -frame_.pixelsPerMmY;
    }
    bool ExtentsFixed() const { return dc.mapMode != MM_ISOTROPIC && dc.mapMode != MM_ANISOTROPIC; }
    void SetWindowExt(double x, double y) {
        if (ExtentsFixed() || x == 0 || y == 0) return;
        dc.wex = x;
        dc.wey = y;
    }
    void SetViewportExt(double x, double y) {
        if (ExtentsFixed() || x == 0 || y == 0) return;
        dc.vex = x;
        dc.vey = y;
    }
    void ScaleWindowExt(double xn, double xd, double yn, double yd) {
        if (xd != 0 && yd != 0) SetWindowExt(dc.wex * xn / xd, dc.wey * yn / yd);
    }
    void ScaleViewportExt(double xn, double xd, double yn, double yd) {
        if (xd != 0 && yd != 0) SetViewportExt(dc.vex * xn / xd, dc.vey * yn / yd);
    }
    double ScaleX() const {
        if (dc.mapMode == MM_TEXT) return 1;
        double x = dc.vex / dc.wex;
        if (dc.mapMode == MM_ISOTROPIC) return std::copysign(std::min(std::fabs(x), std::fabs(dc.vey / dc.wey)), x);
        return x;
    }
    double ScaleY() const {
        if (dc.mapMode == MM_TEXT) return 1;
        double y = dc.vey / dc.wey;
        if (dc.mapMode == MM_ISOTROPIC) return std::copysign(std::min(std::fabs(y), std::fabs(dc.vex / dc.wex)), y);
        return y;
    }
    static int Clamp(double v) {
        if (!(v == v)) return 0;
        return static_cast<int>(std::lround(std::clamp(v, -MaxCoordinate, MaxCoordinate)));
    }
    TPoint Map(double x, double y) const {
        double dx = (x - dc.wox) * ScaleX() + dc.vox;
        double dy = (y - dc.woy) * ScaleY() + dc.voy;
        return TPoint{Clamp(ox_ + (dx - frame_.left) * sx_), Clamp(oy_ + (dy - frame_.top) * sy_)};
    }
    double PixelsX(double v) const { return std::fabs(v * ScaleX() * sx_); }
    double PixelsY(double v) const { return std::fabs(v * ScaleY() * sy_); }
    TRect MapRect(double l, double t, double r, double b) const {
        TPoint a = Map(l, t), c = Map(r, b);
        return Rect(std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y));
    }

    // ---- state and objects ----
    void Save() {
        if (saved_.size() < MaxSavedStates) saved_.push_back(dc);
    }
    void Restore(int which) {
        // Negative: relative to the last saved state; positive: the n-th saved state.
        int64_t n = static_cast<int64_t>(saved_.size());
        int64_t index = which < 0 ? n + which : static_cast<int64_t>(which) - 1;
        if (index < 0 || index >= n) return;
        dc = saved_[static_cast<size_t>(index)];
        saved_.resize(static_cast<size_t>(index));
    }
    MetaObject* Slot(uint32_t index) { return index < objects_.size() ? &objects_[index] : nullptr; }
    void Select(uint32_t index) {
        if (index & 0x80000000u) return SelectStock(index & 0x7FFFFFFFu);
        MetaObject* o = Slot(index);
        if (!o) return;
        if (o->kind == MetaKind::Pen) dc.pen = o->pen;
        if (o->kind == MetaKind::Brush) dc.brush = o->brush;
        if (o->kind == MetaKind::Font) dc.font = o->font;
    }
    void SelectStock(uint32_t stock) {
        static const TColor greys[] = {clWhite, RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), clBlack};
        if (stock <= 4) dc.brush = LogBrush{BS_SOLID, greys[stock], 0};
        if (stock == 5) dc.brush = LogBrush{BS_NULL, clWhite, 0};
        if (stock == 6) dc.pen = LogPen{0, 0, true, clWhite};
        if (stock == 7) dc.pen = LogPen{0, 0, true, clBlack};
        if (stock == 8) dc.pen = LogPen{PS_NULL, 0, true, clBlack};
        if (stock >= 10 && stock <= 17) dc.font = LogFont{};
    }
    void Delete(uint32_t index) {
        if (MetaObject* o = Slot(index)) *o = MetaObject{};
    }

    // ---- drawing ----
    void ApplyPen() {
        TPen& p = cv_.Pen();
        int style = dc.pen.style & PS_STYLE_MASK;
        p.SetStyle(style <= static_cast<int>(psAlternate) ? static_cast<TPenStyle>(style) : psSolid);
        p.SetColor(dc.pen.color);
        int width = dc.pen.cosmetic ? 1 : Clamp(PixelsX(dc.pen.width));
        p.SetWidth(std::clamp(width, 1, 1000));
        p.SetMode(static_cast<TPenMode>(std::clamp(dc.rop2 - 1, 0, 15)));
    }
    void ApplyBrush() {
        TBrush& b = cv_.Brush();
        b.SetBitmap(nullptr);
        b.SetColor(dc.brush.color);
        if (dc.brush.style == BS_NULL)
            b.SetStyle(bsClear);
        else if (dc.brush.style == BS_HATCHED && dc.brush.hatch >= 0 && dc.brush.hatch <= 5)
            b.SetStyle(static_cast<TBrushStyle>(bsHorizontal + dc.brush.hatch));
        else
            b.SetStyle(bsSolid);
    }
    void Figures() {
        ApplyPen();
        ApplyBrush();
    }
    void Lines() {
        ApplyPen();
    }

    void MoveTo(double x, double y) {
        dc.curX = x;
        dc.curY = y;
    }
    void LineTo(double x, double y) {
        Lines();
        TPoint a = Map(dc.curX, dc.curY), b = Map(x, y);
        cv_.MoveTo(a.X, a.Y);
        cv_.LineTo(b.X, b.Y);
        MoveTo(x, y);
    }
    void Points(MetaPoly kind, std::vector<TPoint> pts, double lastX, double lastY) {
        if (kind == MetaPoly::LineTo || kind == MetaPoly::BezierTo) {
            pts.insert(pts.begin(), Map(dc.curX, dc.curY));
            MoveTo(lastX, lastY);
        }
        if (pts.empty()) return;
        switch (kind) {
            case MetaPoly::Gon:
                Figures();
                cv_.Polygon(pts);
                break;
            case MetaPoly::Bezier:
            case MetaPoly::BezierTo:
                Lines();
                cv_.PolyBezier(pts);
                break;
            default:
                Lines();
                cv_.Polyline(pts);
                break;
        }
    }
    void Rectangle(double l, double t, double r, double b) {
        Figures();
        TRect q = MapRect(l, t, r, b);
        cv_.Rectangle(q.Left, q.Top, q.Right, q.Bottom);
    }
    void RoundRect(double l, double t, double r, double b, double w, double h) {
        Figures();
        TRect q = MapRect(l, t, r, b);
        cv_.RoundRect(q.Left, q.Top, q.Right, q.Bottom, Clamp(PixelsX(w)), Clamp(PixelsY(h)));
    }
    void Ellipse(double l, double t, double r, double b) {
        Figures();
        TRect q = MapRect(l, t, r, b);
        cv_.Ellipse(q.Left, q.Top, q.Right, q.Bottom);
    }
    void ArcFigure(MetaOp kind, double l, double t, double r, double b, double x1, double y1, double x2, double y2) {
        TRect q = MapRect(l, t, r, b);
        TPoint s = Map(x1, y1), e = Map(x2, y2);
        if (kind == MetaOp::Arc) {
            Lines();
            cv_.Arc(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
            return;
        }
        Figures();
        if (kind == MetaOp::Chord)
            cv_.Chord(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
        else
            cv_.Pie(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
    }
    void Fill(double l, double t, double r, double b, TColor color) {
        cv_.Brush().SetBitmap(nullptr);
        cv_.Brush().SetColor(color);
        cv_.Brush().SetStyle(bsSolid);
        cv_.FillRect(MapRect(l, t, r, b));
    }
    void PatBlt(double l, double t, double r, double b, uint32_t rop) {
        if (rop == 0x00000042) return Fill(l, t, r, b, clBlack);
        if (rop == 0x00FF0062) return Fill(l, t, r, b, clWhite);
        if (rop != 0x00F00021 || dc.brush.style == BS_NULL) return;  // only the pattern copy
        ApplyBrush();
        cv_.FillRect(MapRect(l, t, r, b));
    }
    void Text(double x, double y, const std::string& text, const double* opaqueRect) {
        if (opaqueRect) Fill(opaqueRect[0], opaqueRect[1], opaqueRect[2], opaqueRect[3], dc.bkColor);
        TFont& f = cv_.Font();
        f.SetName(dc.font.face.empty() ? "Arial" : dc.font.face);
        int px = dc.font.height == 0 ? 16 : std::clamp(Clamp(PixelsY(dc.font.height)), 1, MaxFontPixels);
        f.SetHeight(dc.font.height > 0 ? px : -px);
        f.SetStyle(static_cast<TFontStyles>((dc.font.weight >= 600 ? fsBold : 0) | (dc.font.italic ? fsItalic : 0) |
                                            (dc.font.underline ? fsUnderline : 0) |
                                            (dc.font.strikeOut ? fsStrikeOut : 0)));
        f.SetColor(dc.textColor);
        cv_.Brush().SetBitmap(nullptr);
        cv_.Brush().SetColor(dc.bkColor);
        cv_.Brush().SetStyle(dc.bkMode == TRANSPARENT ? bsClear : bsSolid);
        bool updateCp = dc.textAlign & TA_UPDATECP;
        TPoint p = updateCp ? Map(dc.curX, dc.curY) : Map(x, y);
        int w = cv_.TextWidth(text), h = cv_.TextHeight(text);
        if ((dc.textAlign & TA_CENTER) == TA_CENTER)
            p.X -= w / 2;
        else if (dc.textAlign & TA_RIGHT)
            p.X -= w;
        if ((dc.textAlign & TA_BASELINE) == TA_BASELINE)
            p.Y -= h * 4 / 5;  // the ascent of the usual faces
        else if (dc.textAlign & TA_BOTTOM)
            p.Y -= h;
        cv_.TextOut(p.X, p.Y, text);
        if (updateCp && (dc.textAlign & TA_CENTER) == 0) {
            double scale = ScaleX() * sx_;
            if (scale != 0) dc.curX += w / scale;
        }
    }
    // A decoded bitmap's part into a logical rectangle.
    void Bitmap(double x, double y, double w, double h, const MetaBitmap& bitmap) {
        cv_.DrawBitmap(MapRect(x, y, x + w, y + h), bitmap.picture, bitmap.source, false);
    }

    void Play(const MetaContent& c, const MetaRecord& r);

private:
    TCanvas& cv_;
    const MetaFrame& frame_;
    std::vector<MetaObject> objects_;
    std::vector<DcState> saved_;
    double sx_ = 1, sy_ = 1, ox_ = 0, oy_ = 0;
};

void Player::Play(const MetaContent& c, const MetaRecord& r) {
    const int32_t* v = r.v;
    switch (r.op) {
        case MetaOp::SetMapMode: return SetMapMode(v[0]);
        case MetaOp::SetBkMode: dc.bkMode = v[0]; return;
        case MetaOp::SetRop2: dc.rop2 = v[0]; return;
        case MetaOp::SetTextAlign: dc.textAlign = r.value; return;
        case MetaOp::SetTextColor: dc.textColor = ColorRef(r.value); return;
        case MetaOp::SetBkColor: dc.bkColor = ColorRef(r.value); return;
        case MetaOp::SetWindowOrg: dc.wox = v[0]; dc.woy = v[1]; return;
        case MetaOp::SetViewportOrg: dc.vox = v[0]; dc.voy = v[1]; return;
        case MetaOp::OffsetWindowOrg: dc.wox += v[0]; dc.woy += v[1]; return;
        case MetaOp::OffsetViewportOrg: dc.vox += v[0]; dc.voy += v[1]; return;
        case MetaOp::SetWindowExt: return SetWindowExt(v[0], v[1]);
        case MetaOp::SetViewportExt: return SetViewportExt(v[0], v[1]);
        case MetaOp::ScaleWindowExt: return ScaleWindowExt(v[0], v[1], v[2], v[3]);
        case MetaOp::ScaleViewportExt: return ScaleViewportExt(v[0], v[1], v[2], v[3]);
        case MetaOp::Save: return Save();
        case MetaOp::Restore: return Restore(v[0]);
        case MetaOp::Select: return Select(r.value);
        case MetaOp::Delete: return Delete(r.value);
        case MetaOp::Create:
            if (MetaObject* o = Slot(r.value)) *o = c.objects[r.count];
            return;
        case MetaOp::MoveTo: return MoveTo(v[0], v[1]);
        case MetaOp::LineTo: return LineTo(v[0], v[1]);
        case MetaOp::Points: {
            std::vector<TPoint> pts;
            pts.reserve(r.count);
            double lastX = 0, lastY = 0;
            for (uint32_t i = 0; i < r.count; ++i) {
                const MetaPoint& q = c.points[size_t(r.value) + i];
                lastX = q.x;
                lastY = q.y;
                pts.push_back(Map(lastX, lastY));
            }
            return Points(r.poly, std::move(pts), lastX, lastY);
        }
        case MetaOp::PolyPoints: {
            size_t at = r.value;
            for (uint32_t k = 0; k < r.count; ++k) {
                const uint32_t n = c.figureSizes[size_t(v[0]) + k];
                std::vector<TPoint> pts;
                pts.reserve(n);
                for (uint32_t i = 0; i < n; ++i, ++at) pts.push_back(Map(c.points[at].x, c.points[at].y));
                Points(r.poly, std::move(pts), 0, 0);
            }
            return;
        }
        case MetaOp::Rectangle: return Rectangle(v[0], v[1], v[2], v[3]);
        case MetaOp::Ellipse: return Ellipse(v[0], v[1], v[2], v[3]);
        case MetaOp::RoundRect: return RoundRect(v[0], v[1], v[2], v[3], v[4], v[5]);
        case MetaOp::Arc:
        case MetaOp::Chord:
        case MetaOp::Pie: return ArcFigure(r.op, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        case MetaOp::Text: {
            const double rect[4] = {double(v[2]), double(v[3]), double(v[4]), double(v[5])};
            return Text(v[0], v[1], c.texts[r.value], r.opaque ? rect : nullptr);
        }
        case MetaOp::PatBlt: {
            const double x = v[0], y = v[1];
            return PatBlt(x, y, x + v[2], y + v[3], r.value);
        }
        case MetaOp::Bitmap: return Bitmap(v[0], v[1], v[2], v[3], *c.bitmaps[r.value]);
    }
}

}  // namespace

void PlayMetafile(const MetaContent& c, TCanvas& canvas, const TRect& dest) {
    TPen pen = canvas.Pen();
    TBrush brush;
    brush.Assign(canvas.Brush());
    TFont font = canvas.Font();
    TPoint penPos = canvas.PenPos();

    Player pl(canvas, dest, c.frame, c.objectSlots);
    if (!c.enhanced) {
        const MetaFrame& f = c.frame;
        pl.dc.mapMode = MM_ANISOTROPIC;
        pl.dc.wox = f.windowLeft;
        pl.dc.woy = f.windowTop;
        pl.dc.wex = f.windowWidth ? f.windowWidth : 1;
        pl.dc.wey = f.windowHeight ? f.windowHeight : 1;
        pl.dc.vex = f.width;
        pl.dc.vey = f.height;
    }
    for (const MetaRecord& r : c.list) pl.Play(c, r);

    canvas.Pen().Assign(pen);
    canvas.Brush().Assign(brush);
    canvas.Font().Assign(font);
    canvas.SetPenPos(penPos);
}

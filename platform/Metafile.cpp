/*
 * Loads Windows metafiles, EMF and WMF, and redraws them by playing their records on a canvas.
 * LoadFromBytes walks the record chain once up to its end record, checks the sizes, and works out
 * the picture's size and its reference frame; the bytes themselves are kept. Draw walks the same
 * chain again and hands the records to PlayEmfRecord or PlayWmfRecord, which read the fields and
 * call one shared Player. The player keeps the drawing state in logical units and maps it to the
 * canvas. Draw relies on the sizes checked at loading; the record functions check that a record is
 * long enough for its fields.
 */
#include "Metafile.h"

#include "Pictures.h"
#include "SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic("Metafile image is not valid"); }

// Read byte by byte in little-endian order, so neither alignment nor the byte order of the machine
// matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr uint32_t EmrHeader = 1, EmrEof = 14;
// Saves beyond this depth are ignored, which bounds the memory that a file can ask for.
constexpr size_t MaxSavedStates = 1000;
// Two to the 24th: mapped points are cut to this range, so they fit an int with room for later
// sums such as text offsets.
constexpr double MaxCoordinate = 1 << 24;
constexpr int MaxFontPixels = 2000;

// The values are the numbers stored in the records. SetMapMode's range test needs MM_TEXT to be
// the lowest and MM_ANISOTROPIC the highest.
enum MapMode { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };
enum : uint32_t { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum : int { PS_NULL = 5, PS_STYLE_MASK = 0xF, PS_GEOMETRIC = 0x10000 };
enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };
enum : int { TRANSPARENT = 1 };
enum : uint32_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };

// The width is in logical units and is scaled only when something is drawn; a cosmetic pen ignores
// it.
struct LogPen {
    int style = 0;
    double width = 0;
    bool cosmetic = true;
    TColor color = clBlack;
};
struct LogBrush {
    int style = BS_SOLID;
    TColor color = clWhite;
    int hatch = 0;
};
// The sign of the height counts: positive is the height of the whole cell, negative that of the
// characters, and 0 asks for a default.
struct LogFont {
    double height = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    std::string face;
};

// Other marks an object that cannot be used here but still fills its slot, so that the indexes in
// later WMF records keep pointing at the right objects.
enum class Kind { None, Pen, Brush, Font, Other };
struct Object {
    Kind kind = Kind::None;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

// One device context: what Save copies and Restore brings back. Pen, brush and font are copies and
// not slot numbers, so deleting an object does not affect one already selected. The members
// starting with w are the window's origin and extent in logical units, those with v the viewport's
// in reference pixels.
struct DcState {
    int mapMode = MM_TEXT;
    double wox = 0, woy = 0, wex = 1, wey = 1;
    double vox = 0, voy = 0, vex = 1, vey = 1;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    TColor textColor = clBlack;
    TColor bkColor = clWhite;
    // Any value but TRANSPARENT paints the background colour behind text.
    int bkMode = 2;
    uint32_t textAlign = 0;
    int rop2 = 13;  // copy
    double curX = 0, curY = 0;
};

// The top byte is not part of the colour; the other three already have the order of TColor.
TColor ColorRef(uint32_t v) { return static_cast<TColor>(v & 0xFFFFFF); }

// Plays records onto a canvas: logical units through the window and viewport to the
// reference frame, and from there into the destination rectangle.
class Player {
public:
    // The frame is kept by reference and must outlive the player. Its width and height are
    // divisors here, and LoadFromBytes replaces values of zero or less by 1. All slots start free,
    // though only WMF records take them through FreeSlot.
    Player(TCanvas& canvas, const TRect& dest, const TMetafile::Frame& frame, size_t handles)
        : cv_(canvas), frame_(frame), objects_(handles) {
        for (size_t i = 0; i < handles; ++i) free_.insert(free_.end(), i);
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
        // With wex units and vex pixels to the millimetre, vex / wex is pixels per unit:
        // MM_LOMETRIC at 4 pixels a millimetre gives 4 / 10 = 0.4.
        switch (mode) {
            case MM_LOMETRIC: unitsPerMm = 10; break;
            case MM_HIMETRIC: unitsPerMm = 100; break;
            case MM_LOENGLISH: unitsPerMm = 100 / 25.4; break;
            case MM_HIENGLISH: unitsPerMm = 1000 / 25.4; break;
            case MM_TWIPS: unitsPerMm = 1440 / 25.4; break;
            // The other modes keep the extents they find, so a WMF that selects MM_ANISOTROPIC
            // itself still has those that Draw set up.
            default: return;
        }
        dc.wex = dc.wey = unitsPerMm;
        dc.vex = frame_.pixelsPerMmX;
        // Negative because y grows upwards in the fixed modes and downwards on the canvas.
        dc.vey = -frame_.pixelsPerMmY;
    }
    bool ExtentsFixed() const { return dc.mapMode != MM_ISOTROPIC && dc.mapMode != MM_ANISOTROPIC; }
    void SetWindowExt(double x, double y) {
        // Only the two free modes let a file set extents. A zero is refused because ScaleX and
        // ScaleY divide by the window extent.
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
        // The product goes through SetWindowExt, so a fixed mode or a result of zero leaves the
        // extent unchanged.
        if (xd != 0 && yd != 0) SetWindowExt(dc.wex * xn / xd, dc.wey * yn / yd);
    }
    void ScaleViewportExt(double xn, double xd, double yn, double yd) {
        if (xd != 0 && yd != 0) SetViewportExt(dc.vex * xn / xd, dc.vey * yn / yd);
    }
    double ScaleX() const {
        // One unit is one pixel here, whatever extents an earlier mode has left behind.
        if (dc.mapMode == MM_TEXT) return 1;
        double x = dc.vex / dc.wex;
        // Isotropic units are square: both axes take the smaller magnitude, each with its own
        // sign. With 2 across and -0.5 down, ScaleX gives 0.5 and ScaleY -0.5.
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
        // Only NaN differs from itself. std::clamp would let it through to lround, which has no
        // defined result for it.
        if (!(v == v)) return 0;
        return static_cast<int>(std::lround(std::clamp(v, -MaxCoordinate, MaxCoordinate)));
    }
    // Goes from logical units to reference pixels through window and viewport, then from the
    // reference frame into the destination. With window origin 100, scale 0.5, viewport origin 0,
    // frame left 10, sx_ 2 and ox_ 5, x = 300 gives dx = 100 and then 5 + 90 * 2 = 185.
    TPoint Map(double x, double y) const {
        double dx = (x - dc.wox) * ScaleX() + dc.vox;
        double dy = (y - dc.woy) * ScaleY() + dc.voy;
        return TPoint{Clamp(ox_ + (dx - frame_.left) * sx_), Clamp(oy_ + (dy - frame_.top) * sy_)};
    }
    // A length has no origin and no sign, so pen widths and font heights stay positive on a
    // mirrored axis.
    double PixelsX(double v) const { return std::fabs(v * ScaleX() * sx_); }
    double PixelsY(double v) const { return std::fabs(v * ScaleY() * sy_); }
    // The corners are sorted after mapping, because a negative scale swaps left with right or top
    // with bottom.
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
        // With three saved states, -1 gives index 2, the newest, and 1 gives index 0, the oldest.
        // A 0 becomes -1 and is ignored.
        int64_t index = which < 0 ? n + which : static_cast<int64_t>(which) - 1;
        if (index < 0 || index >= n) return;
        dc = saved_[static_cast<size_t>(index)];
        // The restored state leaves the stack together with those saved after it.
        saved_.resize(static_cast<size_t>(index));
    }
    // Null for an index beyond the table; the callers then skip the record.
    Object* Slot(uint32_t index) { return index < objects_.size() ? &objects_[index] : nullptr; }
    // WMF: a new object takes the first free slot.
    Object* FreeSlot() {
        if (free_.empty()) return nullptr;
        // The set is sorted, so its first element is the lowest free slot.
        size_t index = *free_.begin();
        free_.erase(free_.begin());
        return &objects_[index];
    }
    void Select(uint32_t index) {
        // The top bit marks a stock object, which has no slot. WMF records pass 16-bit indexes and
        // so never reach this branch.
        if (index & 0x80000000u) return SelectStock(index & 0x7FFFFFFFu);
        Object* o = Slot(index);
        if (!o) return;
        // An empty slot or an object of kind Other matches none of these and leaves the state as
        // it is.
        if (o->kind == Kind::Pen) dc.pen = o->pen;
        if (o->kind == Kind::Brush) dc.brush = o->brush;
        if (o->kind == Kind::Font) dc.font = o->font;
    }
    // Stock objects are built on the spot. The stock pens have width 0 and are cosmetic, so they
    // stay one pixel wide at any scale.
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
        if (Object* o = Slot(index)) {
            *o = Object{};
            // Being a set, free_ holds a slot once even if a file deletes it twice; otherwise two
            // new objects could share it.
            free_.insert(index);
        }
    }

    // ---- drawing ----
    void ApplyPen() {
        // Done before each figure and not at selection, because the pen's width in pixels depends
        // on the mapping in force at that moment.
        TPen& p = cv_.Pen();
        int style = dc.pen.style & PS_STYLE_MASK;
        // The mask removes the type bits above the line style; a style beyond the known ones is
        // drawn solid.
        p.SetStyle(style <= static_cast<int>(psAlternate) ? static_cast<TPenStyle>(style) : psSolid);
        p.SetColor(dc.pen.color);
        int width = dc.pen.cosmetic ? 1 : Clamp(PixelsX(dc.pen.width));
        // At least one pixel, so that a thin pen does not vanish: width 3 at a total scale of 0.1
        // rounds to 0 and becomes 1.
        p.SetWidth(std::clamp(width, 1, 1000));
        p.SetMode(static_cast<TPenMode>(std::clamp(dc.rop2 - 1, 0, 15)));
    }
    void ApplyBrush() {
        // Fill and Text put colours of their own into the canvas brush, so the selected brush has
        // to be set again for each filled figure.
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
        // The position stays in logical units, so a mapping change before the next LineTo also
        // applies to that line's start.
        MoveTo(x, y);
    }
    enum class Poly { Line, Gon, Bezier, LineTo, BezierTo };
    // pts are already canvas points, while lastX and lastY are logical, as the current position
    // must be. Only LineTo and BezierTo start from that position and move it; the other kinds
    // ignore the last two arguments.
    void Points(Poly kind, std::vector<TPoint> pts, double lastX, double lastY) {
        if (kind == Poly::LineTo || kind == Poly::BezierTo) {
            pts.insert(pts.begin(), Map(dc.curX, dc.curY));
            MoveTo(lastX, lastY);
        }
        if (pts.empty()) return;
        switch (kind) {
            case Poly::Gon:
                Figures();
                cv_.Polygon(pts);
                break;
            case Poly::Bezier:
            case Poly::BezierTo:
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
        // The corner sizes are lengths, so they are scaled without the origins that Map would add.
        cv_.RoundRect(q.Left, q.Top, q.Right, q.Bottom, Clamp(PixelsX(w)), Clamp(PixelsY(h)));
    }
    void Ellipse(double l, double t, double r, double b) {
        Figures();
        TRect q = MapRect(l, t, r, b);
        cv_.Ellipse(q.Left, q.Top, q.Right, q.Bottom);
    }
    enum class Curve { Arc, Chord, Pie };
    void ArcFigure(Curve kind, double l, double t, double r, double b, double x1, double y1, double x2, double y2) {
        TRect q = MapRect(l, t, r, b);
        TPoint s = Map(x1, y1), e = Map(x2, y2);
        // An arc is an open line and needs only the pen; chord and pie are closed and take the
        // brush as well.
        if (kind == Curve::Arc) {
            Lines();
            cv_.Arc(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
            return;
        }
        Figures();
        if (kind == Curve::Chord)
            cv_.Chord(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
        else
            cv_.Pie(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
    }
    // Changes the canvas brush but not dc.brush, which ApplyBrush brings back for the next figure.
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
        // Filled first, because the text is drawn over it.
        if (opaqueRect) Fill(opaqueRect[0], opaqueRect[1], opaqueRect[2], opaqueRect[3], dc.bkColor);
        TFont& f = cv_.Font();
        f.SetName(dc.font.face.empty() ? "Arial" : dc.font.face);
        // Height 0 means 16 pixels; other heights are scaled and held to 1..MaxFontPixels. The
        // scaling drops the sign and the next line restores it: -40 at a scale of 0.5 gives 20
        // pixels, set as -20.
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
        // TA_CENTER includes the bit of TA_RIGHT, so it is compared whole and first. A
        // right-aligned value of 2 gives 2 & 6 = 2, which is not 6, and falls to the next branch.
        if ((dc.textAlign & TA_CENTER) == TA_CENTER)
            p.X -= w / 2;
        else if (dc.textAlign & TA_RIGHT)
            p.X -= w;
        // The same holds for TA_BASELINE, which includes the bit of TA_BOTTOM. With h = 20,
        // baseline text moves up by 16 and bottom-aligned text by 20.
        if ((dc.textAlign & TA_BASELINE) == TA_BASELINE)
            p.Y -= h * 4 / 5;  // the ascent of the usual faces
        else if (dc.textAlign & TA_BOTTOM)
            p.Y -= h;
        cv_.TextOut(p.X, p.Y, text);
        // Only left-aligned text moves the current position. The width is in pixels and goes back
        // to logical units: 50 pixels at a scale of 0.5 advance it by 100.
        if (updateCp && (dc.textAlign & TA_CENTER) == 0) {
            double scale = ScaleX() * sx_;
            if (scale != 0) dc.curX += w / scale;
        }
    }
    // A device-independent bitmap (header with palette, then pixels) into a logical rectangle.
    void Bitmap(double x, double y, double w, double h, const uint8_t* bmi, size_t bmiSize, const uint8_t* bits,
                size_t bitsSize, int64_t srcX, int64_t srcY, int64_t srcW, int64_t srcH) {
        // 40 bytes is the shortest header taken here, and the height at offset 8 is read from it
        // further down.
        if (bmiSize < 40 || bmiSize > TMetafile::MaxFileSize || bitsSize > TMetafile::MaxFileSize) return;
        // Joins the two blocks into a BMP file in memory, so that TBitmap's reader deals with
        // depths and palettes. The file header takes 14 bytes, with the file size at 2 and the
        // start of the pixels at 10: a header and palette of 104 bytes put the pixels at 118.
        std::vector<uint8_t> file(14 + bmiSize + bitsSize);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, static_cast<uint32_t>(file.size()));
        put32(10, static_cast<uint32_t>(14 + bmiSize));
        std::memcpy(file.data() + 14, bmi, bmiSize);
        if (bitsSize) std::memcpy(file.data() + 14 + bmiSize, bits, bitsSize);
        TBitmap bmp;
        try {
            bmp.LoadFromBytes(file.data(), file.size());
        } catch (const Exception&) {
            // A bitmap that cannot be read is left out, and the records after it still play.
            return;
        }
        bool bottomUp = S32(bmi + 8) > 0;
        // A positive height means that the rows are stored from the bottom up and srcY counts from
        // below: with height 100, srcY 10 and srcH 30 the top row is 60.
        int64_t top = bottomUp ? bmp.Height() - srcY - srcH : srcY;
        // Cuts the source to the bitmap. The sums of 32-bit record fields are taken in 64 bits and
        // cannot overflow; a size of zero or less ends up empty and draws nothing.
        int64_t l = std::clamp<int64_t>(srcX, 0, bmp.Width()), t = std::clamp<int64_t>(top, 0, bmp.Height());
        int64_t r = std::clamp<int64_t>(srcX + srcW, 0, bmp.Width()), b = std::clamp<int64_t>(top + srcH, 0, bmp.Height());
        if (r <= l || b <= t) return;
        TRect src = Rect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b));
        cv_.DrawBitmap(MapRect(x, y, x + w, y + h), bmp, src, false);
    }

private:
    TCanvas& cv_;
    const TMetafile::Frame& frame_;
    std::vector<Object> objects_;
    std::set<size_t> free_;  // WMF: the empty slots
    std::vector<DcState> saved_;
    double sx_ = 1, sy_ = 1, ox_ = 0, oy_ = 0;
};

// ---- EMF ----

// Record fields are read only after the record was found long enough.
struct Record {
    const uint8_t* p;
    size_t size;
    // Takes 64 bits, so that a count from the file times its element size does not wrap before the
    // comparison.
    bool Has(uint64_t bytes) const { return bytes <= size; }
    int32_t I(size_t at) const { return S32(p + at); }
    uint32_t U(size_t at) const { return U32(p + at); }
    // A block (offset, size) of the record, or null when it lies outside.
    const uint8_t* Block(uint32_t offset, uint32_t bytes) const {
        // In 32 bits an offset of 0xFFFFFFF8 plus 16 bytes would wrap to 8 and pass. An offset
        // below 8 would point into the record's own type and size.
        if (static_cast<uint64_t>(offset) + bytes > size || offset < 8) return nullptr;
        return p + offset;
    }
};

// chars counts 16-bit units, and the caller must have checked that twice as many bytes are there.
// A unit above 0x7F becomes a question mark, so a surrogate pair gives two.
std::string FromUtf16(const uint8_t* p, size_t chars) {
    std::string s;
    s.reserve(chars);
    for (size_t i = 0; i < chars; ++i) {
        uint16_t c = U16(p + 2 * i);
        s += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return s;
}

// The count is at 24 and the points start at 28, as 16-bit pairs when small is set and 32-bit
// pairs otherwise. The points are mapped at once, but the last one is also kept in logical units
// for the kinds that move the current position.
void EmfPoints(Player& pl, const Record& r, Player::Poly kind, bool small) {
    if (!r.Has(28)) return;
    uint64_t count = r.U(24), each = small ? 4 : 8;
    // A count that the record cannot hold drops the whole record: 3 points of 8 bytes need 52
    // bytes.
    if (!r.Has(28 + count * each)) return;
    std::vector<TPoint> pts;
    pts.reserve(static_cast<size_t>(count));
    double lx = 0, ly = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* q = r.p + 28 + i * each;
        lx = small ? S16(q) : S32(q);
        ly = small ? S16(q + 2) : S32(q + 4);
        pts.push_back(pl.Map(lx, ly));
    }
    pl.Points(kind, std::move(pts), lx, ly);
}

// The number of outlines is at 24, the total of points at 28, one count for each outline from 32,
// and then the points of all outlines in one run: with 2 outlines they start at 40.
void EmfPolyPoints(Player& pl, const Record& r, bool polygon, bool small) {
    if (!r.Has(32)) return;
    uint64_t polys = r.U(24), total = r.U(28), each = small ? 4 : 8;
    uint64_t pointsAt = 32 + polys * 4;
    if (!r.Has(pointsAt + total * each)) return;
    uint64_t used = 0;
    for (uint64_t k = 0; k < polys; ++k) {
        uint64_t n = r.U(static_cast<size_t>(32 + k * 4));
        // used never exceeds total, so the subtraction cannot wrap. A count beyond the remaining
        // points ends the record; the outlines before it stay drawn.
        if (n > total - used) return;
        std::vector<TPoint> pts;
        pts.reserve(static_cast<size_t>(n));
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* q = r.p + pointsAt + (used + i) * each;
            pts.push_back(small ? pl.Map(S16(q), S16(q + 2)) : pl.Map(S32(q), S32(q + 4)));
        }
        used += n;
        pl.Points(polygon ? Player::Poly::Gon : Player::Poly::Line, std::move(pts), 0, 0);
    }
}

// Width 0, and every cosmetic pen of EXTCREATEPEN, is one pixel whatever the mapping.
LogPen PenOf(int style, double width, TColor color, bool cosmetic) {
    return LogPen{style, width, cosmetic || width == 0, color};
}

// Works through the types in groups: point lists, which check their own length, then short records
// by the length they share, then those that need a length of their own. A field is thus read only
// after its length was checked, and a short or unknown record does nothing.
void PlayEmfRecord(Player& pl, uint32_t type, const Record& r) {
    using P = Player::Poly;
    switch (type) {
        case 2: return EmfPoints(pl, r, P::Bezier, false);
        case 3: return EmfPoints(pl, r, P::Gon, false);
        case 4: return EmfPoints(pl, r, P::Line, false);
        case 5: return EmfPoints(pl, r, P::BezierTo, false);
        case 6: return EmfPoints(pl, r, P::LineTo, false);
        case 7: return EmfPolyPoints(pl, r, false, false);
        case 8: return EmfPolyPoints(pl, r, true, false);
        case 85: return EmfPoints(pl, r, P::Bezier, true);
        case 86: return EmfPoints(pl, r, P::Gon, true);
        case 87: return EmfPoints(pl, r, P::Line, true);
        case 88: return EmfPoints(pl, r, P::BezierTo, true);
        case 89: return EmfPoints(pl, r, P::LineTo, true);
        case 90: return EmfPolyPoints(pl, r, false, true);
        case 91: return EmfPolyPoints(pl, r, true, true);
        default: break;
    }
    if (r.Has(16)) {  // records of one point or two values
        double a = r.I(8), b = r.I(12);
        switch (type) {
            case 9: return pl.SetWindowExt(a, b);
            case 10: pl.dc.wox = a; pl.dc.woy = b; return;
            case 11: return pl.SetViewportExt(a, b);
            case 12: pl.dc.vox = a; pl.dc.voy = b; return;
            case 27: return pl.MoveTo(a, b);
            case 54: return pl.LineTo(a, b);
            default: break;
        }
    }
    if (r.Has(12)) {  // records of one value
        uint32_t v = r.U(8);
        switch (type) {
            case 17: return pl.SetMapMode(static_cast<int>(v));
            case 18: pl.dc.bkMode = static_cast<int>(v); return;
            case 20: pl.dc.rop2 = static_cast<int>(v); return;
            case 22: pl.dc.textAlign = v; return;
            case 24: pl.dc.textColor = ColorRef(v); return;
            case 25: pl.dc.bkColor = ColorRef(v); return;
            case 34: return pl.Restore(static_cast<int32_t>(v));
            case 37: return pl.Select(v);
            case 40: return pl.Delete(v);
            default: break;
        }
    }
    switch (type) {
        case 31:
        case 32:
            if (!r.Has(24)) return;
            if (type == 31) return pl.ScaleViewportExt(r.I(8), r.I(12), r.I(16), r.I(20));
            return pl.ScaleWindowExt(r.I(8), r.I(12), r.I(16), r.I(20));
        case 33: return pl.Save();
        case 38:  // CREATEPEN
            if (!r.Has(28)) return;
            // EMF records name their slot, so FreeSlot plays no part and an object already there
            // is replaced. The pen's width is the x of a point, which is why the value at 20 is
            // passed over.
            if (Object* o = pl.Slot(r.U(8))) *o = Object{Kind::Pen, PenOf(r.I(12), r.I(16), ColorRef(r.U(24)), false), {}, {}};
            return;
        case 95: {  // EXTCREATEPEN
            if (!r.Has(44)) return;
            int style = r.I(28);
            // A pen made with an empty brush leaves no line, whatever its line style says.
            if (r.U(36) == BS_NULL) style = PS_NULL;
            if (Object* o = pl.Slot(r.U(8)))
                *o = Object{Kind::Pen, PenOf(style, r.U(32), ColorRef(r.U(40)), !(style & PS_GEOMETRIC)), {}, {}};
            return;
        }
        case 39:  // CREATEBRUSHINDIRECT
            if (!r.Has(24)) return;
            if (Object* o = pl.Slot(r.U(8)))
                *o = Object{Kind::Brush, {}, LogBrush{r.I(12), ColorRef(r.U(16)), r.I(20)}, {}};
            return;
        case 82: {  // EXTCREATEFONTINDIRECTW
            if (!r.Has(40)) return;
            LogFont f;
            f.height = r.I(12);
            f.weight = r.I(28);
            f.italic = r.p[32];
            f.underline = r.p[33];
            f.strikeOut = r.p[34];
            // The face name starts at 40 and has at most 32 units; a shorter record gives fewer,
            // and the name ends at the first zero.
            size_t chars = std::min<size_t>(32, (r.size - 40) / 2);
            std::string face = FromUtf16(r.p + 40, chars);
            f.face = face.substr(0, face.find('\0'));
            if (Object* o = pl.Slot(r.U(8))) *o = Object{Kind::Font, {}, {}, f};
            return;
        }
        case 42:
        case 43:
            if (!r.Has(24)) return;
            if (type == 42) return pl.Ellipse(r.I(8), r.I(12), r.I(16), r.I(20));
            return pl.Rectangle(r.I(8), r.I(12), r.I(16), r.I(20));
        case 44:
            if (!r.Has(32)) return;
            return pl.RoundRect(r.I(8), r.I(12), r.I(16), r.I(20), r.I(24), r.I(28));
        case 45:
        case 46:
        case 47: {
            if (!r.Has(40)) return;
            auto kind = type == 45 ? Player::Curve::Arc : type == 46 ? Player::Curve::Chord : Player::Curve::Pie;
            return pl.ArcFigure(kind, r.I(8), r.I(12), r.I(16), r.I(20), r.I(24), r.I(28), r.I(32), r.I(36));
        }
        case 83:
        case 84: {  // EXTTEXTOUTA / W
            if (!r.Has(76)) return;
            uint64_t chars = r.U(44), bytes = chars * (type == 84 ? 2 : 1);
            // Twice the character count may need more than 32 bits, and the cast for Block would
            // cut it to a small length that passes.
            if (bytes > 0xFFFFFFFFu) return;
            const uint8_t* s = r.Block(r.U(48), static_cast<uint32_t>(bytes));
            // A text without characters may have offset 0, for which Block gives null; it goes on
            // because its rectangle may still have to be filled.
            if (!s && chars) return;
            std::string text = type == 84 ? FromUtf16(s, static_cast<size_t>(chars))
                                          : std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(chars));
            double rect[4] = {double(r.I(56)), double(r.I(60)), double(r.I(64)), double(r.I(68))};
            // An empty or reversed rectangle counts as none, since MapRect would turn a reversed
            // one into a real area.
            bool opaque = (r.U(52) & ETO_OPAQUE) && rect[2] > rect[0] && rect[3] > rect[1];
            return pl.Text(r.I(36), r.I(40), text, opaque ? rect : nullptr);
        }
        case 76:
        case 77: {  // BITBLT / STRETCHBLT
            if (!r.Has(type == 76 ? 100 : 108)) return;
            double x = r.I(24), y = r.I(28), w = r.I(32), h = r.I(36);
            uint32_t rop = r.U(40);
            // No bitmap header means no source, so the record is a plain fill with the brush,
            // black or white.
            if (r.U(88) == 0) return pl.PatBlt(x, y, x + w, y + h, rop);
            const uint8_t* bmi = r.Block(r.U(84), r.U(88));
            const uint8_t* bits = r.Block(r.U(92), r.U(96));
            // A usage other than 0 means that the palette holds indexes and not colours, so there
            // is nothing to take the colours from.
            if (!bmi || !bits || r.U(80) != 0) return;
            // BITBLT copies without scaling and gives one size for source and destination;
            // STRETCHBLT has a source size of its own at 100.
            int64_t sw = type == 76 ? r.I(32) : r.I(100), sh = type == 76 ? r.I(36) : r.I(104);
            return pl.Bitmap(x, y, w, h, bmi, r.U(88), bits, r.U(96), r.I(44), r.I(48), sw, sh);
        }
        case 80:
        case 81: {  // SETDIBITSTODEVICE / STRETCHDIBITS
            if (!r.Has(type == 80 ? 76 : 80)) return;
            const uint8_t* bmi = r.Block(r.U(48), r.U(52));
            const uint8_t* bits = r.Block(r.U(56), r.U(60));
            if (!bmi || !bits || r.U(64) != 0) return;
            // SETDIBITSTODEVICE has no destination size, so the source size at 40 and 44 serves
            // for both.
            double w = type == 80 ? r.I(40) : r.I(72), h = type == 80 ? r.I(44) : r.I(76);
            return pl.Bitmap(r.I(24), r.I(28), w, h, bmi, r.U(52), bits, r.U(60), r.I(32), r.I(36), r.I(40), r.I(44));
        }
        default:
            return;  // not played
    }
}

// ---- WMF ----

struct WmfRecord {
    const uint8_t* p;
    size_t size;
    // Counts the 16-bit words after the size and the function number. LoadFromBytes refuses
    // records below 6 bytes, so the subtraction cannot wrap.
    size_t Params() const { return (size - 6) / 2; }
    int16_t P(size_t i) const { return S16(p + 6 + 2 * i); }
};

// Bytes of a packed DIB's header and palette, or 0 when the header is not one.
size_t PackedDibHeader(const uint8_t* p, size_t n) {
    if (n < 40) return 0;
    uint64_t header = U32(p);
    if (header < 40 || header > n) return 0;
    uint32_t bits = U16(p + 14), compression = U32(p + 16), used = U32(p + 32);
    // Up to 8 bits a pixel, a colour count of 0 means the full palette: for 8 bits that is 40 +
    // 256 * 4 = 1064 bytes. Deeper bitmaps have a palette only if the count says so.
    uint64_t colours = used ? used : (bits <= 8 ? (1u << bits) : 0);
    // After a 40-byte header, compression 3 adds three colour masks of 4 bytes; longer headers
    // hold the masks themselves.
    uint64_t total = header + colours * 4 + (header == 40 && compression == 3 ? 12 : 0);
    return total <= n ? static_cast<size_t>(total) : 0;
}

void WmfBitmap(Player& pl, const WmfRecord& r, size_t dibAt, double x, double y, double w, double h, int64_t sx,
               int64_t sy, int64_t sw, int64_t sh) {
    // A record that carries no bitmap can end at or before dibAt, and the length taken below would
    // then be zero or wrap.
    if (dibAt >= r.size) return;
    const uint8_t* dib = r.p + dibAt;
    size_t n = r.size - dibAt, header = PackedDibHeader(dib, n);
    if (!header) return;
    pl.Bitmap(x, y, w, h, dib, header, dib + header, n - header, sx, sy, sw, sh);
}

void WmfCreate(Player& pl, const Object& o) {
    // When the table is full the object is dropped.
    if (Object* slot = pl.FreeSlot()) *slot = o;
}

// Parameters are 16-bit words in the reverse order of the drawing call's arguments, so y comes
// before x and a denominator before its numerator. A colour fills two words and is read as one
// value from the record: parameter 0 lies at byte 6, parameter 3 at byte 12.
void PlayWmfRecord(Player& pl, uint16_t fn, const WmfRecord& r) {
    size_t n = r.Params();
    auto has = [&](size_t k) { return n >= k; };
    switch (fn) {
        case 0x0103: if (has(1)) pl.SetMapMode(r.P(0)); return;
        case 0x0102: if (has(1)) pl.dc.bkMode = r.P(0); return;
        case 0x0104: if (has(1)) pl.dc.rop2 = r.P(0); return;
        case 0x012E: if (has(1)) pl.dc.textAlign = static_cast<uint16_t>(r.P(0)); return;
        case 0x0201: if (has(2)) pl.dc.bkColor = ColorRef(U32(r.p + 6)); return;
        case 0x0209: if (has(2)) pl.dc.textColor = ColorRef(U32(r.p + 6)); return;
        case 0x020B: if (has(2)) { pl.dc.woy = r.P(0); pl.dc.wox = r.P(1); } return;
        case 0x020C: if (has(2)) pl.SetWindowExt(r.P(1), r.P(0)); return;
        case 0x020D: if (has(2)) { pl.dc.voy = r.P(0); pl.dc.vox = r.P(1); } return;
        case 0x020E: if (has(2)) pl.SetViewportExt(r.P(1), r.P(0)); return;
        case 0x020F: if (has(2)) { pl.dc.voy += r.P(0); pl.dc.vox += r.P(1); } return;
        case 0x0211: if (has(2)) { pl.dc.woy += r.P(0); pl.dc.wox += r.P(1); } return;
        case 0x0410: if (has(4)) pl.ScaleWindowExt(r.P(3), r.P(2), r.P(1), r.P(0)); return;
        case 0x0412: if (has(4)) pl.ScaleViewportExt(r.P(3), r.P(2), r.P(1), r.P(0)); return;
        case 0x001E: pl.Save(); return;
        case 0x0127: if (has(1)) pl.Restore(r.P(0)); return;
        // Without the cast an index from 0x8000 up would be sign-extended, and Select would take
        // its top bit for a stock object.
        case 0x012D: if (has(1)) pl.Select(static_cast<uint16_t>(r.P(0))); return;
        case 0x01F0: if (has(1)) pl.Delete(static_cast<uint16_t>(r.P(0))); return;
        case 0x02FA:  // CREATEPENINDIRECT
            if (has(5)) WmfCreate(pl, Object{Kind::Pen, PenOf(r.P(0), r.P(1), ColorRef(U32(r.p + 12)), false), {}, {}});
            return;
        case 0x02FC:  // CREATEBRUSHINDIRECT
            if (has(4)) WmfCreate(pl, Object{Kind::Brush, {}, LogBrush{r.P(0), ColorRef(U32(r.p + 8)), r.P(3)}, {}});
            return;
        case 0x02FB: {  // CREATEFONTINDIRECT
            // Nine words end at byte 24, where the face name begins, so the length computed below
            // cannot wrap.
            if (!has(9)) return;
            LogFont f;
            f.height = r.P(0);
            f.weight = r.P(4);
            f.italic = r.p[16];
            f.underline = r.p[17];
            f.strikeOut = r.p[18];
            size_t len = std::min<size_t>(32, r.size - 24);
            f.face.assign(reinterpret_cast<const char*>(r.p + 24), len);
            f.face = f.face.substr(0, f.face.find('\0'));
            WmfCreate(pl, Object{Kind::Font, {}, {}, f});
            return;
        }
        case 0x00F7:
        case 0x01F9:
        case 0x0142:
        case 0x06FF:  // palettes, pattern brushes, regions: they take a slot
            WmfCreate(pl, Object{Kind::Other, {}, {}, {}});
            return;
        case 0x0214: if (has(2)) pl.MoveTo(r.P(1), r.P(0)); return;
        case 0x0213: if (has(2)) pl.LineTo(r.P(1), r.P(0)); return;
        case 0x0325:
        case 0x0324: {  // POLYLINE, POLYGON
            if (!has(1)) return;
            size_t count = static_cast<uint16_t>(r.P(0));
            // The count has 16 bits, so this sum cannot overflow.
            if (!has(1 + 2 * count)) return;
            std::vector<TPoint> pts;
            pts.reserve(count);
            for (size_t i = 0; i < count; ++i) pts.push_back(pl.Map(r.P(1 + 2 * i), r.P(2 + 2 * i)));
            pl.Points(fn == 0x0324 ? Player::Poly::Gon : Player::Poly::Line, std::move(pts), 0, 0);
            return;
        }
        case 0x0538: {  // POLYPOLYGON
            if (!has(1)) return;
            size_t polys = static_cast<uint16_t>(r.P(0));
            if (!has(1 + polys)) return;
            // The word where the next outline's points begin. All the counts come first, so with 2
            // outlines the points start at word 3.
            size_t at = 1 + polys;
            for (size_t k = 0; k < polys; ++k) {
                size_t count = static_cast<uint16_t>(r.P(1 + k));
                if (!has(at + 2 * count)) return;
                std::vector<TPoint> pts;
                pts.reserve(count);
                for (size_t i = 0; i < count; ++i) pts.push_back(pl.Map(r.P(at + 2 * i), r.P(at + 2 * i + 1)));
                at += 2 * count;
                pl.Points(Player::Poly::Gon, std::move(pts), 0, 0);
            }
            return;
        }
        case 0x041B: if (has(4)) pl.Rectangle(r.P(3), r.P(2), r.P(1), r.P(0)); return;
        case 0x0418: if (has(4)) pl.Ellipse(r.P(3), r.P(2), r.P(1), r.P(0)); return;
        case 0x061C: if (has(6)) pl.RoundRect(r.P(5), r.P(4), r.P(3), r.P(2), r.P(1), r.P(0)); return;
        case 0x0817:
        case 0x0830:
        case 0x081A: {
            if (!has(8)) return;
            auto kind = fn == 0x0817 ? Player::Curve::Arc : fn == 0x0830 ? Player::Curve::Chord : Player::Curve::Pie;
            return pl.ArcFigure(kind, r.P(7), r.P(6), r.P(5), r.P(4), r.P(3), r.P(2), r.P(1), r.P(0));
        }
        case 0x0521: {  // TEXTOUT: length, text (even length), y, x
            if (!has(1)) return;
            // The text is padded to whole words: 5 characters take 3 words, which puts y in
            // parameter 4 and x in parameter 5.
            size_t len = static_cast<uint16_t>(r.P(0)), words = (len + 1) / 2;
            if (!has(1 + words + 2)) return;
            std::string text(reinterpret_cast<const char*>(r.p + 8), len);
            return pl.Text(r.P(2 + words), r.P(1 + words), text, nullptr);
        }
        case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rectangle], text
            if (!has(4)) return;
            size_t len = static_cast<uint16_t>(r.P(2));
            uint16_t options = static_cast<uint16_t>(r.P(3));
            size_t at = 4;
            double rect[4] = {0, 0, 0, 0};
            // Either flag means that a rectangle is stored, so the text starts four words later
            // even when the rectangle only clips and nothing is filled.
            bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
            if (hasRect) {
                if (!has(8)) return;
                for (int i = 0; i < 4; ++i) rect[i] = r.P(4 + static_cast<size_t>(i));
                at = 8;
            }
            if (!has(at + (len + 1) / 2)) return;
            std::string text(reinterpret_cast<const char*>(r.p + 6 + 2 * at), len);
            bool opaque = hasRect && (options & ETO_OPAQUE);
            return pl.Text(r.P(1), r.P(0), text, opaque ? rect : nullptr);
        }
        case 0x061D:  // PATBLT
            // The record holds width and height, while PatBlt takes the far corner.
            if (has(6)) pl.PatBlt(r.P(5), r.P(4), r.P(5) + r.P(3), r.P(4) + r.P(2), U32(r.p + 6));
            return;
        case 0x0B41:  // DIBSTRETCHBLT
            // The bitmap follows ten parameter words: 6 + 10 * 2 = 26.
            if (has(10))
                WmfBitmap(pl, r, 26, r.P(9), r.P(8), r.P(7), r.P(6), r.P(5), r.P(4), r.P(3), r.P(2));
            return;
        case 0x0F43:  // STRETCHDIB
            // Eleven words put the bitmap at 28. Parameter 2 is the colour usage, where only 0, a
            // palette of real colours, is played.
            if (has(11) && r.P(2) == 0)
                WmfBitmap(pl, r, 28, r.P(10), r.P(9), r.P(8), r.P(7), r.P(6), r.P(5), r.P(4), r.P(3));
            return;
        case 0x0940:  // DIBBITBLT
            // An unscaled copy: parameters 5 and 4 are width and height for both destination and
            // source. Eight words put the bitmap at 22.
            if (has(8))
                WmfBitmap(pl, r, 22, r.P(7), r.P(6), r.P(5), r.P(4), r.P(3), r.P(2), r.P(5), r.P(4));
            return;
        default:
            return;
    }
}

// A side of zero passes. The sides are tested before the product, so the multiplication sees only
// values within the limits and cannot overflow.
void CheckSize(int64_t w, int64_t h) {
    if (w < 0 || h < 0 || w > MaxBitmapSide || h > MaxBitmapSide || w * h > MaxBitmapPixels) Invalid();
}

}  // namespace

void TMetafile::LoadFromFile(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(ResolvePath(path), ec);
    // Refuses a file that is too large before it is read. If the size cannot be found out,
    // TGraphic::LoadFromFile meets the error itself.
    if (!ec && size > MaxFileSize) Invalid();
    TGraphic::LoadFromFile(path);
}

void TMetafile::LoadFromBytes(const uint8_t* data, size_t size) {
    // 18 bytes is the plain WMF header, the shortest start that is read below.
    if (size > MaxFileSize || size < 18) Invalid();
    Frame frame;
    size_t first = 0;
    int records = 0;
    int64_t width = 0, height = 0;
    // The length is tested first because the later tests and the fields up to byte 88 need it.
    // Whatever fails this test is tried as WMF.
    bool enhanced = size >= 88 && U32(data) == EmrHeader && U32(data + 40) == EmfSignature;
    if (enhanced) {
        uint32_t headerSize = U32(data + 4);
        if (headerSize < 88 || headerSize > size) Invalid();
        int32_t dev[2] = {S32(data + 72), S32(data + 76)}, mm[2] = {S32(data + 80), S32(data + 84)};
        // Pixels of the reference device over its size in millimetres; if any of the four is not
        // positive, the frame's preset resolution stays.
        if (dev[0] > 0 && dev[1] > 0 && mm[0] > 0 && mm[1] > 0) {
            frame.pixelsPerMmX = double(dev[0]) / mm[0];
            frame.pixelsPerMmY = double(dev[1]) / mm[1];
        }
        int64_t fl = S32(data + 24), ft = S32(data + 28), fr = S32(data + 32), fb = S32(data + 36);
        // The frame rectangle is in hundredths of a millimetre. A width of 2540 is 25.4 mm: at 4
        // pixels a millimetre the reference frame is 101.6 pixels wide, while the picture's own
        // width is 96, at 96 pixels to the inch.
        if (fr > fl && fb > ft) {
            frame.left = fl / 100.0 * frame.pixelsPerMmX;
            frame.top = ft / 100.0 * frame.pixelsPerMmY;
            frame.width = (fr - fl) / 100.0 * frame.pixelsPerMmX;
            frame.height = (fb - ft) / 100.0 * frame.pixelsPerMmY;
            width = static_cast<int64_t>(std::lround((fr - fl) * 96.0 / 2540));
            height = static_cast<int64_t>(std::lround((fb - ft) * 96.0 / 2540));
        } else {
            // Without a usable frame rectangle the bounds in device pixels serve. They include
            // their last pixel, so 0 to 99 is 100 wide.
            int64_t bl = S32(data + 8), bt = S32(data + 12), br = S32(data + 16), bb = S32(data + 20);
            if (br < bl || bb < bt) Invalid();
            frame.left = static_cast<double>(bl);
            frame.top = static_cast<double>(bt);
            width = br - bl + 1;
            height = bb - bt + 1;
            frame.width = static_cast<double>(width);
            frame.height = static_cast<double>(height);
        }
        frame.handles = U16(data + 56);
        // Records: each at least 8 bytes, a multiple of 4, inside the file; the last is EOF.
        size_t pos = 0;
        bool ended = false;
        // Starts at the header, which is a record itself. The minimum size makes each turn
        // advance, and Draw walks the chain again without repeating these tests.
        while (pos < size) {
            if (size - pos < 8) Invalid();
            uint32_t recordSize = U32(data + pos + 4);
            if (recordSize < 8 || recordSize % 4 != 0 || recordSize > size - pos) Invalid();
            if (++records > MaxRecords) Invalid();
            if (U32(data + pos) == EmrEof) {
                ended = true;
                break;
            }
            pos += recordSize;
        }
        if (!ended) Invalid();
    } else {
        size_t pos = 0;
        bool placeable = U32(data) == PlaceableKey;
        if (placeable) {
            // A placeable header of 22 bytes comes before the plain one of 18.
            if (size < 22 + 18) Invalid();
            int64_t l = S16(data + 6), t = S16(data + 8), r = S16(data + 10), b = S16(data + 12);
            int inch = U16(data + 14);
            if (r < l || b < t || inch == 0) Invalid();
            frame.windowLeft = static_cast<int>(l);
            frame.windowTop = static_cast<int>(t);
            frame.windowWidth = static_cast<int>(r - l);
            frame.windowHeight = static_cast<int>(b - t);
            frame.pixelsPerMmX = frame.pixelsPerMmY = inch / 25.4;
            // inch is the number of file units to the inch, so 1440 units with inch = 1440 make 96
            // pixels.
            width = static_cast<int64_t>(std::lround((r - l) * 96.0 / inch));
            height = static_cast<int64_t>(std::lround((b - t) * 96.0 / inch));
            pos = 22;
        }
        uint16_t type = U16(data + pos), headerWords = U16(data + pos + 2);
        if ((type != 1 && type != 2) || headerWords != 9) Invalid();
        frame.handles = U16(data + pos + 10);
        pos += 18;
        first = pos;
        bool haveExtent = false;
        bool ended = false;
        while (pos < size) {
            if (size - pos < 6) Invalid();
            uint64_t bytes = static_cast<uint64_t>(U32(data + pos)) * 2;
            if (bytes < 6 || bytes > size - pos) Invalid();
            if (++records > MaxRecords) Invalid();
            uint16_t fn = U16(data + pos + 4);
            // Function 0 ends the records. Unlike in an EMF, data that stops exactly after a
            // record is accepted too.
            if (fn == 0) {
                ended = true;
                break;
            }
            // Without a placeable header the size comes from the first window extent that has no
            // zero in it, and the origin from the last origin record before that. Ten bytes are
            // needed for the two parameters.
            if (!placeable && bytes >= 10) {
                int16_t y = S16(data + pos + 6), x = S16(data + pos + 8);
                if (fn == 0x020C && !haveExtent && x != 0 && y != 0) {
                    haveExtent = true;
                    frame.windowWidth = x;
                    frame.windowHeight = y;
                } else if (fn == 0x020B && !haveExtent) {
                    frame.windowLeft = x;
                    frame.windowTop = y;
                }
            }
            pos += static_cast<size_t>(bytes);
        }
        if (!ended && pos != size) Invalid();
        if (!placeable) {
            if (!haveExtent) Invalid();
            // A negative extent mirrors its axis. The sign stays in the frame's window values for
            // Draw, while the picture's size takes the magnitude.
            width = std::abs(frame.windowWidth);
            height = std::abs(frame.windowHeight);
        }
        frame.left = frame.top = 0;
        // At least 1, because the player divides by it; the picture's own width may still be 0.
        frame.width = frame.windowWidth ? std::abs(frame.windowWidth) : 1;
        frame.height = frame.windowHeight ? std::abs(frame.windowHeight) : 1;
    }
    CheckSize(width, height);
    if (frame.width <= 0) frame.width = 1;
    if (frame.height <= 0) frame.height = 1;

    // The members change only after the last check, so a refused file leaves the earlier picture
    // in place.
    data_.assign(data, data + size);
    enhanced_ = enhanced;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    records_ = records;
    first_ = first;
    frame_ = frame;
    Changed();
}

void TMetafile::Draw(TCanvas& canvas, const TRect& dest) const {
    if (data_.empty() || dest.Width() == 0 || dest.Height() == 0) return;
    // The canvas's own pen, brush and font come back afterwards.
    TPen pen = canvas.Pen();
    TBrush brush;
    brush.Assign(canvas.Brush());
    TFont font = canvas.Font();
    TPoint penPos = canvas.PenPos();

    // The player is given the frame that belongs to these bytes, with one slot for each handle the
    // header announced.
    Player pl(canvas, dest, frame_, frame_.handles);
    const uint8_t* d = data_.data();
    size_t size = data_.size();
    if (enhanced_) {
        // The record sizes need no new test, as LoadFromBytes has followed the same chain up to
        // the end record.
        for (size_t pos = 0; pos + 8 <= size;) {
            uint32_t type = U32(d + pos), recordSize = U32(d + pos + 4);
            if (type == EmrEof) break;
            if (type != EmrHeader) PlayEmfRecord(pl, type, Record{d + pos, recordSize});
            pos += recordSize;
        }
    } else {
        // In MM_TEXT, the default, the file's own extent records would be ignored. The window
        // starts as the whole frame, so a windowWidth of -200 gives 200 / -200 = -1 and x runs to
        // the left.
        pl.dc.mapMode = MM_ANISOTROPIC;
        pl.dc.wox = frame_.windowLeft;
        pl.dc.woy = frame_.windowTop;
        pl.dc.wex = frame_.windowWidth ? frame_.windowWidth : 1;
        pl.dc.wey = frame_.windowHeight ? frame_.windowHeight : 1;
        pl.dc.vex = frame_.width;
        pl.dc.vey = frame_.height;
        // first_ lies behind the headers: 18 bytes in, or 40 with a placeable header.
        for (size_t pos = first_; pos + 6 <= size;) {
            size_t bytes = static_cast<size_t>(U32(d + pos)) * 2;
            uint16_t fn = U16(d + pos + 4);
            if (fn == 0) break;
            PlayWmfRecord(pl, fn, WmfRecord{d + pos, bytes});
            pos += bytes;
        }
    }

    canvas.Pen().Assign(pen);
    canvas.Brush().Assign(brush);
    canvas.Font().Assign(font);
    canvas.SetPenPos(penPos);
}

void RegisterMetafileFormats() {
    // One class serves both extensions, because LoadFromBytes tells EMF from WMF by the content
    // and not by the name.
    auto make = [] { return std::unique_ptr<TGraphic>(new TMetafile); };
    TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", make);
    TPicture::RegisterFileFormat("wmf", "Metafiles", make);
}

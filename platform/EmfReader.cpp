// The enhanced metafile reader: the header's frame and reference device, the record
// chain up to its end record, and each record's parameters into the record list. A record
// too short for its fields, or naming data outside itself, adds nothing.
#include "Metafile.h"
#include "MetafileRecords.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr uint32_t EmrHeader = 1, EmrEof = 14;
enum : uint32_t { ETO_OPAQUE = 2 };

// Record fields are read only after the record was found long enough.
struct Record {
    ByteReader r;
    bool Has(uint64_t bytes) const { return bytes <= r.Size(); }
    int32_t I(size_t at) const { return r.S32(at); }
    uint32_t U(size_t at) const { return r.U32(at); }
    // Whether a block (offset, size) lies inside the record, after its type and size.
    bool Block(uint32_t offset, uint32_t bytes) const { return offset >= 8 && r.Has(offset, bytes); }
};

std::string FromUtf16(const ByteReader& r, uint64_t at, size_t chars) {
    std::string s;
    s.reserve(chars);
    for (size_t i = 0; i < chars; ++i) {
        uint16_t c = r.U16(at + 2 * i);
        s += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return s;
}

void Points(MetaContent& c, const Record& r, MetaPoly kind, bool small) {
    if (!r.Has(28)) return;
    uint64_t count = r.U(24), each = small ? 4 : 8;
    if (!r.Has(28 + count * each)) return;
    MetaRecord& rec = c.Add(MetaOp::Points);
    rec.poly = kind;
    rec.value = static_cast<uint32_t>(c.points.size());
    rec.count = static_cast<uint32_t>(count);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t q = 28 + i * each;
        if (small)
            c.AddPoint(r.r.S16(q), r.r.S16(q + 2));
        else
            c.AddPoint(r.I(q), r.I(q + 4));
    }
}

// Polygons or polylines, up to the first whose count runs past the total.
void PolyPoints(MetaContent& c, const Record& r, bool polygon, bool small) {
    if (!r.Has(32)) return;
    uint64_t polys = r.U(24), total = r.U(28), each = small ? 4 : 8;
    uint64_t pointsAt = 32 + polys * 4;
    if (!r.Has(pointsAt + total * each)) return;
    MetaRecord& rec = c.Add(MetaOp::PolyPoints);
    rec.poly = polygon ? MetaPoly::Gon : MetaPoly::Line;
    rec.value = static_cast<uint32_t>(c.points.size());
    rec.v[0] = static_cast<int32_t>(c.figureSizes.size());
    uint64_t used = 0;
    for (uint64_t k = 0; k < polys; ++k) {
        uint64_t n = r.U(static_cast<size_t>(32 + k * 4));
        if (n > total - used) break;
        c.figureSizes.push_back(static_cast<uint32_t>(n));
        ++rec.count;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t q = pointsAt + (used + i) * each;
            if (small)
                c.AddPoint(r.r.S16(q), r.r.S16(q + 2));
            else
                c.AddPoint(r.I(q), r.I(q + 4));
        }
        used += n;
    }
}

void Values(MetaContent& c, MetaOp op, const Record& r, size_t at, int n) {
    MetaRecord& rec = c.Add(op);
    for (int i = 0; i < n; ++i) rec.v[i] = r.I(at + 4 * static_cast<size_t>(i));
}

void Value(MetaContent& c, MetaOp op, uint32_t value) { c.Add(op).value = value; }

void Bitmap(MetaContent& c, const Record& r, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t headerAt,
            uint32_t headerSize, uint32_t bitsAt, uint32_t bitsSize, int64_t sx, int64_t sy, int64_t sw, int64_t sh) {
    if (!r.Block(headerAt, headerSize) || !r.Block(bitsAt, bitsSize)) return;
    const int32_t dest[4] = {x, y, w, h};
    AddMetaBitmap(c, dest, r.r.Sub(headerAt, headerSize), r.r.Sub(bitsAt, bitsSize), sx, sy, sw, sh);
}

void ReadRecord(MetaContent& c, uint32_t type, const Record& r) {
    using P = MetaPoly;
    switch (type) {
        case 2: return Points(c, r, P::Bezier, false);
        case 3: return Points(c, r, P::Gon, false);
        case 4: return Points(c, r, P::Line, false);
        case 5: return Points(c, r, P::BezierTo, false);
        case 6: return Points(c, r, P::LineTo, false);
        case 7: return PolyPoints(c, r, false, false);
        case 8: return PolyPoints(c, r, true, false);
        case 85: return Points(c, r, P::Bezier, true);
        case 86: return Points(c, r, P::Gon, true);
        case 87: return Points(c, r, P::Line, true);
        case 88: return Points(c, r, P::BezierTo, true);
        case 89: return Points(c, r, P::LineTo, true);
        case 90: return PolyPoints(c, r, false, true);
        case 91: return PolyPoints(c, r, true, true);
        default: break;
    }
    if (r.Has(16)) {  // records of one point or two values
        switch (type) {
            case 9: return Values(c, MetaOp::SetWindowExt, r, 8, 2);
            case 10: return Values(c, MetaOp::SetWindowOrg, r, 8, 2);
            case 11: return Values(c, MetaOp::SetViewportExt, r, 8, 2);
            case 12: return Values(c, MetaOp::SetViewportOrg, r, 8, 2);
            case 27: return Values(c, MetaOp::MoveTo, r, 8, 2);
            case 54: return Values(c, MetaOp::LineTo, r, 8, 2);
            default: break;
        }
    }
    if (r.Has(12)) {  // records of one value
        uint32_t v = r.U(8);
        switch (type) {
            case 17: return Values(c, MetaOp::SetMapMode, r, 8, 1);
            case 18: return Values(c, MetaOp::SetBkMode, r, 8, 1);
            case 20: return Values(c, MetaOp::SetRop2, r, 8, 1);
            case 22: return Value(c, MetaOp::SetTextAlign, v);
            case 24: return Value(c, MetaOp::SetTextColor, v);
            case 25: return Value(c, MetaOp::SetBkColor, v);
            case 34: return Values(c, MetaOp::Restore, r, 8, 1);
            case 37: return Value(c, MetaOp::Select, v);
            case 40: return Value(c, MetaOp::Delete, v);
            default: break;
        }
    }
    switch (type) {
        case 31:
        case 32:
            if (!r.Has(24)) return;
            return Values(c, type == 31 ? MetaOp::ScaleViewportExt : MetaOp::ScaleWindowExt, r, 8, 4);
        case 33: c.Add(MetaOp::Save); return;
        case 38:  // CREATEPEN
            if (!r.Has(28)) return;
            return c.AddObject(r.U(8), MetaObject{MetaKind::Pen, PenOf(r.I(12), r.I(16), ColorRef(r.U(24)), false), {}, {}});
        case 95: {  // EXTCREATEPEN
            if (!r.Has(44)) return;
            int style = r.I(28);
            if (r.U(36) == BS_NULL) style = PS_NULL;
            return c.AddObject(
                r.U(8), MetaObject{MetaKind::Pen, PenOf(style, r.U(32), ColorRef(r.U(40)), !(style & PS_GEOMETRIC)), {}, {}});
        }
        case 39:  // CREATEBRUSHINDIRECT
            if (!r.Has(24)) return;
            return c.AddObject(r.U(8), MetaObject{MetaKind::Brush, {}, LogBrush{r.I(12), ColorRef(r.U(16)), r.I(20)}, {}});
        case 82: {  // EXTCREATEFONTINDIRECTW
            if (!r.Has(40)) return;
            LogFont f = FontOf(r.I(12), r.I(28), r.r, 32);
            size_t chars = std::min<size_t>(32, (r.r.Size() - 40) / 2);
            std::string face = FromUtf16(r.r, 40, chars);
            f.face = face.substr(0, face.find('\0'));
            return c.AddObject(r.U(8), MetaObject{MetaKind::Font, {}, {}, f});
        }
        case 42:
        case 43:
            if (!r.Has(24)) return;
            return Values(c, type == 42 ? MetaOp::Ellipse : MetaOp::Rectangle, r, 8, 4);
        case 44:
            if (!r.Has(32)) return;
            return Values(c, MetaOp::RoundRect, r, 8, 6);
        case 45:
        case 46:
        case 47:
            if (!r.Has(40)) return;
            return Values(c, type == 45 ? MetaOp::Arc : type == 46 ? MetaOp::Chord : MetaOp::Pie, r, 8, 8);
        case 83:
        case 84: {  // EXTTEXTOUTA / W
            if (!r.Has(76)) return;
            uint64_t chars = r.U(44), bytes = chars * (type == 84 ? 2 : 1);
            if (bytes > 0xFFFFFFFFu) return;
            const uint32_t at = r.U(48);
            std::string text;
            if (chars) {
                if (!r.Block(at, static_cast<uint32_t>(bytes))) return;
                text = type == 84 ? FromUtf16(r.r, at, static_cast<size_t>(chars))
                                  : std::string(reinterpret_cast<const char*>(r.r.At(at, chars)), static_cast<size_t>(chars));
            }
            MetaRecord& rec = c.AddText(std::move(text));
            rec.v[0] = r.I(36);
            rec.v[1] = r.I(40);
            for (int i = 0; i < 4; ++i) rec.v[2 + i] = r.I(56 + 4 * static_cast<size_t>(i));
            rec.opaque = (r.U(52) & ETO_OPAQUE) && rec.v[4] > rec.v[2] && rec.v[5] > rec.v[3];
            return;
        }
        case 76:
        case 77: {  // BITBLT / STRETCHBLT
            if (!r.Has(type == 76 ? 100 : 108)) return;
            if (r.U(88) == 0) {
                Values(c, MetaOp::PatBlt, r, 24, 4);
                c.list.back().value = r.U(40);
                return;
            }
            if (r.U(80) != 0) return;
            int64_t sw = type == 76 ? r.I(32) : r.I(100), sh = type == 76 ? r.I(36) : r.I(104);
            return Bitmap(c, r, r.I(24), r.I(28), r.I(32), r.I(36), r.U(84), r.U(88), r.U(92), r.U(96), r.I(44),
                          r.I(48), sw, sh);
        }
        case 80:
        case 81: {  // SETDIBITSTODEVICE / STRETCHDIBITS
            if (!r.Has(type == 80 ? 76 : 80)) return;
            if (r.U(64) != 0) return;
            int32_t w = type == 80 ? r.I(40) : r.I(72), h = type == 80 ? r.I(44) : r.I(76);
            return Bitmap(c, r, r.I(24), r.I(28), w, h, r.U(48), r.U(52), r.U(56), r.U(60), r.I(32), r.I(36),
                          r.I(40), r.I(44));
        }
        default:
            return;  // not played
    }
}

}  // namespace

void ReadEmf(const ByteReader& file, MetaContent& c) {
    const size_t size = file.Size();
    MetaFrame& frame = c.frame;
    c.enhanced = true;
    uint32_t headerSize = file.U32(4);
    if (headerSize < 88 || headerSize > size) InvalidMetafile();
    int32_t dev[2] = {file.S32(72), file.S32(76)}, mm[2] = {file.S32(80), file.S32(84)};
    if (dev[0] > 0 && dev[1] > 0 && mm[0] > 0 && mm[1] > 0) {
        frame.pixelsPerMmX = double(dev[0]) / mm[0];
        frame.pixelsPerMmY = double(dev[1]) / mm[1];
    }
    int64_t fl = file.S32(24), ft = file.S32(28), fr = file.S32(32), fb = file.S32(36);
    if (fr > fl && fb > ft) {
        frame.left = fl / 100.0 * frame.pixelsPerMmX;
        frame.top = ft / 100.0 * frame.pixelsPerMmY;
        frame.width = (fr - fl) / 100.0 * frame.pixelsPerMmX;
        frame.height = (fb - ft) / 100.0 * frame.pixelsPerMmY;
        c.width = static_cast<int64_t>(std::lround((fr - fl) * 96.0 / 2540));
        c.height = static_cast<int64_t>(std::lround((fb - ft) * 96.0 / 2540));
    } else {
        int64_t bl = file.S32(8), bt = file.S32(12), br = file.S32(16), bb = file.S32(20);
        if (br < bl || bb < bt) InvalidMetafile();
        frame.left = static_cast<double>(bl);
        frame.top = static_cast<double>(bt);
        c.width = br - bl + 1;
        c.height = bb - bt + 1;
        frame.width = static_cast<double>(c.width);
        frame.height = static_cast<double>(c.height);
    }
    c.handles = file.U16(56);
    // Records: each at least 8 bytes, a multiple of 4, inside the file; the last is EOF.
    size_t pos = 0;
    bool ended = false;
    while (pos < size) {
        if (size - pos < 8) InvalidMetafile();
        uint32_t recordSize = file.U32(pos + 4);
        if (recordSize < 8 || recordSize % 4 != 0 || recordSize > size - pos) InvalidMetafile();
        if (++c.records > TMetafile::MaxRecords) InvalidMetafile();
        if (file.U32(pos) == EmrEof) {
            ended = true;
            break;
        }
        pos += recordSize;
    }
    if (!ended) InvalidMetafile();
    CheckMetaSize(c.width, c.height);
    if (frame.width <= 0) frame.width = 1;
    if (frame.height <= 0) frame.height = 1;

    for (pos = 0;;) {
        uint32_t type = file.U32(pos), recordSize = file.U32(pos + 4);
        if (type == EmrEof) break;
        if (type != EmrHeader) ReadRecord(c, type, Record{file.Sub(pos, recordSize)});
        pos += recordSize;
    }
}

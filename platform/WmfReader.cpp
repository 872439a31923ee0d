// The Windows metafile reader: the placeable header's box (or the first window extent),
// the record chain up to its end record, and each record's parameters into the record
// list. A new object takes the first free slot of the header's count, found here once. A
// record too short for its parameters adds nothing.
#include "Metafile.h"
#include "MetafileRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
enum : uint32_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };

// The 16-bit parameters after the record's size and function.
struct Record {
    ByteReader r;
    size_t Params() const { return (r.Size() - 6) / 2; }
    int16_t P(size_t i) const { return r.S16(6 + 2 * i); }
};

// Slots of the object table: a new object takes the lowest free one.
struct Slots {
    uint32_t count = 0;       // the header's object count
    uint32_t next = 0;        // slots from here on were never taken
    std::set<uint32_t> freed;  // deleted slots below next
    bool Take(uint32_t& index) {
        if (!freed.empty()) {
            index = *freed.begin();
            freed.erase(freed.begin());
            return true;
        }
        if (next >= count) return false;
        index = next++;
        return true;
    }
    void Free(uint32_t index) {
        if (index < next) freed.insert(index);
    }
};

void Create(MetaContent& c, Slots& slots, const MetaObject& o) {
    uint32_t index;
    if (slots.Take(index)) c.AddObject(index, o);
}

// Parameters from the last to the first: the record's order of its values is reversed.
void Reversed(MetaContent& c, MetaOp op, const Record& r, int n) {
    MetaRecord& rec = c.Add(op);
    for (int i = 0; i < n; ++i) rec.v[i] = r.P(static_cast<size_t>(n - 1 - i));
}

// Bytes of a packed DIB's header and palette, or 0 when the header is not one.
size_t PackedDibHeader(const ByteReader& dib) {
    if (dib.Size() < 40) return 0;
    uint64_t header = dib.U32(0);
    if (header < 40 || header > dib.Size()) return 0;
    uint32_t bits = dib.U16(14), compression = dib.U32(16), used = dib.U32(32);
    uint64_t colours = used ? used : (bits <= 8 ? (1u << bits) : 0);
    uint64_t total = header + colours * 4 + (header == 40 && compression == 3 ? 12 : 0);
    return total <= dib.Size() ? static_cast<size_t>(total) : 0;
}

void Bitmap(MetaContent& c, const Record& r, size_t dibAt, int32_t x, int32_t y, int32_t w, int32_t h, int64_t sx,
            int64_t sy, int64_t sw, int64_t sh) {
    if (dibAt >= r.r.Size()) return;
    const ByteReader dib = r.r.Sub(dibAt, r.r.Size() - dibAt);
    const size_t header = PackedDibHeader(dib);
    if (!header) return;
    const int32_t dest[4] = {x, y, w, h};
    AddMetaBitmap(c, dest, dib.Sub(0, header), dib.Sub(header, dib.Size() - header), sx, sy, sw, sh);
}

void Points(MetaContent& c, const Record& r, MetaPoly kind, size_t at, size_t count) {
    MetaRecord& rec = c.Add(MetaOp::Points);
    rec.poly = kind;
    rec.value = static_cast<uint32_t>(c.points.size());
    rec.count = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) c.AddPoint(r.P(at + 2 * i), r.P(at + 2 * i + 1));
}

void ReadRecord(MetaContent& c, Slots& slots, uint16_t fn, const Record& r) {
    size_t n = r.Params();
    auto has = [&](size_t k) { return n >= k; };
    auto value = [&](MetaOp op, uint32_t v) { c.Add(op).value = v; };
    switch (fn) {
        case 0x0103: if (has(1)) Reversed(c, MetaOp::SetMapMode, r, 1); return;
        case 0x0102: if (has(1)) Reversed(c, MetaOp::SetBkMode, r, 1); return;
        case 0x0104: if (has(1)) Reversed(c, MetaOp::SetRop2, r, 1); return;
        case 0x012E: if (has(1)) value(MetaOp::SetTextAlign, static_cast<uint16_t>(r.P(0))); return;
        case 0x0201: if (has(2)) value(MetaOp::SetBkColor, r.r.U32(6)); return;
        case 0x0209: if (has(2)) value(MetaOp::SetTextColor, r.r.U32(6)); return;
        case 0x020B: if (has(2)) Reversed(c, MetaOp::SetWindowOrg, r, 2); return;
        case 0x020C: if (has(2)) Reversed(c, MetaOp::SetWindowExt, r, 2); return;
        case 0x020D: if (has(2)) Reversed(c, MetaOp::SetViewportOrg, r, 2); return;
        case 0x020E: if (has(2)) Reversed(c, MetaOp::SetViewportExt, r, 2); return;
        case 0x020F: if (has(2)) Reversed(c, MetaOp::OffsetViewportOrg, r, 2); return;
        case 0x0211: if (has(2)) Reversed(c, MetaOp::OffsetWindowOrg, r, 2); return;
        case 0x0410: if (has(4)) Reversed(c, MetaOp::ScaleWindowExt, r, 4); return;
        case 0x0412: if (has(4)) Reversed(c, MetaOp::ScaleViewportExt, r, 4); return;
        case 0x001E: c.Add(MetaOp::Save); return;
        case 0x0127: if (has(1)) Reversed(c, MetaOp::Restore, r, 1); return;
        case 0x012D: if (has(1)) value(MetaOp::Select, static_cast<uint16_t>(r.P(0))); return;
        case 0x01F0:
            if (!has(1)) return;
            slots.Free(static_cast<uint16_t>(r.P(0)));
            return value(MetaOp::Delete, static_cast<uint16_t>(r.P(0)));
        case 0x02FA:  // CREATEPENINDIRECT
            if (has(5))
                Create(c, slots, MetaObject{MetaKind::Pen, PenOf(r.P(0), r.P(1), ColorRef(r.r.U32(12)), false), {}, {}});
            return;
        case 0x02FC:  // CREATEBRUSHINDIRECT
            if (has(4))
                Create(c, slots, MetaObject{MetaKind::Brush, {}, LogBrush{r.P(0), ColorRef(r.r.U32(8)), r.P(3)}, {}});
            return;
        case 0x02FB: {  // CREATEFONTINDIRECT
            if (!has(9)) return;
            LogFont f = FontOf(r.P(0), r.P(4), r.r, 16);
            size_t len = std::min<size_t>(32, r.r.Size() - 24);
            f.face.assign(reinterpret_cast<const char*>(r.r.At(24, len)), len);
            f.face = f.face.substr(0, f.face.find('\0'));
            return Create(c, slots, MetaObject{MetaKind::Font, {}, {}, f});
        }
        case 0x00F7:
        case 0x01F9:
        case 0x0142:
        case 0x06FF:  // palettes, pattern brushes, regions: they take a slot
            return Create(c, slots, MetaObject{MetaKind::Other, {}, {}, {}});
        case 0x0214: if (has(2)) Reversed(c, MetaOp::MoveTo, r, 2); return;
        case 0x0213: if (has(2)) Reversed(c, MetaOp::LineTo, r, 2); return;
        case 0x0325:
        case 0x0324: {  // POLYLINE, POLYGON
            if (!has(1)) return;
            size_t count = static_cast<uint16_t>(r.P(0));
            if (!has(1 + 2 * count)) return;
            return Points(c, r, fn == 0x0324 ? MetaPoly::Gon : MetaPoly::Line, 1, count);
        }
        case 0x0538: {  // POLYPOLYGON, up to the first polygon past the record
            if (!has(1)) return;
            size_t polys = static_cast<uint16_t>(r.P(0));
            if (!has(1 + polys)) return;
            MetaRecord& rec = c.Add(MetaOp::PolyPoints);
            rec.poly = MetaPoly::Gon;
            rec.value = static_cast<uint32_t>(c.points.size());
            rec.v[0] = static_cast<int32_t>(c.figureSizes.size());
            size_t at = 1 + polys;
            for (size_t k = 0; k < polys; ++k) {
                size_t count = static_cast<uint16_t>(r.P(1 + k));
                if (!has(at + 2 * count)) return;
                c.figureSizes.push_back(static_cast<uint32_t>(count));
                ++rec.count;
                for (size_t i = 0; i < count; ++i) c.AddPoint(r.P(at + 2 * i), r.P(at + 2 * i + 1));
                at += 2 * count;
            }
            return;
        }
        case 0x041B: if (has(4)) Reversed(c, MetaOp::Rectangle, r, 4); return;
        case 0x0418: if (has(4)) Reversed(c, MetaOp::Ellipse, r, 4); return;
        case 0x061C: if (has(6)) Reversed(c, MetaOp::RoundRect, r, 6); return;
        case 0x0817:
        case 0x0830:
        case 0x081A:
            if (has(8)) Reversed(c, fn == 0x0817 ? MetaOp::Arc : fn == 0x0830 ? MetaOp::Chord : MetaOp::Pie, r, 8);
            return;
        case 0x0521: {  // TEXTOUT: length, text (even length), y, x
            if (!has(1)) return;
            size_t len = static_cast<uint16_t>(r.P(0)), words = (len + 1) / 2;
            if (!has(1 + words + 2)) return;
            MetaRecord& rec = c.AddText(std::string(reinterpret_cast<const char*>(r.r.At(8, len)), len));
            rec.v[0] = r.P(2 + words);
            rec.v[1] = r.P(1 + words);
            return;
        }
        case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rectangle], text
            if (!has(4)) return;
            size_t len = static_cast<uint16_t>(r.P(2));
            uint16_t options = static_cast<uint16_t>(r.P(3));
            size_t at = 4;
            int32_t rect[4] = {0, 0, 0, 0};
            bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
            if (hasRect) {
                if (!has(8)) return;
                for (int i = 0; i < 4; ++i) rect[i] = r.P(4 + static_cast<size_t>(i));
                at = 8;
            }
            if (!has(at + (len + 1) / 2)) return;
            MetaRecord& rec = c.AddText(std::string(reinterpret_cast<const char*>(r.r.At(6 + 2 * at, len)), len));
            rec.v[0] = r.P(1);
            rec.v[1] = r.P(0);
            std::copy(rect, rect + 4, rec.v + 2);
            rec.opaque = hasRect && (options & ETO_OPAQUE);
            return;
        }
        case 0x061D:  // PATBLT: rop, height, width, y, x
            if (has(6)) {
                MetaRecord& rec = c.Add(MetaOp::PatBlt);
                rec.value = r.r.U32(6);
                rec.v[0] = r.P(5), rec.v[1] = r.P(4), rec.v[2] = r.P(3), rec.v[3] = r.P(2);
            }
            return;
        case 0x0B41:  // DIBSTRETCHBLT
            if (has(10)) Bitmap(c, r, 26, r.P(9), r.P(8), r.P(7), r.P(6), r.P(5), r.P(4), r.P(3), r.P(2));
            return;
        case 0x0F43:  // STRETCHDIB
            if (has(11) && r.P(2) == 0)
                Bitmap(c, r, 28, r.P(10), r.P(9), r.P(8), r.P(7), r.P(6), r.P(5), r.P(4), r.P(3));
            return;
        case 0x0940:  // DIBBITBLT
            if (has(8)) Bitmap(c, r, 22, r.P(7), r.P(6), r.P(5), r.P(4), r.P(3), r.P(2), r.P(5), r.P(4));
            return;
        default:
            return;
    }
}

}  // namespace

void ReadWmf(const ByteReader& file, MetaContent& c) {
    const size_t size = file.Size();
    MetaFrame& frame = c.frame;
    size_t pos = 0;
    bool placeable = file.U32(0) == PlaceableKey;
    if (placeable) {
        if (size < 22 + 18) InvalidMetafile();
        int64_t l = file.S16(6), t = file.S16(8), r = file.S16(10), b = file.S16(12);
        int inch = file.U16(14);
        if (r < l || b < t || inch == 0) InvalidMetafile();
        frame.windowLeft = static_cast<int>(l);
        frame.windowTop = static_cast<int>(t);
        frame.windowWidth = static_cast<int>(r - l);
        frame.windowHeight = static_cast<int>(b - t);
        frame.pixelsPerMmX = frame.pixelsPerMmY = inch / 25.4;
        c.width = static_cast<int64_t>(std::lround((r - l) * 96.0 / inch));
        c.height = static_cast<int64_t>(std::lround((b - t) * 96.0 / inch));
        pos = 22;
    }
    uint16_t type = file.U16(pos), headerWords = file.U16(pos + 2);
    if ((type != 1 && type != 2) || headerWords != 9) InvalidMetafile();
    c.handles = file.U16(pos + 10);
    pos += 18;
    const size_t first = pos;
    bool haveExtent = false;
    bool ended = false;
    while (pos < size) {
        if (size - pos < 6) InvalidMetafile();
        uint64_t bytes = static_cast<uint64_t>(file.U32(pos)) * 2;
        if (bytes < 6 || bytes > size - pos) InvalidMetafile();
        if (++c.records > TMetafile::MaxRecords) InvalidMetafile();
        uint16_t fn = file.U16(pos + 4);
        if (fn == 0) {
            ended = true;
            break;
        }
        if (!placeable && bytes >= 10) {
            int16_t y = file.S16(pos + 6), x = file.S16(pos + 8);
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
    if (!ended && pos != size) InvalidMetafile();
    if (!placeable) {
        if (!haveExtent) InvalidMetafile();
        c.width = std::abs(frame.windowWidth);
        c.height = std::abs(frame.windowHeight);
    }
    frame.left = frame.top = 0;
    frame.width = frame.windowWidth ? std::abs(frame.windowWidth) : 1;
    frame.height = frame.windowHeight ? std::abs(frame.windowHeight) : 1;
    CheckMetaSize(c.width, c.height);

    Slots slots;
    slots.count = static_cast<uint32_t>(c.handles);
    for (pos = first; pos + 6 <= size;) {
        size_t bytes = static_cast<size_t>(file.U32(pos)) * 2;
        uint16_t fn = file.U16(pos + 4);
        if (fn == 0) break;
        ReadRecord(c, slots, fn, Record{file.Sub(pos, bytes)});
        pos += bytes;
    }
}

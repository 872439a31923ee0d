// The record list of a metafile: what loading reads from the file once (the frame, the
// records with their parameters, their points, texts, objects and decoded bitmaps) and
// what every drawing plays.
#pragma once

#include "ByteReader.h"
#include "Graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reference frame of the records: EMF device pixels, or WMF logical units.
struct MetaFrame {
    double left = 0, top = 0, width = 1, height = 1;
    double pixelsPerMmX = 96 / 25.4, pixelsPerMmY = 96 / 25.4;
    int windowLeft = 0, windowTop = 0, windowWidth = 1, windowHeight = 1;  // WMF
};

enum : int { PS_NULL = 5, PS_STYLE_MASK = 0xF, PS_GEOMETRIC = 0x10000 };
enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };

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
struct LogFont {
    double height = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    std::string face;
};

enum class MetaKind { None, Pen, Brush, Font, Other };
struct MetaObject {
    MetaKind kind = MetaKind::None;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

enum class MetaOp : uint8_t {
    SetMapMode,        // v0 mode
    SetBkMode,         // v0
    SetRop2,           // v0
    SetTextAlign,      // value
    SetTextColor,      // value: colour
    SetBkColor,        // value: colour
    SetWindowOrg,      // v0, v1
    SetViewportOrg,    // v0, v1
    OffsetWindowOrg,   // v0, v1
    OffsetViewportOrg, // v0, v1
    SetWindowExt,      // v0, v1
    SetViewportExt,    // v0, v1
    ScaleWindowExt,    // v0..v3: x numerator, x denominator, y numerator, y denominator
    ScaleViewportExt,  // v0..v3
    Save,
    Restore,           // v0: negative relative to the last saved state, else its number
    Select,            // value: object index (top bit: a stock object)
    Delete,            // value: object index
    Create,            // value: object index, count: the object in the objects list
    MoveTo,            // v0, v1
    LineTo,            // v0, v1
    Points,            // poly; value: first point, count: points
    PolyPoints,        // poly; value: first point, count: figures, v0: first figure's point count
    Rectangle,         // v0..v3
    Ellipse,           // v0..v3
    RoundRect,         // v0..v5
    Arc,               // v0..v7: box, start, end
    Chord,             // v0..v7
    Pie,               // v0..v7
    Text,              // v0, v1: position; value: text index; opaque: v2..v5 filled first
    PatBlt,            // v0..v3: x, y, width, height; value: raster operation
    Bitmap,            // v0..v3: x, y, width, height; value: bitmap index
};
enum class MetaPoly : uint8_t { Line, Gon, Bezier, LineTo, BezierTo };

struct MetaRecord {
    MetaOp op;
    MetaPoly poly = MetaPoly::Line;
    bool opaque = false;
    uint32_t value = 0;
    uint32_t count = 0;
    int32_t v[8] = {};
};

struct MetaPoint {
    int32_t x, y;
};

// A decoded bitmap and the part of it that its record draws.
struct MetaBitmap {
    TBitmap picture;
    TRect source;
};

// An embedded bitmap's bytes in the file, until it is decoded.
struct MetaBitmapBytes {
    ByteReader header, bits;
    int64_t srcX, srcY, srcW, srcH;
    int64_t bytes;  // of its decoded pixels
};

// Everything a metafile draws, read from its bytes once.
struct MetaContent {
    bool enhanced = false;
    int64_t width = 0, height = 0;  // at 96 pixels per inch
    int records = 0;                // in the file, header and end included
    int handles = 0;                // objects the header announces
    size_t objectSlots = 0;         // the object table: up to the largest index created
    MetaFrame frame;
    std::vector<MetaRecord> list;
    std::vector<MetaPoint> points;
    std::vector<uint32_t> figureSizes;  // points of each figure of PolyPoints
    std::vector<std::string> texts;
    std::vector<MetaObject> objects;
    std::vector<std::unique_ptr<MetaBitmap>> bitmaps;  // null: did not decode
    std::vector<MetaBitmapBytes> encoded;              // while loading, one per bitmap
    int64_t claimedBytes = 0;                          // what the bitmaps' headers claim
    int64_t bitmapBytes = 0;                           // pixels of the decoded bitmaps

    MetaRecord& Add(MetaOp op) { return list.emplace_back(MetaRecord{op}); }
    void AddPoint(int32_t x, int32_t y) { points.push_back(MetaPoint{x, y}); }
    MetaRecord& AddText(std::string text);
    // An object created in slot index (indexes at or past the header's count are ignored).
    void AddObject(uint32_t index, const MetaObject& object);
};

// "Metafile image is not valid".
[[noreturn]] void InvalidMetafile();

// The picture's size at most MaxBitmapSide a side and MaxBitmapPixels, else
// InvalidMetafile.
void CheckMetaSize(int64_t width, int64_t height);

// The readers fill content from the whole file (header included), or raise
// InvalidMetafile.
void ReadEmf(const ByteReader& file, MetaContent& content);
void ReadWmf(const ByteReader& file, MetaContent& content);

// A device-independent bitmap (its header with palette, then pixels) drawn into the logical
// rectangle x, y, w, h. Its size counts against the picture budget of the metafile before
// anything is decoded: past it, InvalidMetafile.
void AddMetaBitmap(MetaContent& content, const int32_t dest[4], ByteReader header, ByteReader bits, int64_t srcX,
                   int64_t srcY, int64_t srcW, int64_t srcH);
// Decodes the bitmaps added once the records are read; the records of those that do not
// decode, or whose source part is empty, are dropped.
void DecodeMetaBitmaps(MetaContent& content);

// Width 0, and every cosmetic pen of EXTCREATEPEN, is one pixel whatever the mapping.
inline LogPen PenOf(int style, double width, TColor color, bool cosmetic) {
    return LogPen{style, width, cosmetic || width == 0, color};
}
// A font of the height and weight whose italic, underline and strike-out bytes follow
// each other from stylesAt.
inline LogFont FontOf(double height, int weight, const ByteReader& r, uint64_t stylesAt) {
    LogFont f;
    f.height = height;
    f.weight = weight;
    f.italic = r.U8(stylesAt);
    f.underline = r.U8(stylesAt + 1);
    f.strikeOut = r.U8(stylesAt + 2);
    return f;
}
inline TColor ColorRef(uint32_t v) { return static_cast<TColor>(v & 0xFFFFFF); }

// Plays the records into dest; the canvas's pen, brush, font and pen position come back.
void PlayMetafile(const MetaContent& content, TCanvas& canvas, const TRect& dest);

// Metafiles for the tests, written record by record: an enhanced metafile on a reference
// device of 4 pixels a millimetre, and a Windows metafile with or without its placeable
// header.
#pragma once

#include "TestClips.h"

#include <cstdint>
#include <string>
#include <vector>

inline std::string I32(int32_t v) { return Le32(static_cast<uint32_t>(v)); }
inline std::string I16(int v) { return Le16(static_cast<uint32_t>(v) & 0xFFFF); }

// An enhanced metafile on a reference device of 4 pixels a millimetre whose frame is
// 100 x 100 of its pixels (25 mm).
struct Emf {
    std::string records;
    int count = 0;
    int handles = 8;
    Emf& Rec(uint32_t type, const std::string& body) {
        records += Le32(type) + Le32(static_cast<uint32_t>(8 + body.size())) + body;
        ++count;
        return *this;
    }
    Emf& Pen(int index, int style, int width, uint32_t color) {
        return Rec(38, I32(index) + I32(style) + I32(width) + I32(0) + Le32(color));
    }
    Emf& Brush(int index, int style, uint32_t color, int hatch = 0) {
        return Rec(39, I32(index) + I32(style) + Le32(color) + I32(hatch));
    }
    Emf& Select(uint32_t index) { return Rec(37, Le32(index)); }
    Emf& Box(uint32_t type, int l, int t, int r, int b) { return Rec(type, I32(l) + I32(t) + I32(r) + I32(b)); }
    Emf& Two(uint32_t type, int a, int b) { return Rec(type, I32(a) + I32(b)); }
    // STRETCHDIBITS: the whole of a srcW x srcH bitmap (header with palette, then bits)
    // into x, y, w, h.
    Emf& StretchDib(int x, int y, int w, int h, int srcW, int srcH, const std::string& header, std::string bits) {
        const uint32_t bitsSize = static_cast<uint32_t>(bits.size());
        bits.resize((bits.size() + 3) & ~size_t(3), '\0');
        const uint32_t at = 80, headerSize = static_cast<uint32_t>(header.size());
        return Rec(81, I32(0) + I32(0) + I32(0) + I32(0) + I32(x) + I32(y) + I32(0) + I32(0) + I32(srcW) +
                           I32(srcH) + Le32(at) + Le32(headerSize) + Le32(at + headerSize) + Le32(bitsSize) +
                           Le32(0) + Le32(0x00CC0020) + I32(w) + I32(h) + header + bits);
    }
    std::string Bytes(int frameRight = 2500, int frameBottom = 2500) const {
        std::string eof = Le32(14) + Le32(20) + Le32(0) + Le32(16) + Le32(20);
        std::string h = Le32(1) + Le32(88) + I32(0) + I32(0) + I32(99) + I32(99) + I32(0) + I32(0) +
                        I32(frameRight) + I32(frameBottom) + Le32(0x464D4520) + Le32(0x10000) +
                        Le32(static_cast<uint32_t>(88 + records.size() + eof.size())) +
                        Le32(static_cast<uint32_t>(count + 2)) + Le16(static_cast<uint32_t>(handles)) + Le16(0) +
                        Le32(0) + Le32(0) + Le32(0) + I32(1000) + I32(1000) + I32(250) + I32(250);
        return h + records + eof;
    }
};

// The header and two-colour palette of an 8-bit run-length bitmap of width x height
// (bottom-up), colours 0xRRGGBB; the pixels that no run reaches are the first colour.
inline std::string Rle8Header(int width, int height, uint32_t first, uint32_t second) {
    return Le32(40) + I32(width) + I32(height) + Le16(1) + Le16(8) + Le32(1) + Le32(0) + Le32(0) + Le32(0) + Le32(2) +
           Le32(0) + Le32(first) + Le32(second);
}
// Run-length data that ends the picture at once.
inline std::string RleEnd() { return std::string("\0\1", 2); }

// A placeable Windows metafile with the given bounding box and units per inch.
struct Wmf {
    std::string records;
    int objects = 8;
    Wmf& Rec(uint16_t fn, const std::vector<int>& params, const std::string& extra = "") {
        std::string body;
        for (int p : params) body += I16(p);
        body += extra;
        if (body.size() & 1) body += '\0';
        records += Le32(static_cast<uint32_t>((6 + body.size()) / 2)) + Le16(fn) + body;
        return *this;
    }
    std::string Bytes(int right = 1000, int bottom = 1000, int inch = 960, bool placeable = true) const {
        std::string head = Le16(1) + Le16(9) + Le16(0x300) + Le32(0) + Le16(static_cast<uint32_t>(objects)) +
                           Le32(0) + Le16(0);
        std::string eof = Le32(3) + Le16(0);
        std::string p = Le32(0x9AC6CDD7) + Le16(0) + I16(0) + I16(0) + I16(right) + I16(bottom) +
                        Le16(static_cast<uint32_t>(inch)) + Le32(0) + Le16(0);
        return (placeable ? p : "") + head + records + eof;
    }
};

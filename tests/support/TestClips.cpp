/*
 * Builds little-endian RIFF data as strings from the inside out: each chunk's body is finished
 * first, so its size is known when RiffChunk puts the header before it. MakeAvi joins the stream
 * headers, the frame chunks and an index that is filled in the same loop as the frames. The frame
 * functions make bodies that fit ClipParts::frames, and their width and height must match the
 * clip's.
 */
#include "TestClips.h"

std::string Le16(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

std::string RiffChunk(const std::string& id, const std::string& body) {
    // The size field leaves out the padding byte: a 3-byte body is stored with size 3 but the
    // chunk takes 8 + 3 + 1 = 12 bytes, which keeps the next chunk on an even offset.
    std::string c = id + Le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() & 1) c += '\0';
    return c;
}

namespace {
std::string List(const std::string& type, const std::string& body) { return RiffChunk("LIST", type + body); }
}  // namespace

std::string MakeAvi(const ClipParts& s) {
    uint32_t streams = s.audio ? 2 : 1;
    // The first field is microseconds per frame: scale 1 and rate 10 give 100000. A rate of 0
    // divides by 1 here, yet is written unchanged into the stream header.
    std::string avih = Le32(1000000u * s.scale / (s.rate ? s.rate : 1)) + Le32(0) + Le32(0) + Le32(0x10) +
                       Le32(static_cast<uint32_t>(s.frames.size())) + Le32(0) + Le32(streams) + Le32(0) +
                       Le32(static_cast<uint32_t>(s.width)) + Le32(static_cast<uint32_t>(s.height)) +
                       std::string(16, '\0');
    std::string handler = s.compression == 1 ? "mrle" : "DIB ";
    std::string strh = "vids" + handler + Le32(0) + Le16(0) + Le16(0) + Le32(0) + Le32(s.scale) + Le32(s.rate) +
                       Le32(0) + Le32(static_cast<uint32_t>(s.frames.size())) + Le32(0) + Le32(0xFFFFFFFF) +
                       Le32(0) + Le16(0) + Le16(0) + Le16(static_cast<uint32_t>(s.width)) +
                       Le16(static_cast<uint32_t>(s.height));
    std::string bih = Le32(40) + Le32(static_cast<uint32_t>(s.width)) + Le32(static_cast<uint32_t>(s.height)) +
                      Le16(1) + Le16(static_cast<uint32_t>(s.bits)) + Le32(s.compression) + Le32(0) + Le32(0) +
                      Le32(0) + Le32(static_cast<uint32_t>(s.palette.size())) + Le32(0);
    // Palette entries go out as blue, green, red, zero, so 0x00112233 becomes the bytes 33 22 11
    // 00.
    for (uint32_t c : s.palette) bih += std::string{char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), '\0'};
    std::string hdrl = RiffChunk("avih", avih) + List("strl", RiffChunk("strh", strh) + RiffChunk("strf", bih));
    if (s.audio) {
        std::string ash = "auds" + std::string(4, '\0') + std::string(40, '\0');
        std::string wfx = Le16(1) + Le16(1) + Le32(8000) + Le32(8000) + Le16(1) + Le16(8);
        hdrl += List("strl", RiffChunk("strh", ash) + RiffChunk("strf", wfx));
    }
    std::string movi, idx1;
    // Index offsets count from the "movi" type word, whose 4 bytes come before the first chunk.
    // Two 8-byte frames therefore get offsets 4 and 20.
    uint32_t offset = 4;
    std::string chunkId = s.compression == 1 ? "00dc" : "00db";
    for (const std::string& f : s.frames) {
        std::string c = RiffChunk(chunkId, f);
        // The index holds the frame's size without padding, while the offset moves on by the whole
        // chunk, header and padding included.
        idx1 += chunkId + Le32(0x10) + Le32(offset) + Le32(static_cast<uint32_t>(f.size()));
        offset += static_cast<uint32_t>(c.size());
        movi += c;
    }
    std::string body = "AVI " + List("hdrl", hdrl) + List("movi", movi) + RiffChunk("idx1", idx1);
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

std::string SolidFrame8(int width, int height, uint8_t index) {
    // Rounds up to a multiple of 4: width 5 gives a stride of 8, with three zero bytes after the
    // pixels.
    int stride = (width + 3) / 4 * 4;
    std::string row(static_cast<size_t>(width), char(index));
    row.resize(static_cast<size_t>(stride), '\0');
    std::string f;
    for (int y = 0; y < height; ++y) f += row;
    return f;
}

std::string SolidFrameRle(int width, int height, uint8_t index) {
    std::string f;
    for (int y = 0; y < height; ++y) {
        // A run's length is a single byte, so longer rows are split: width 300 becomes runs of 255
        // and 45.
        for (int left = width; left > 0; left -= 255) f += std::string{char(left > 255 ? 255 : left), char(index)};
        f += std::string{'\0', '\0'};
    }
    return f + std::string{'\0', '\1'};
}

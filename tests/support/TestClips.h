// AVI clips for the tests, written byte by byte: RIFF "AVI " with hdrl (avih, one strl
// per stream), movi with one chunk per frame, idx1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ClipParts {
    int width = 4;
    int height = 2;
    int bits = 8;
    uint32_t compression = 0;  // 0 BI_RGB, 1 BI_RLE8, others for the refusal tests
    std::vector<uint32_t> palette;     // 0x00RRGGBB
    std::vector<std::string> frames;   // frame chunk bodies
    uint32_t scale = 1;                // frame time scale / rate seconds
    uint32_t rate = 10;
    bool audio = false;                // adds an "auds" stream
};

std::string MakeAvi(const ClipParts& parts);
// An uncompressed 8-bit frame (rows padded to 4 bytes) whose every pixel is the index.
std::string SolidFrame8(int width, int height, uint8_t index);
// An RLE8 frame that fills every row with the index, then ends the picture.
std::string SolidFrameRle(int width, int height, uint8_t index);
// Little-endian helpers for hand-made chunks.
std::string Le16(uint32_t v);
std::string Le32(uint32_t v);
std::string RiffChunk(const std::string& id, const std::string& body);

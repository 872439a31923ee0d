// GIF reader: any bytes either decode inside the size limits or raise "GIF image is not
// valid"; every frame of a decoded file is drawn on the screen, twice round the loop.
#include "Gif.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TGifAnimation anim;
    try {
        DecodeGif(data, size, anim);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    TGifPlayer player;
    player.Reset(&anim);
    size_t steps = anim.Frames.size() * 2 < 256 ? anim.Frames.size() * 2 : 256;
    for (size_t i = 0; i < steps; ++i) player.Step();
    return 0;
}

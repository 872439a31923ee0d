// ICO reader: any bytes either decode inside the size limits or raise the
// class's "... image is not valid".
#include "Icon.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRasterImage image;
    try {
        DecodeIco(data, size, image);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height)) __builtin_trap();
    return 0;
}

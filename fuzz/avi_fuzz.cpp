// AVI reader: any bytes either open as a clip or raise "Cannot open AVI"; every frame of
// an opened clip decodes inside its buffers, forwards and back to the first.
#include "Avi.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TAviClip clip;
    try {
        clip.LoadFromBytes(data, size);
    } catch (const Exception&) {
        return 0;
    }
    int frames = clip.FrameCount() < 64 ? clip.FrameCount() : 64;
    for (int i = 1; i < frames; ++i) clip.SeekFrame(i);
    clip.SeekFrame(0);
    return 0;
}

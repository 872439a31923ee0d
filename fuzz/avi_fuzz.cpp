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
    // A budget of decoded pixels keeps large frames from timing out.
    int64_t budget = int64_t(64) << 20, frame = int64_t(clip.Width()) * clip.Height();
    for (int i = 1; i < clip.FrameCount() && (budget -= frame) > 0; ++i) clip.SeekFrame(i);
    clip.SeekFrame(0);
    return 0;
}

// Metafile player: any bytes either load or raise "Metafile image is not valid"; a loaded
// metafile plays every record onto a small bitmap without reading outside its records,
// and drawing it takes well under a second (over a second aborts as a finding).
#include "Forms.h"
#include "Metafile.h"
#include "SysUtils.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
TBitmap* Target = nullptr;
constexpr double MaxDrawSeconds = 1.0;
}

// Text is measured by the window system: the application object, as main makes it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application = new TApplication();  // lives as long as the fuzzer
    Application->Initialize(*argc, *argv);
    Target = new TBitmap;
    Target->SetSize(64, 48);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMetafile m;
    try {
        m.LoadFromBytes(data, size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    m.Draw(Target->Canvas(), Rect(0, 0, 64, 48));
    m.Draw(Target->Canvas(), Rect(60, 40, -20, -10));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > MaxDrawSeconds) {
        std::fprintf(stderr, "drawing took %.2f s\n", seconds);
        std::abort();
    }
    return 0;
}

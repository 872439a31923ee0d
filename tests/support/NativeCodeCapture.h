// Takes the native code that the toolchain hands over instead of running it: include it
// in one file of a test program, and every hand-over of that program is captured.
#pragma once

#include "HandOver.h"

#include <utility>
#include <vector>

// Every native code handed over, oldest first; tests clear it themselves.
inline std::vector<TLineArray>& CapturedNativeCode() {
    static std::vector<TLineArray> runs;
    return runs;
}

// Set before main: sets a plain pointer and reads no other global.
inline const TNativeCodeReceiver NativeCodeReceiverBefore =
    SetNativeCodeReceiver([](TNativeCode nativeCode) { CapturedNativeCode().push_back(LinesOf(nativeCode.lines)); });

// Takes the native code handed to the runtime instead of running it. Include this in one
// file of a test program: its RunNativeCode stands in for the runtime's weak one. (A
// library member would not do: programs that call RunNativeCode themselves would pull
// it in too.)
#pragma once

#include "Compilator11.h"

#include <utility>
#include <vector>

// Every native code handed over, oldest first; tests clear it themselves.
inline std::vector<TLineArray>& CapturedNativeCode() {
    static std::vector<TLineArray> runs;
    return runs;
}

void RunNativeCode(TLineArray nativeCode) { CapturedNativeCode().push_back(std::move(nativeCode)); }

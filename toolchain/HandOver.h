// Where the toolchain hands the finished native code on: to the runtime (RunNativeCode)
// unless a receiver is set. Tests, benchmarks and fuzz targets set one to take the code.
#pragma once

#include "LineArray.h"

using TNativeCodeReceiver = void (*)(TNativeCode nativeCode);

void HandOverNativeCode(TNativeCode nativeCode);
// Sets the receiver (null: the runtime again) and returns the one set before.
TNativeCodeReceiver SetNativeCodeReceiver(TNativeCodeReceiver receiver);

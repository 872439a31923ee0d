// Where the toolchain hands the finished native code on: to the receiver when one is set
// (tests, benchmarks and fuzz targets take the code so), else to the runner that the
// runtime registers at start-up (InitRuntime), else nowhere.
#pragma once

#include "LineArray.h"

using TNativeCodeReceiver = void (*)(TNativeCode nativeCode);

void HandOverNativeCode(TNativeCode nativeCode);
// Sets the receiver (null: the runner again) and returns the one set before.
TNativeCodeReceiver SetNativeCodeReceiver(TNativeCodeReceiver receiver);
// Sets the runner of the native code.
void SetNativeCodeRunner(TNativeCodeReceiver runner);

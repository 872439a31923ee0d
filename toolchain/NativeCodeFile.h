// The native-code file: a text copy of the native code of the last link.
#pragma once

#include "LineArray.h"

#include <string>

// Writes every line followed by CR LF, replacing the file; a file that already holds
// exactly that, with the mode a new one gets, is left as it is. Raises EInOutError.
void WriteNativeCodeFile(const TLineViews& nativeCode);
// The file that WriteNativeCodeFile writes, as a native path.
std::string NativeCodeFileName();

// Project-head reading and checking on arbitrary file contents.
#include "ScriptCompiler.h"
#include "TextFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Splits the input into lines and checks each one alone as a project head. A result other than
// -877 or -1 to 5 traps, so a new code must be added here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : SplitTextLines(text)) {
        int code = CheckScriptHead(line);
        if (code != 5 && code != 4 && code != 3 && code != 2 && code != 1 && code != 0 && code != -1 &&
            code != -877)
            __builtin_trap();
    }
    return 0;
}

// Arbitrary "@" values through the built-in functions and the click-action parser.
#include "ClickActions.h"
#include "SysUtils.h"
#include "XFunctions.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        EvalFunction(text);
        EvalFunction("@" + text);
    } catch (const Exception&) {
        // the conversion error of a bad "@random(" bound ends a real start-up
    }
    const TClickAction action = ParseClickAction(text);
    if (action.Kind.size() > text.size() || action.Argument.size() > text.size()) __builtin_trap();
    return 0;
}

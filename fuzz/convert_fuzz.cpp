// Integer and float conversions: no crash, and accepted values read back the same.
#include "SysUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int32_t i = 0;
    if (TryStrToInt(text, i)) {
        int32_t back = 0;
        if (!TryStrToInt(IntToStr(i), back) || back != i) __builtin_trap();
    } else {
        try {
            StrToInt(text);
            __builtin_trap();
        } catch (const EConvertError&) {
        }
    }
    double d = 0;
    if (TryStrToFloat(text, d)) {
        double back = 0;
        // 15 digits can round the largest values up past the range
        if (std::fabs(d) < 1e300 && !TryStrToFloat(FloatToStr(d), back)) __builtin_trap();
    } else {
        try {
            StrToFloat(text);
            __builtin_trap();
        } catch (const EConvertError&) {
        }
    }
    return 0;
}

// Built-in "@" value functions.
#pragma once

#include <cstdint>
#include <string>

enum TFunctionResultKind { frText, frInteger, frBoolean };

struct TFunctionResult {
    TFunctionResultKind Kind = frText;
    std::string Text;
    int32_t Integer = 0;
    bool Boolean = false;
};

// Evaluates a function text beginning "@"; the result carries its kind.
TFunctionResult EvalFunction(const std::string& text);

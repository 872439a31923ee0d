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

// Evaluates a function text beginning "@"; the result carries its kind. "@S:", "@I:"
// and "@B:" choose the text, integer and truth-value families.
TFunctionResult EvalFunction(const std::string& text);
std::string EvalStringFunction(const std::string& text);
// "@random" and "@random(n)"; other texts give 0.
int32_t EvalIntegerFunction(const std::string& text);
// "@gettrue" and "@getfalse"; other texts give false.
bool EvalBooleanFunction(const std::string& text);

class TComponent;
class TEdit;
// The edit that `owner` owns under `name` (compared without regard to case); null when
// there is no owner or no such component. Raises EInvalidCast for a component that is
// not an edit.
TEdit* FindEdit(const TComponent* owner, const std::string& name);

// The line that "@copyright" gives.
extern const char* const CopyrightLine;

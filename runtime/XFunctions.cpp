#include "XFunctions.h"

#include "Forms.h"
#include "Random.h"
#include "ScriptNames.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "WinFunctions.h"
#include "XEvents.h"

// The header's extern declaration gives this constant external linkage; without it a
// namespace-scope const would be local to this file.
const char* const CopyrightLine = "Copyright (c) 2008-2026 the Tovak developers";

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Text from 1-based position `from` up to the last but one character.
std::string Inner(const std::string& text, int64_t from) { return Copy(text, from, Length(text) - from); }

}  // namespace

TEdit* FindEdit(const TComponent* owner, const std::string& name) {
    return owner ? CastTo<TEdit>(owner->FindComponent(name)) : nullptr;
}

TFunctionResult EvalFunction(const std::string& text) {
    // Each "@S:" is replaced by "@" and the text evaluated again: skip them all at once.
    size_t rest = 1;
    if (StartsWith(text, "@"))
        while (text.compare(rest, 2, "S:") == 0) rest += 2;
    // With "@S:I:random", rest moves from 1 to 3 and this gives "@I:random", which the integer
    // branch below passes on as "@random".
    const std::string function = rest == 1 ? text : "@" + text.substr(rest);

    TFunctionResult result;
    if (StartsWith(function, "@I:")) {
        result.Kind = frInteger;
        result.Integer = EvalIntegerFunction("@" + function.substr(3));
    } else if (StartsWith(function, "@B:")) {
        result.Kind = frBoolean;
        result.Boolean = EvalBooleanFunction("@" + function.substr(3));
    } else {
        result.Text = EvalStringFunction(function);
    }
    return result;
}

std::string EvalStringFunction(const std::string& text) {
    if (text == "@windowsversion") return GetWindowsVersionName();
    if (text == "@windowsdetails") return GetWindowsVersionDetails();
    if (text == "@ver_tvk_studio") return "version 0.3";
    if (text == "@ver_tvk_compilator") return "version 0.5.1";
    if (text == "@copyright") return CopyrightLine;
    if (text == "@vm_test_function") return "THIS IS VM_TEST_FUNCTION";
    if (text == "@script_name") return GetCompiledFileName();
    // "@getfrom(" has 9 characters, so the name starts at 10. For "@getfrom(Edit1)", 15 long,
    // Inner copies 15 - 10 = 5 characters: "Edit1".
    if (StartsWith(text, "@getfrom")) {
        // No window yet, or no component of that name: the empty text.
        const TEdit* edit = FindEdit(GetCurrentForm(), Inner(text, 10));
        return edit ? edit->Text() : std::string();
    }
    return "Uknown function";
}

int32_t EvalIntegerFunction(const std::string& text) {
    Randomize();
    if (text == "@random") return Random(1920);
    // "@random(50)" is 11 long, so Inner copies 2 characters from position 9: "50". StrToInt
    // raises an error when the text is no integer.
    if (StartsWith(text, "@random(")) return Random(StrToInt(Inner(text, 9)));
    return 0;
}

bool EvalBooleanFunction(const std::string& text) { return text == "@gettrue"; }

// Member and entry texts: "name=value" splits shared by the window, the widgets, the
// variable table and the system variables.
#pragma once

#include "SysUtils.h"

#include <cstdint>
#include <limits>
#include <string>

// A count that takes a Copy to the end of any line.
constexpr int64_t ToEnd = std::numeric_limits<int32_t>::max();

struct TMember {
    std::string name;
    std::string value;
};

// Splits at the first "=": the text before it and the text after it; the whole text and
// an empty value when there is no "=".
inline TMember SplitAtEquals(const std::string& text) {
    const size_t p = text.find('=');
    if (p == std::string::npos) return TMember{text, std::string()};
    return TMember{text.substr(0, p), text.substr(p + 1)};
}

// The text without its final character, whatever it is.
inline std::string DropLast(const std::string& text) {
    return text.empty() ? std::string() : text.substr(0, text.size() - 1);
}

// A member text (name "=" value and a final character): the final character dropped,
// split at the first "=", the name lower-cased; the value keeps its case.
inline TMember SplitMember(const std::string& member) {
    const size_t end = member.empty() ? 0 : member.size() - 1;
    const size_t p = member.find('=');
    const size_t nameEnd = p < end ? p : end;
    return TMember{LowerCase(member.substr(0, nameEnd)), p < end ? member.substr(p + 1, end - p - 1) : std::string()};
}

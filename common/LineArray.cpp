#include "LineArray.h"

TLineArray DropBlankLines(const TLineArray& lines) {
    size_t count = 0;
    for (const auto& l : lines)
        if (!IsBlankLine(l)) ++count;
    TLineArray out;
    out.reserve(count);
    for (const auto& l : lines)
        if (!IsBlankLine(l)) out.push_back(l);
    return out;
}

bool IsBlankLine(std::string_view line) { return line.empty() || line == "\r" || line == "\t"; }

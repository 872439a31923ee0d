#include "LineArray.h"

TLineArray DropBlankLines(const TLineArray& lines) {
    auto blank = [](const std::string& l) { return l.empty() || l == "\r" || l == "\t"; };
    size_t count = 0;
    for (const auto& l : lines)
        if (!blank(l)) ++count;
    TLineArray out;
    out.reserve(count);
    for (const auto& l : lines)
        if (!blank(l)) out.push_back(l);
    return out;
}

bool IsBlankLine(const std::string& line) { return line.empty() || line == "\r" || line == "\t"; }

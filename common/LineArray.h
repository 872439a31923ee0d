// The line array passed between the toolchain stages and to the runtime.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TLineArray = std::vector<std::string>;
using TFILELOADED = TLineArray;

// Copy without empty lines and lines that are exactly one CR or one tab.
TLineArray DropBlankLines(const TLineArray& lines);

// The lines DropBlankLines drops: empty, exactly one CR, or exactly one tab.
bool IsBlankLine(std::string_view line);

// Keeps, in place and in order, the lines for which keep(line) holds; keep is asked once
// per line, first to last.
template <class Lines, class Keep>
void KeepLines(Lines& lines, Keep keep) {
    size_t j = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!keep(lines[i])) continue;
        if (i != j) lines[j] = std::move(lines[i]);
        ++j;
    }
    lines.resize(j);
}

// The line array passed between the toolchain stages and to the runtime.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using TLineArray = std::vector<std::string>;
using TFILELOADED = TLineArray;

// Copy without empty lines and lines that are exactly one CR or one tab.
TLineArray DropBlankLines(const TLineArray& lines);

// The lines DropBlankLines drops: empty, exactly one CR, or exactly one tab.
bool IsBlankLine(std::string_view line);

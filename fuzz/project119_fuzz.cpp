// Arbitrary lines through the project compiler's reductions and container preprocessor.
// Include openings are taken out first: their entries would name arbitrary files.
#include "Compilator11.h"
#include "HandOver.h"
#include "MainCore12.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "linker12.h"
#include "preproc12.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {
int Runs = 0;
}

void TakeNativeCode(TLineArray nativeCode) {
    ++Runs;
    for (const std::string& line : nativeCode)
        if (line == "NULL_LINE") __builtin_trap();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetNativeCodeReceiver(TakeNativeCode);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TFILELOADED lines;
    for (std::string& line : SplitTextLines(text)) {
        std::string trimmed = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
        if (UpperCase(trimmed.substr(0, 8)) == "$INCLUDE") continue;
        lines.push_back(std::move(line));
    }

    ResetLoaderState();
    TFILELOADED reduced = lines;
    Runs = 0;
    TrimLeadingBlanks(reduced);
    if (Runs != 1) __builtin_trap();

    // The preprocessor's stages on the raw lines as well.
    BuildCreateTable(lines);
    const TFILELOADED marked = MarkBlocks(lines, "OBJ");
    size_t openers = 0;
    if (lines.size() > 2)
        for (size_t i = 1; i + 1 < lines.size(); ++i)
            if (!lines[i].empty() && (lines[i].back() == '{' || (lines[i].size() >= 6 && lines[i].compare(lines[i].size() - 6, 5, "BEGIN") == 0)))
                ++openers;
    if (lines.size() > 1 && marked.size() != lines.size() + openers) __builtin_trap();
    const TFILELOADED kept = SelectCreatedObjects(marked);
    if (kept.size() > marked.size()) __builtin_trap();
    if (UnwrapMembers(lines).size() != lines.size()) __builtin_trap();
    if (CutAtDoubleColon(CreateTable).size() != CreateTable.size()) __builtin_trap();
    TFILELOADED wrapped = lines;
    Runs = 0;
    WrapContainers(wrapped);
    if (Runs != 1) __builtin_trap();
    return 0;
}

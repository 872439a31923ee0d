// Arbitrary lines through the project compiler's reductions and container preprocessor.
// Include openings are taken out first: their entries would name arbitrary files. Then
// the whole pipeline with include blocks: the input split at NUL bytes into a main script
// Main.tvo and two include files, written to a scratch folder; lines that could name a
// file outside it (an "in" with a path separator, or a program's name) are left out.
#include "FuzzScratch.h"
#include "Dialogs.h"
#include "Forms.h"
#include "HandOver.h"
#include "MainCore12.h"
#include "RunState.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "ToolchainState.h"
#include "linker12.h"
#include "preproc12.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

int Runs = 0;
std::string Folder;

void Write(const std::string& name, const std::string& text) {
    std::string kept;
    for (const std::string& line : SplitTextLines(text)) {
        bool path = line.find('/') != std::string::npos || line.find('\\') != std::string::npos ||
                    line.find("_fuzz") != std::string::npos;
        if (path && line.find("in") != std::string::npos) continue;
        kept += line + "\n";
    }
    std::ofstream(Folder + "/" + name, std::ios::binary) << kept;
}

void TakeNativeCode(TNativeCode nativeCode) {
    ++Runs;
    for (std::string_view line : nativeCode.lines)
        if (line == "NULL_LINE") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Folder = MakeScratchFolder("tovak-project119-fuzz");
    StartUnattendedApplication();
    InitToolchain();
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

    ResetRunState();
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

    std::string parts[3];
    size_t at = 0;
    for (int i = 0; i < 3 && at <= text.size(); ++i) {
        size_t end = text.find('\0', at);
        if (end == std::string::npos || i == 2) end = text.size();
        parts[i] = text.substr(at, end - at);
        at = end + 1;
    }
    Write("a.tvo", "script Main;\n" + parts[1]);
    Write("b.tvo", parts[2]);
    Write("Main.tvo", "script Main;\n" + parts[0]);
    ResetRunState();
    Runs = 0;
    CompileProject(Folder + "/Main.tvo");
    if (Runs > 1 || (Runs == 1 && LoadingStopped())) __builtin_trap();
    return 0;
}

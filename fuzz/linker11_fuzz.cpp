// Arbitrary lines through the version 1.1 linker, include blocks included. The input
// is a main script and two include files, separated by NUL bytes, all written to a
// scratch folder. Lines that could name a file outside it (an "in" with a path
// separator) are left out.
#include "FuzzScratch.h"
#include "Dialogs.h"
#include "Forms.h"
#include "HandOver.h"
#include "NativeCodeFile.h"
#include "ScriptCompiler.h"
#include "SysUtils.h"
#include "TextFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

int Runs = 0;
std::string Folder;

void Write(const std::string& name, const std::string& text) {
    std::string kept;
    for (const std::string& line : SplitTextLines(text)) {
        bool path = line.find('/') != std::string::npos || line.find('\\') != std::string::npos;
        if (path && line.find("in") != std::string::npos) continue;
        kept += line + "\r\n";
    }
    std::ofstream(Folder + "/" + name, std::ios::binary) << kept;
}

}  // namespace

void TakeNativeCode(TNativeCode nativeCode) {
    ++Runs;
    std::string expected;
    for (std::string_view line : nativeCode.lines) {
        if (line == "NULL_ITEM" || line == "NULL_OBJECT") __builtin_trap();
        expected.append(line).append("\r\n");
    }
    std::ifstream in(NativeCodeFileName(), std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    if (written.str() != expected) __builtin_trap();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Folder = MakeScratchFolder("tovak-linker11-fuzz");
    setenv("TEMP", Folder.c_str(), 1);
    if (::chdir(Folder.c_str()) != 0) std::abort();
    StartUnattendedApplication();
    SetNativeCodeReceiver(TakeNativeCode);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t at = 0;
    for (int i = 0; i < 3 && at <= input.size(); ++i) {
        size_t end = input.find('\0', at);
        if (end == std::string::npos || i == 2) end = input.size();
        parts[i] = input.substr(at, end - at);
        at = end + 1;
    }
    Write("a.tvo", parts[1]);
    Write("b.tvo", parts[2]);
    Write("main.tvo", parts[0]);
    Runs = 0;
    try {
        LoadAndLink(Folder + "/main.tvo");
    } catch (const Exception&) {
        // a platform error ends the link, as it ends the program
    }
    if (Runs > 1) __builtin_trap();
    return 0;
}

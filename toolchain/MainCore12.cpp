#include "MainCore12.h"

#include "Dialogs.h"
#include "ScriptCompiler.h"
#include "SysUtils.h"
#include "TextFile.h"

TFILELOADED CreateTable;

namespace {

std::string ScriptPath;
std::string ScriptName;
std::string IncludedScriptName;
std::string IncludePath;
// Whether the last ResolveScriptPath found the main script.
bool ScriptFound = false;

bool IsScriptNameLine(const std::string& line) { return LowerCase(Copy(line, 1, 6)) == "script"; }

// From the 8th character to the last but one: the 7th and the last are dropped unchecked.
std::string DeclaredName(const std::string& line) { return Copy(line, 8, Length(line) - 8); }

std::string SamplesFolder() { return ProgramFolder() + "samples\\"; }

}  // namespace

TFILELOADED LoadScript(const std::string& name) {
    ResolveScriptPath(name);
    return ReadScriptLines(ScriptLoadName);
}

void ResolveScriptPath(const std::string& name) {
    for (const std::string& candidate : {ProgramFolder() + name, SamplesFolder() + name, name}) {
        if (FileExists(candidate)) {
            ScriptPath = candidate;
            ScriptFound = true;
            return;
        }
    }
    ScriptFound = false;
    ShowMessage("File " + name + " was no found!");
}

TFILELOADED ReadScriptLines(const std::string& name) {
    const bool mainScript = name == ScriptLoadName;
    if (mainScript) {
        // A main script found nowhere reads as no lines, so the name check fails.
        ScriptName.clear();
        if (!ScriptFound) return TFILELOADED();
    }
    TFILELOADED file = mainScript ? TakeScriptLines(ScriptPath) : ReadTextLines(name);
    auto dropped = [&](const std::string& line) {
        return (!mainScript && !line.empty() && line[0] == '#') || (line.size() <= 1 && IsBlankLine(line));
    };

    // First pass: count what stays and record the declared name.
    size_t count = 0;
    for (const std::string& line : file) {
        if (!mainScript && !line.empty() && line[0] == '#') continue;
        if (IsScriptNameLine(line)) (mainScript ? ScriptName : IncludedScriptName) = DeclaredName(line);
        if (line.size() > 1 || !IsBlankLine(line)) ++count;
    }
    // An include file contributes only when it declares the main script's name.
    if (!mainScript && IncludedScriptName != ScriptName) return TFILELOADED();

    TFILELOADED kept;
    kept.reserve(count);
    for (std::string& line : file)
        if (!dropped(line)) kept.push_back(std::move(line));
    return kept;
}

bool NamespaceMatchesFileName() {
    return LowerCase(ExtractFileName(ScriptPath)) == LowerCase(ScriptName + ".tvo");
}

bool ResolveIncludePath(const std::string& name) {
    if (name.empty()) return false;
    for (const std::string& candidate :
         {ExtractFilePath(ScriptPath) + name, ProgramFolder() + name, SamplesFolder() + name, name}) {
        if (FileExists(candidate)) {
            IncludePath = candidate;
            return true;
        }
    }
    return false;
}

std::string GetIncludePath() { return IncludePath; }

TFILELOADED CutAtDoubleColon(const TFILELOADED& lines) {
    TFILELOADED out;
    out.reserve(lines.size());
    for (const std::string& line : lines) out.push_back(line.substr(0, line.find("::")));
    return out;
}

std::string GetScriptPath() { return ScriptPath; }
std::string GetScriptName() { return ScriptName; }

void ResetLoaderState() {
    ScriptPath.clear();
    ScriptName.clear();
    IncludedScriptName.clear();
    IncludePath.clear();
    ScriptFound = false;
    CreateTable.clear();
}

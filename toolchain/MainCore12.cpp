#include "MainCore12.h"

#include "Dialogs.h"
#include "ScriptCompiler.h"
#include "ScriptRules.h"
#include "SysUtils.h"

TFILELOADED CreateTable;

namespace {

std::string ScriptPath;
std::string ScriptName;
std::string IncludedScriptName;
std::string IncludePath;
// Whether the last ResolveScriptPath found the main script.
bool ScriptFound = false;

bool IsScriptNameLine(std::string_view line) { return StartsWithText(line, "script"); }

// From the 8th character to the last but one: the 7th and the last are dropped unchecked.
std::string DeclaredName(std::string_view line) {
    // "script Demo;" has 12 characters, so 4 are taken from index 7, giving "Demo"; 8 characters
    // or fewer give an empty name.
    return line.size() > 8 ? std::string(line.substr(7, line.size() - 8)) : std::string();
}

std::string SamplesFolder() { return ProgramFolder() + "samples\\"; }

}  // namespace

TFILELOADED LoadScript(const std::string& name) {
    TTextStore store;
    // The lines are copied into strings before the local store that holds their text is destroyed.
    return LinesOf(LoadScriptViews(name, store));
}

TLineViews LoadScriptViews(const std::string& name, TTextStore& store) {
    ResolveScriptPath(name);
    return ReadScriptViews(ScriptLoadName, store);
}

void ResolveScriptPath(const std::string& name) {
    for (const std::string& candidate : {ProgramFolder() + name, SamplesFolder() + name, name}) {
        if (FileExists(candidate)) {
            ScriptPath = candidate;
            ScriptFound = true;
            return;
        }
    }
    // ScriptPath keeps its earlier value here, so this flag alone makes the later read return no
    // lines.
    ScriptFound = false;
    ShowMessage("File " + name + " was no found!");
}

TFILELOADED ReadScriptLines(const std::string& name) {
    TTextStore store;
    return LinesOf(ReadScriptViews(name, store));
}

TLineViews ReadScriptViews(const std::string& name, TTextStore& store, const TAdmitSize& admit) {
    const bool mainScript = name == ScriptLoadName;
    if (mainScript) {
        // A main script found nowhere reads as no lines, so the name check fails.
        ScriptName.clear();
        if (!ScriptFound) return TLineViews();
    }
    TLineViews file = mainScript ? TakeScriptViews(ScriptPath, store)
                      : admit    ? ReadLineViewsWithin(store, name, admit)
                                 : ReadLineViews(store, name);
    auto hash = [&](std::string_view line) { return !mainScript && !line.empty() && line[0] == '#'; };

    // The declared name first: the last script name line.
    for (size_t i = file.size(); i-- > 0;)
        if (!hash(file[i]) && IsScriptNameLine(file[i])) {
            (mainScript ? ScriptName : IncludedScriptName) = DeclaredName(file[i]);
            break;
        }
    // An include file contributes only when it declares the main script's name.
    if (!mainScript && IncludedScriptName != ScriptName) return TLineViews();
    KeepLines(file, [&](std::string_view line) { return !hash(line) && !IsBlankLine(line); });
    return file;
}

bool NamespaceMatchesFileName() {
    // Without a declared name the comparison is with ".tvo" alone, so demo.tvo does not match.
    return LowerCase(ExtractFileName(ScriptPath)) == LowerCase(ScriptName + ".tvo");
}

bool ResolveIncludePath(const std::string& name) {
    // An empty name would leave just the folder in the first three candidates.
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
    // Without "::" find returns npos and substr keeps the whole line; "Button1::TButton" becomes
    // "Button1".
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

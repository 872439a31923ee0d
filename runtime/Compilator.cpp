#include "Compilator.h"

#include "CMessages.h"
#include "MemberText.h"
#include "Compilator11.h"
#include "Forms.h"
#include "ScriptNames.h"
#include "SysUtils.h"
#include "XFunctions.h"

#include <unordered_map>

namespace {
// LastEntryOfKey holds indices into this table, so both must be cleared and filled together.
TLineArray VariableTable;
// Key of each entry -> index of its last entry, so that a look-up equals a full scan.
std::unordered_map<std::string, size_t> LastEntryOfKey;

// Must be set before LoadVariables runs, because an empty title is handled while the lines are
// applied.
bool HostedRun = false;
bool CzechNames = false;
bool AboutBadgeOff = false;

// From position `from` up to the last but one character.
std::string Middle(const std::string& line, int64_t from) {
    return Copy(line, from, Length(line) - from);
}

// The blank matters: "variable" also begins with "var", but its name starts at position 10 instead
// of 5.
bool IsVarLine(const std::string& line) { return Copy(line, 1, 4) == "var "; }
bool IsVariableLine(const std::string& line) { return Copy(line, 1, 8) == "variable"; }
bool IsSysvarLine(const std::string& line) { return Copy(line, 1, 6) == "sysvar"; }

TForm* MainWindow() { return Application->MainForm(); }
}  // namespace

// ---- values ----

int32_t TextToInt(const std::string& text) { return StrToInt(text); }

bool TextToBool(const std::string& text) { return text == "true" || text == "yes" || text == "0"; }

std::string TextToVariant(const std::string& text) { return text; }

std::string EvaluateValue(const std::string& valueText) {
    if (valueText.empty()) return std::string();
    switch (valueText[0]) {
    case '$':
        // Resolved one level only: a variable holding the text $b yields "$b", not the value of b.
        // An unknown variable reads as empty.
        return GetVariable(valueText).value_or(std::string());
    case '@': {
        TFunctionResult r = EvalFunction(valueText);
        switch (r.Kind) {
        case frInteger: return IntToStr(r.Integer);
        case frBoolean: return r.Boolean ? "True" : "False";
        case frText: break;
        }
        return r.Text;
    }
    case '"':
        return Unquote(valueText);
    default:
        return valueText;
    }
}

std::string StripEnds(const std::string& text) { return Unquote(text); }

int32_t ParseInt(const std::string& text) { return TextToInt(text); }

bool IsTrue(const std::string& text) { return text == "true;" || text == "true"; }

TColor ColorByName(const std::string& name) {
    const std::string n = LowerCase(name);
    // TColor keeps blue in the high byte and red in the low one, the reverse of the usual RGB
    // notation.
    if (n == "blue") return static_cast<TColor>(0x00FF0000);
    if (n == "red") return static_cast<TColor>(0x000000FF);
    if (n == "green") return static_cast<TColor>(0x00008000);
    if (n == "yellow") return static_cast<TColor>(0x0000FFFF);
    if (n == "white") return static_cast<TColor>(0x00FFFFFF);
    if (n == "black") return static_cast<TColor>(0x00000000);
    if (n == "teal") return static_cast<TColor>(0x00808000);
    return clBtnFace;
}

// ---- variable table ----

namespace {

template <class Lines>
void LoadVariablesFrom(const Lines& nativeCode, int first, int last) {
    size_t count = 0;
    for (int i = first; i <= last; ++i) {
        const std::string line(nativeCode[static_cast<size_t>(i)]);
        if (IsVarLine(line) || IsVariableLine(line)) ++count;
    }
    VariableTable.clear();
    VariableTable.reserve(count);
    LastEntryOfKey.clear();

    for (int i = first; i <= last; ++i) {
        const std::string line(nativeCode[static_cast<size_t>(i)]);
        if (IsVarLine(line) || IsVariableLine(line)) {
            VariableTable.push_back("$" + (IsVarLine(line) ? Middle(line, 5) : Middle(line, 10)));
            LastEntryOfKey[SplitAtEquals(VariableTable.back()).name] = VariableTable.size() - 1;
        } else if (IsSysvarLine(line)) {
            SetSystemVariable(Copy(line, 8, ToEnd));
        } else {
            ScriptMessage(mkError, "Variable type no found, will be ignore");
        }
    }
}

}  // namespace

void LoadVariables(const TLineArray& nativeCode, int first, int last) { LoadVariablesFrom(nativeCode, first, last); }

void LoadVariableViews(const TLineViews& nativeCode, int first, int last) {
    LoadVariablesFrom(nativeCode, first, last);
}

std::optional<std::string> GetVariable(const std::string& reference) {
    auto it = LastEntryOfKey.find(reference);
    if (it == LastEntryOfKey.end()) return std::nullopt;
    TMember entry = SplitAtEquals(VariableTable[it->second]);
    // Quotes are removed on reading, so the table keeps the value as written: "Tom" in quotes
    // yields Tom, and a bare 5 stays 5.
    if (!entry.value.empty() && entry.value[0] == '"') return Unquote(entry.value);
    return std::optional<std::string>(std::move(entry.value));
}

const TLineArray& GetVariableTable() { return VariableTable; }

// ---- system variables and run flags ----

void SetSystemVariable(const std::string& text) {
    const TMember m = SplitAtEquals(DropLast(text));
    const std::string& name = m.name;
    const std::string& value = m.value;

    if (name == "__VM__") {
        // accepted, no effect
    } else if (name == "__HINTCOLOR__") {
        Application->SetHintColor(ColorByName(value));
    } else if (name == "__HINTCOLORINT__") {
        Application->SetHintColor(static_cast<TColor>(ParseInt(value)));
    } else if (name == "__HINTTIME__") {
        Application->SetHintHidePause(ParseInt(value));
    } else if (name == "__FORM3DSTYLE__") {
        bool on = IsTrue(value);
        if (TForm* main = MainWindow()) main->SetCtl3D(on);
    } else if (name == "__FORMCOLOR__") {
        // Converted before the window is looked up, so a text that is no number raises
        // EConvertError even without a main window.
        TColor color = static_cast<TColor>(ParseInt(value));
        if (TForm* main = MainWindow()) main->SetColor(color);
    } else if (name == "__APPLICATIONTITLE__") {
        Application->SetTitle(StripEnds(value));
    } else if (name == "__FORMIMAGE__") {
        // accepted, no effect
    } else if (name == "__OBJECTPATH__") {
        SetObjectPath(StripEnds(value));
    } else if (name == "__CZNAMES__") {
        SetCzechNames(IsTrue(value));
    } else if (name == "__WIDGETSYSDISABLE__") {
        SetAboutBadgeOff(IsTrue(value));
    }

    // Tests the value before its quotes are stripped: nothing after the equals sign gives the
    // linked script's name, while a pair of quotes keeps the title empty.
    if (name == "__APPLICATIONTITLE__" && value.empty() && !HostedRun)
        Application->SetTitle(GetLinkedScriptName());
    // Runs for every name, so any system variable fills an empty object path with the compiled
    // file's folder. A path already set is kept, and a later __OBJECTPATH__ still replaces the
    // default.
    if (GetObjectPath().empty()) SetObjectPath(ExtractFilePath(GetCompiledFileName()));
}

void SetHostedRun(bool hosted) { HostedRun = hosted; }
bool GetHostedRun() { return HostedRun; }
void SetCzechNames(bool on) { CzechNames = on; }
bool GetCzechNames() { return CzechNames; }
// ShowScriptForm reads the flag just before showing the window, so setting it afterwards does not
// remove a badge.
void SetAboutBadgeOff(bool off) { AboutBadgeOff = off; }
bool GetAboutBadgeOff() { return AboutBadgeOff; }

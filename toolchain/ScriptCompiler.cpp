#include "ScriptCompiler.h"

#include "CMessages.h"
#include "Forms.h"
#include "ScriptLinker.h"
#include "ScriptRules.h"
#include "SysUtils.h"
#include "linker12.h"

#include <memory>
#include <optional>

namespace {

// The script's text as the head check read it, for the pipeline to take.
std::string ReadPath;
// Held by pointer so that passing ownership to a store leaves the string at its address and
// ReadViews stay valid.
std::unique_ptr<std::string> ReadText;
TLineViews ReadViews;

template <class Lines>
std::string FindProjectHead(const Lines& lines) {
    for (std::string_view line : lines)
        if (line.substr(0, 8) == "#PROJECT") return std::string(line);
    return std::string();
}

bool IsRunnableKind(const std::string& kind) { return kind == "TVK_SCRIPT" || kind == "TVK_SCBETA"; }

// The main script's text, unread when it is larger than the included text may be: the
// load then stops with the include bound's message.
std::optional<std::string> ReadMainScript(const std::string& path) {
    return ReadFileWithin(path, [&](uint64_t size) {
        if (size <= static_cast<uint64_t>(MaxIncludedBytes)) return true;
        StopLoading("More than " + MaxIncludedText + " of included text: " + path);
        return false;
    });
}

void ForgetScriptLines() {
    ReadText.reset();
    ReadViews = TLineViews();
    ReadPath.clear();
}

}  // namespace

std::string ReadProjectHead(const std::string& path) {
    std::optional<std::string> text = ReadMainScript(path);
    return text ? FindProjectHead(SplitTextViews(*text)) : std::string();
}

TLineViews TakeScriptViews(const std::string& path, TTextStore& store) {
    if (!ReadText || path != ReadPath) {
        ForgetScriptLines();
        std::optional<std::string> text = ReadMainScript(path);
        return text ? SplitTextViews(store.Keep(std::move(*text))) : TLineViews();
    }
    store.Keep(std::move(ReadText));
    TLineViews views = std::move(ReadViews);
    ForgetScriptLines();
    return views;
}

namespace {

bool HasHead(const std::string& head) { return LowerCase(Copy(head, 2, 7)) == "project"; }

// The kind and the version that the head names, each at its fixed place.
void SplitHead(const std::string& head, std::string& kind, std::string& version) {
    std::string rest = Copy(head, 15, Length(head));
    int64_t q = Pos(" ", rest);
    if (q == 0) q = Length(rest) + 1;
    kind = Copy(rest, 1, q - 2);
    std::string quoted = Copy(rest, q + 9, Length(rest));
    version = Copy(quoted, 2, Length(quoted) - 2);
}

// Why a head selects nothing to run, in one line.
std::string RefusalText(const std::string& path, const std::string& head) {
    const std::string script = "script \"" + path + "\" refused: ";
    if (!HasHead(head)) return script + "it has no \"#PROJECT\" head line";
    std::string kind, version;
    SplitHead(head, kind, version);
    if (!IsRunnableKind(kind))
        return script + "the head's kind \"" + kind + "\" is not run (kinds TVK_SCRIPT and TVK_SCBETA are)";
    return script + "the head's version \"" + version + "\" is not run (versions 1.1, 1.1.1 and 1.1.9 are)";
}

}  // namespace

int CheckScriptHead(const std::string& head) {
    if (!HasHead(head)) {
        ScriptMessage(mkWarning, "Head is not defined!");
        return 0;
    }
    std::string kind, version;
    SplitHead(head, kind, version);

    if (IsRunnableKind(kind)) {
        if (version == "1.1") return 3;
        if (version == "1.1.1") return 4;
        if (version == "1.1.9") return 5;
        if (version == "1.0" || version == "0.5") return 2;
        if (version == "0.1") return 1;
        ScriptMessage(mkWarning, "Compiler found unsupported version of compilator!");
        return 0;
    }
    if (kind == "TVK_SCRIPT_V1") {
        if (version == "1.0") return 1;
        ScriptMessage(mkWarning, "Compiler found unsupported version of compilator!");
        return 0;
    }
    if (kind == "TVK_SCPNATIVE") return -877;
    ScriptMessage(mkError, "Compile cannot continous, bad script!");
    return -1;
}

void CompileScript(const std::string& path) {
    // The file is read once: the pipeline takes the lines that the head check read.
    ResetLoadingStopped();
    struct THeld {
        ~THeld() { ReleaseFreedMemory(); }
    } held;
    std::optional<std::string> text = ReadMainScript(path);
    if (!text) return;
    HoldFreedMemory(text->size());
    ReadText = std::make_unique<std::string>(std::move(*text));
    ReadViews = SplitTextViews(*ReadText);
    ReadPath = path;
    const std::string head = FindProjectHead(ReadViews);
    int code = CheckScriptHead(head);
    switch (code) {
        case 3:
            LoadAndLink(path);
            break;
        case 4:
            SetVersion111Mode();
            LoadAndLink(path);
            break;
        case 5:
            CompileProject(path);
            break;
        default:
            RefuseScript(RefusalText(path, head));
            Application->Terminate();
            break;
    }
    ForgetScriptLines();
}

void LoadAndLink(const std::string& path) {
    SetCompiledFileName(path);
    TTextStore& store = LinkerTexts();
    store.Clear();
    Views::StartLinking(TakeScriptViews(path, store));
    store.Clear();
}

#include "linker12.h"

#include "Compilator.h"
#include "Dialogs.h"
#include "MainCore12.h"
#include "SysUtils.h"
#include "preproc12.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Where a line of the text came from: the file and how deep it sits in include blocks.
struct TLineSource {
    std::string File;  // empty for the main script
    int Depth;
};

std::vector<TFILELOADED> IncludedFiles;

// Line sources of the text in the pipeline, one per line; source 0 is the main script.
std::vector<TLineSource> Sources;
std::vector<int32_t> LineSource;
std::vector<int32_t> SlotSource;       // per include slot
std::vector<int32_t> CollectedSource;  // per line of the last CollectIncludedLines
int32_t BlockSource = 0;               // source of the block being expanded

// The reductions restart after every splice. Inside a run the restart is handed back to the
// loop in TrimLeadingBlanks instead of nesting deeper, so the stack stays flat however many
// include blocks a script has.
bool Driving = false;
bool HasPending = false;
TFILELOADED Pending;
// The pending text went through the reductions already (its included lines were reduced
// before the splice).
bool PendingReduced = false;
bool SpliceReduced = false;

void EnsureMainSource() {
    if (Sources.empty()) Sources.push_back({std::string(), 0});
}

// Sources follow the text; a text that arrives from outside a run is all main script.
void SyncSources(const TFILELOADED& lines) {
    EnsureMainSource();
    if (LineSource.size() != lines.size()) LineSource.assign(lines.size(), 0);
}

std::string SourceFile(int32_t source) {
    if (source <= 0 || source >= static_cast<int32_t>(Sources.size())) return GetScriptPath();
    return Sources[source].File;
}

int SourceDepth(int32_t source) {
    if (source < 0 || source >= static_cast<int32_t>(Sources.size())) return 0;
    return Sources[source].Depth;
}

// Keeps the lines for which keep(line) holds, in place; their sources move with them.
template <typename Keep>
void KeepLines(TFILELOADED& lines, std::vector<int32_t>& sources, Keep keep) {
    size_t j = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!keep(lines[i])) continue;
        if (i != j) {
            lines[j] = std::move(lines[i]);
            sources[j] = sources[i];
        }
        ++j;
    }
    lines.resize(j);
    sources.resize(j);
}

template <typename Keep>
void KeepLines(TFILELOADED& lines, Keep keep) {
    KeepLines(lines, LineSource, keep);
}

bool NotBlank(const std::string& line) { return line.size() > 1 || !IsBlankLine(line); }

// DropBlankLines, done in place so the line sources can follow.
void DropBlanks(TFILELOADED& lines, std::vector<int32_t>& sources) { KeepLines(lines, sources, NotBlank); }
void DropBlanks(TFILELOADED& lines) { DropBlanks(lines, LineSource); }

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& line, const char* suffix) {
    const std::string s(suffix);
    return line.size() >= s.size() && line.compare(line.size() - s.size(), s.size(), s) == 0;
}

bool IsIncludeOpening(const std::string& line) {
    return line.size() >= 8 && line[0] == '$' && UpperCase(line.substr(0, 8)) == "$INCLUDE";
}

size_t FirstIncludeOpening(const TFILELOADED& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsIncludeOpening(lines[i])) return i;
    return lines.size();
}

void ExpandBlockFrom(TFILELOADED& text, size_t start);

bool IsSpliceExcluded(const std::string& line) { return StartsWith(line, "script") || StartsWith(line, "!script"); }

void TrimLine(std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        line.clear();
    else if (first > 0)
        line.erase(0, first);
}

void CutLine(std::string& line) {
    const size_t p = line.find_first_of(";{");
    if (p != std::string::npos) line.resize(p + 1);
}

// The block comment rules for one line: whether it stays; updates the comment state.
bool KeepOutsideComment(const std::string& line, bool& inComment) {
    if (StartsWith(line, "/*")) {
        inComment = true;
        return false;
    }
    if (StartsWith(line, "*/") || EndsWith(line, "*/")) {
        inComment = false;
        return false;
    }
    if (StartsWith(line, "*")) return false;
    return !inComment;
}

bool NotEmptyOrCr(const std::string& line) { return !line.empty() && line != "\r"; }

void TrimPass(TFILELOADED& lines) {
    SyncSources(lines);
    for (std::string& line : lines) TrimLine(line);
    DropBlanks(lines);
    CutAfterTerminator(lines);
}

// Included lines get the restart's cleaning and the three reductions on their own. The rest
// of the text went through them already and comes out of them unchanged: no line of it is
// blank, has leading blanks or text after its terminator, or holds a comment mark at its
// start or end. Returns whether a comment is still open after the included lines, which
// then hides every line after them.
bool ReduceIncludedLines(TFILELOADED& lines, std::vector<int32_t>& sources) {
    KeepLines(lines, sources, NotEmptyOrCr);
    DropBlanks(lines, sources);
    for (std::string& line : lines) TrimLine(line);
    DropBlanks(lines, sources);
    for (std::string& line : lines) CutLine(line);
    DropBlanks(lines, sources);
    bool inComment = false;
    KeepLines(lines, sources, [&](const std::string& line) { return KeepOutsideComment(line, inComment); });
    DropBlanks(lines, sources);
    return inComment;
}

void EndRun() {
    Driving = false;
    HasPending = false;
    Pending.clear();
    PendingReduced = false;
    SpliceReduced = false;
    Sources.clear();
    LineSource.clear();
    SlotSource.clear();
    CollectedSource.clear();
    BlockSource = 0;
}

// Ends the run also when the platform raises an error inside it.
struct TRunGuard {
    ~TRunGuard() { EndRun(); }
};

}  // namespace

void CompileProject(const std::string& path) {
    EndRun();
    TFILELOADED lines = LoadScript(path);
    if (!NamespaceMatchesFileName()) {
        ShowMessage("Namespace is no same name as filename without extension!");
        return;
    }
    SyncSources(lines);
    KeepLines(lines, [](const std::string& l) {
        return !l.empty() && l != "\r" && l[0] != '#' && l != " " && l != "\t";
    });
    DropBlanks(lines);
    TrimLeadingBlanks(lines);
}

void TrimLeadingBlanks(TFILELOADED& lines) {
    if (Driving) {
        TrimPass(lines);
        return;
    }
    TRunGuard guard;
    Driving = true;
    TrimPass(lines);
    while (HasPending) {
        HasPending = false;
        TFILELOADED text = std::move(Pending);
        Pending.clear();
        if (PendingReduced) {
            PendingReduced = false;
            SyncSources(text);
            DispatchIncludesOrPreprocess(text);
        } else {
            TrimPass(text);
        }
    }
}

void CutAfterTerminator(TFILELOADED& lines) {
    SyncSources(lines);
    for (std::string& line : lines) CutLine(line);
    DropBlanks(lines);
    RemoveBlockComments(lines);
}

void RemoveBlockComments(TFILELOADED& lines) {
    SyncSources(lines);
    bool inComment = false;
    KeepLines(lines, [&](const std::string& line) { return KeepOutsideComment(line, inComment); });
    DropBlanks(lines);
    DispatchIncludesOrPreprocess(lines);
}

void DispatchIncludesOrPreprocess(TFILELOADED& text) {
    const size_t first = FirstIncludeOpening(text);
    if (first < text.size()) {
        ExpandBlockFrom(text, first);
        return;
    }
    SyncSources(text);
    DropBlanks(text);
    WrapContainers(text);
}

bool HasIncludeBlock(const TFILELOADED& lines) { return FirstIncludeOpening(lines) < lines.size(); }

void ExpandIncludeBlock(TFILELOADED& text) { ExpandBlockFrom(text, 0); }

namespace {

// The block search of ExpandIncludeBlock, starting at a line at or before the first
// opening line (no earlier line can open or close the block).
void ExpandBlockFrom(TFILELOADED& text, size_t start) {
    SyncSources(text);
    int64_t opening = -1;
    int64_t closing = -1;
    for (size_t i = start; i < text.size(); ++i) {
        if (IsIncludeOpening(text[i])) {
            opening = static_cast<int64_t>(i);
        } else if (opening >= 0 && StartsWith(text[i], "}")) {
            closing = static_cast<int64_t>(i);
            break;
        }
    }
    if (opening < 0) {
        DispatchIncludesOrPreprocess(text);
        return;
    }
    const int32_t source = LineSource[opening];
    if (closing < 0) {
        ShowMessage("Include block in " + SourceFile(source) + " has no closing line!");
        return;
    }
    if (SourceDepth(source) >= MaxIncludeNesting) {
        ShowMessage("Include file " + SourceFile(source) + " includes itself or nests include blocks more than " +
                    IntToStr(MaxIncludeNesting) + " levels deep!");
        return;
    }
    if (Sources.size() > static_cast<size_t>(MaxProjectIncludeFiles)) {
        ShowMessage("Include file " + SourceFile(source) + " needs more than " + IntToStr(MaxProjectIncludeFiles) +
                    " include files!");
        return;
    }

    const size_t slots = static_cast<size_t>(closing - opening - 1);
    IncludedFiles.assign(slots, TFILELOADED());
    SlotSource.assign(slots, source);
    BlockSource = source;
    for (size_t k = 0; k < slots; ++k) {
        const std::string& line = text[opening + 1 + k];
        LoadIncludeEntry(Copy(line, 2, Length(line) - 3), static_cast<int>(k));
    }
    TFILELOADED included = CollectIncludedLines();
    SpliceIncludeBlock(text, included, static_cast<int>(opening), static_cast<int>(closing));
}

}  // namespace

void LoadIncludeEntry(const std::string& entry, int slot) {
    if (slot < 0) return;
    if (static_cast<size_t>(slot) >= IncludedFiles.size()) {
        IncludedFiles.resize(slot + 1);
        SlotSource.resize(slot + 1, BlockSource);
    }
    const int64_t marker = Pos("in \"", entry);
    if (marker == 0) return;
    // From the opening quote; Unquote drops it and the entry's last character.
    const std::string file = Unquote(Copy(entry, marker + 3, Length(entry)));
    if (!ResolveIncludePath(file)) return;
    const std::string path = GetIncludePath();
    IncludedFiles[slot] = DropBlankLines(ReadScriptLines(path));
    EnsureMainSource();
    SlotSource[slot] = static_cast<int32_t>(Sources.size());
    Sources.push_back({path, SourceDepth(BlockSource) + 1});
}

int CountIncludedLines() {
    int count = 0;
    for (const TFILELOADED& slot : IncludedFiles)
        for (const std::string& line : slot)
            if (!IsSpliceExcluded(line)) ++count;
    return count;
}

TFILELOADED CollectIncludedLines() {
    TFILELOADED out;
    out.reserve(CountIncludedLines());
    CollectedSource.clear();
    CollectedSource.reserve(out.capacity());
    for (size_t k = 0; k < IncludedFiles.size(); ++k)
        for (const std::string& line : IncludedFiles[k])
            if (!IsSpliceExcluded(line)) {
                out.push_back(line);
                CollectedSource.push_back(k < SlotSource.size() ? SlotSource[k] : BlockSource);
            }
    return out;
}

void SpliceIncludeBlock(TFILELOADED& text, const TFILELOADED& included, int opening, int closing) {
    if (opening < 0 || closing < opening || static_cast<size_t>(closing) >= text.size()) return;
    SyncSources(text);

    TFILELOADED middle = included;
    std::vector<int32_t> middleSources;
    if (CollectedSource.size() == included.size()) {
        middleSources = CollectedSource;
    } else {
        // Lines from elsewhere: one level below the block they replace.
        EnsureMainSource();
        const int32_t source = LineSource[opening];
        middleSources.assign(included.size(), static_cast<int32_t>(Sources.size()));
        Sources.push_back({SourceFile(source), SourceDepth(source) + 1});
    }
    CollectedSource.clear();
    // Inside a run the text around the block is reduced already: only the included lines
    // need the reductions, and the restart goes straight on to the include dispatch.
    bool hideAfter = false;
    if (Driving) hideAfter = ReduceIncludedLines(middle, middleSources);
    const size_t after = hideAfter ? 0 : text.size() - closing - 1;

    TFILELOADED out;
    out.reserve(opening + middle.size() + after);
    std::vector<int32_t> sources;
    sources.reserve(out.capacity());
    auto append = [&](TFILELOADED& from, std::vector<int32_t>& fromSources, size_t first, size_t count) {
        out.insert(out.end(), std::make_move_iterator(from.begin() + first),
                   std::make_move_iterator(from.begin() + first + count));
        sources.insert(sources.end(), fromSources.begin() + first, fromSources.begin() + first + count);
    };
    append(text, LineSource, 0, opening);
    append(middle, middleSources, 0, middle.size());
    append(text, LineSource, closing + 1, after);
    LineSource = std::move(sources);
    SpliceReduced = Driving;
    RestartAfterSplice(out);
}

void RestartAfterSplice(TFILELOADED& text) {
    SyncSources(text);
    const bool reduced = SpliceReduced && Driving;
    SpliceReduced = false;
    if (!reduced) {
        KeepLines(text, NotEmptyOrCr);
        DropBlanks(text);
    }
    if (Driving) {
        Pending = std::move(text);
        PendingReduced = reduced;
        HasPending = true;
        return;
    }
    TrimLeadingBlanks(text);
}

#include "linker12.h"

#include "Dialogs.h"
#include "IncludeExpander.h"
#include "MainCore12.h"
#include "SysUtils.h"
#include "ValueText.h"
#include "preproc12.h"

#include <utility>
#include <vector>

namespace {

std::vector<TLineViews> IncludedFiles;
// Texts of the run's files, while their lines are views.
TTextStore ProjectTexts;
// Origin of the block whose entries are read, and of the file read last.
int BlockOrigin = 0;
int EntryOrigin = 0;

// DropBlankLines, done in place.
void DropBlanks(TLineViews& lines) {
    KeepLines(lines, [](std::string_view line) { return !IsBlankLine(line); });
}

bool IsSpliceExcluded(std::string_view line) { return StartsWith(line, "script") || StartsWith(line, "!script"); }

// The include blocks of the version 1.1.9 pipeline: closed by a line beginning with "}",
// files looked up beside the main script first and kept under its name only.
class TProjectIncludes : public TIncludeExpander<std::string_view> {
public:
    std::string SourceFile(int origin) const { return origin <= 0 ? GetScriptPath() : Origin(origin).path; }

protected:
    bool IsClosing(std::string_view line) const override { return StartsWith(line, "}"); }

    bool CheckBlock(int origin) override {
        if (Origin(origin).depth < MaxIncludeDepth) return true;
        StopLoading("Include file " + SourceFile(origin) + " includes itself or nests include blocks more than " +
                    IntToStr(MaxIncludeDepth) + " levels deep!");
        return false;
    }

    bool ReadEntry(const std::string_view& entry, int blockOrigin, TLineViews& lines, int& origin) override {
        BlockOrigin = blockOrigin;
        EntryOrigin = blockOrigin;
        IncludedFiles.assign(1, TLineViews());
        const std::string line(entry);
        LoadIncludeEntry(Copy(line, 2, Length(line) - 3), 0);
        if (LoadingStopped()) return false;
        lines = std::move(IncludedFiles[0]);
        IncludedFiles.clear();
        origin = EntryOrigin;
        return true;
    }

    // The first-column script lines go; the rest gets the cleaning after a splice and the
    // three reductions.
    bool ReduceIncludedLine(std::string_view& line, bool& inComment) const override {
        if (IsSpliceExcluded(line) || IsBlankLine(line)) return false;
        TrimLine(line);
        if (IsBlankLine(line)) return false;
        CutLine(line);
        return KeepOutsideComment(line, inComment);
    }

    void Unclosed(int origin) override {
        StopLoading("Include block in " + SourceFile(origin) + " has no closing line!");
    }
};

TProjectIncludes ProjectIncludes;

}  // namespace

namespace {

// The texts go when the lines have become strings, also when a stage raises an error.
struct TTextsGuard {
    ~TTextsGuard() { ProjectTexts.Clear(); }
};

// The steps from the loaded script to the include blocks, in their order.
enum class TReduction { Loaded, Trim, Cut, Comments };

// The steps from `first` on in one pass, each line through them in turn (which leaves what a
// pass per step would), then the include blocks or the containers. The loaded script loses
// its "#" lines and blank lines; every step drops the blank lines it leaves.
void ReduceFrom(TLineViews& lines, TReduction first) {
    bool inComment = false;
    KeepLines(lines, [&](std::string_view& l) {
        switch (first) {
        case TReduction::Loaded:
            if (IsBlankLine(l) || l[0] == '#' || l == " ") return false;
            [[fallthrough]];
        case TReduction::Trim:
            TrimLine(l);
            if (IsBlankLine(l)) return false;
            [[fallthrough]];
        case TReduction::Cut:
            CutLine(l);
            if (IsBlankLine(l)) return false;
            [[fallthrough]];
        case TReduction::Comments:
            break;
        }
        return KeepOutsideComment(l, inComment) && !IsBlankLine(l);
    });
    Views::DispatchIncludesOrPreprocess(lines);
}

// The end of the include blocks: the containers.
void ToContainers(TLineViews& text) {
    DropBlanks(text);
    WrapContainers(text, ProjectTexts);
}

}  // namespace

void CompileProject(const std::string& path) {
    ResetLoadingStopped();
    ProjectTexts.Clear();
    TTextsGuard guard;
    TLineViews lines = LoadScriptViews(path, ProjectTexts);
    if (!NamespaceMatchesFileName()) {
        ShowMessage("Namespace is no same name as filename without extension!");
        return;
    }
    ReduceFrom(lines, TReduction::Loaded);
}

namespace Views {

void TrimLeadingBlanks(TLineViews& lines) { ReduceFrom(lines, TReduction::Trim); }
void CutAfterTerminator(TLineViews& lines) { ReduceFrom(lines, TReduction::Cut); }
void RemoveBlockComments(TLineViews& lines) { ReduceFrom(lines, TReduction::Comments); }

void DispatchIncludesOrPreprocess(TLineViews& text) {
    if (HasIncludeBlock(text)) {
        ExpandIncludeBlock(text);
        return;
    }
    ToContainers(text);
}

bool HasIncludeBlock(const TLineViews& lines) {
    for (std::string_view line : lines)
        if (IsIncludeOpening(line)) return true;
    return false;
}

// Every block of the run in one pass; the text is what the reductions, run again after
// each block, would leave.
void ExpandIncludeBlock(TLineViews& text) {
    ProjectIncludes.Reset(GetScriptPath());
    if (!ProjectIncludes.Expand(text)) return;
    ToContainers(text);
}

}  // namespace Views

namespace {

// A stage on strings: on views of them; the include files' texts go afterwards.
template <class Stage>
void OnViews(const TFILELOADED& lines, Stage stage) {
    TTextsGuard guard;
    TLineViews views = ViewsOf(lines);
    stage(views);
}

}  // namespace

void TrimLeadingBlanks(TFILELOADED& lines) { OnViews(lines, Views::TrimLeadingBlanks); }
void CutAfterTerminator(TFILELOADED& lines) { OnViews(lines, Views::CutAfterTerminator); }
void RemoveBlockComments(TFILELOADED& lines) { OnViews(lines, Views::RemoveBlockComments); }
void DispatchIncludesOrPreprocess(TFILELOADED& text) { OnViews(text, Views::DispatchIncludesOrPreprocess); }
void ExpandIncludeBlock(TFILELOADED& text) { OnViews(text, Views::ExpandIncludeBlock); }
bool HasIncludeBlock(const TFILELOADED& lines) { return Views::HasIncludeBlock(ViewsOf(lines)); }

void LoadIncludeEntry(const std::string& entry, int slot) {
    if (slot < 0) return;
    if (static_cast<size_t>(slot) >= IncludedFiles.size()) IncludedFiles.resize(slot + 1);
    const int64_t marker = Pos("in \"", entry);
    if (marker == 0) return;
    // From the opening quote; Unquote drops it and the entry's last character.
    const std::string file = Unquote(Copy(entry, marker + 3, Length(entry)));
    if (!ResolveIncludePath(file)) return;
    const std::string path = GetIncludePath();
    if (ProjectIncludes.FilesRead() >= MaxIncludeFiles) {
        StopLoading("Include file " + ProjectIncludes.SourceFile(BlockOrigin) + " needs more than " +
                    IntToStr(MaxIncludeFiles) + " include files!");
        return;
    }
    // the size counts before the file is read
    bool refused = false;
    TLineViews lines = ReadScriptViews(path, ProjectTexts, [&](uint64_t size) {
        refused = !ProjectIncludes.CountIncludedText(static_cast<int64_t>(size));
        return !refused;
    });
    if (refused) {
        StopLoading("Include file " + ProjectIncludes.SourceFile(BlockOrigin) + " needs more than " +
                    MaxIncludedText + " of included text!");
        return;
    }
    EntryOrigin = ProjectIncludes.AddOrigin(path, BlockOrigin);
    IncludedFiles[slot] = std::move(lines);
}

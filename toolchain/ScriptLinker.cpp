#include "ScriptLinker.h"

#include "CMessages.h"
#include "Compilator.h"
#include "Compilator11.h"
#include "Dialogs.h"
#include "Forms.h"
#include "HandOver.h"
#include "NativeCodeFile.h"
#include "ScriptCompiler.h"
#include "SysUtils.h"
#include "TextFile.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool Version111Mode = false;
bool IncludeRerun = false;
std::vector<TLineArray> LinkerIncludedFiles;
TLineArray SplicedLines;
std::string LinkedScriptName;

// Each include expansion restarts the reductions on the spliced text. The restart
// is taken by the loop of RunReductions, so that the stack does not grow with every
// include block. An expansion hands over its text already reduced (SplicedLines).
bool ReductionsRunning = false;
bool RestartPending = false;
bool RestartReduced = false;
bool RestartHasInclude = false;

// Where the lines of the text come from: the main script (origin 0) or an include
// file, with the chain of files that brought it in.
struct TLineOrigin {
    std::string path;
    int parent;
    int depth;
    bool known;  // dev and ino identify the file
    dev_t dev;
    ino_t ino;
};
std::vector<TLineOrigin> Origins;
// The origin of every line of the text in the reductions; empty while every line
// comes from the main script.
std::vector<uint32_t> LineOrigins;
// Set when an include problem stopped the link.
bool LinkStopped = false;
int BlockOrigin = 0;
std::vector<int> SlotOrigins;

// What the scan of an expansion saw besides the block.
struct TIncludeScan {
    size_t hashLines = 0;     // lines beginning with "#"
    bool openBefore = false;  // an opening line before the block
    bool openAfter = false;   // an opening line after it
};

TLineOrigin MakeOrigin(const std::string& path, int parent, int depth) {
    TLineOrigin o{path, parent, depth, false, 0, 0};
    struct stat st;
    if (!path.empty() && ::stat(ResolvePath(path).c_str(), &st) == 0) {
        o.known = true;
        o.dev = st.st_dev;
        o.ino = st.st_ino;
    }
    return o;
}

void ResetOrigins() {
    Origins.clear();
    Origins.push_back(MakeOrigin(GetCompiledFileName(), -1, 0));
    LineOrigins.clear();
}

std::vector<uint32_t>* OriginsOf(const TLineArray& lines) {
    return !LineOrigins.empty() && LineOrigins.size() == lines.size() ? &LineOrigins : nullptr;
}

void Report(bool silent, const char* text) {
    if (!silent) LinkerMessage(mkInformation, text);
}

// The hot checks of the reductions run over the whole text once per include
// expansion, so they are kept to plain character loops.
bool StartsWith(const std::string& line, const char* prefix, size_t n) {
    return line.size() >= n && std::memcmp(line.data(), prefix, n) == 0;
}

bool EndsWith(const std::string& line, const char* suffix, size_t n) {
    return line.size() >= n && std::memcmp(line.data() + line.size() - n, suffix, n) == 0;
}

// Prefix compared without regard to ASCII case; `lower` is in lower case.
bool StartsWithText(const std::string& line, const char* lower, size_t n) {
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c != lower[i]) return false;
    }
    return true;
}

// Keeps the lines for which keep(line) holds, asked in order, twice: a counting
// pass sizes the result, the copying pass fills it. The origins follow the lines.
template <class Keep, class Reset>
TLineArray KeepLines(TLineArray& lines, std::vector<uint32_t>* origins, Keep keep, Reset reset) {
    reset();
    size_t count = 0;
    for (const std::string& line : lines)
        if (keep(line)) ++count;
    reset();
    TLineArray out;
    out.reserve(count);
    std::vector<uint32_t> keptOrigins;
    if (origins) keptOrigins.reserve(count);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!keep(lines[i])) continue;
        out.push_back(std::move(lines[i]));
        if (origins) keptOrigins.push_back((*origins)[i]);
    }
    if (origins) *origins = std::move(keptOrigins);
    return out;
}

TLineArray DropHashLines(TLineArray lines, std::vector<uint32_t>* origins) {
    return KeepLines(
        lines, origins, [](const std::string& l) { return !l.empty() && l[0] != '#'; }, [] {});
}

void StripLeadingBlanks(TLineArray& lines) {
    for (std::string& line : lines) {
        size_t n = 0;
        while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
        if (n) line.erase(0, n);
    }
}

void CutAfterSemicolon(TLineArray& lines) {
    for (std::string& line : lines) {
        const char* p = line.data();
        const char* end = p + line.size();
        while (p < end && *p != ';' && *p != '{') ++p;
        if (p < end) line.resize(static_cast<size_t>(p - line.data()) + 1);
    }
}

// The comment rules, first fitting rule wins.
bool KeepOutsideComment(const std::string& l, bool& inComment) {
    if (l.empty()) return false;
    if (StartsWith(l, "/*", 2)) {
        inComment = true;
        return false;
    }
    if (StartsWith(l, "*/", 2) || EndsWith(l, "*/", 2)) {
        inComment = false;
        return false;
    }
    if (l[0] == '*') return false;
    return !inComment;
}

// `open` tells whether a block comment is still open after the last line.
TLineArray DropComments(TLineArray lines, std::vector<uint32_t>* origins, bool* open = nullptr) {
    bool inComment = false;
    TLineArray kept = KeepLines(
        lines, origins, [&](const std::string& l) { return KeepOutsideComment(l, inComment); },
        [&] { inComment = false; });
    if (open) *open = inComment;
    return kept;
}

bool IsIncludeOpening(const std::string& line) { return StartsWithText(line, "$include", 8); }

bool IsScriptNameLine(const std::string& line) { return StartsWithText(line, "script", 6); }

// An include problem: the link stops with an error on the linker channel and a box
// that names the file; the program ends as for a script it cannot run.
void StopLink(const std::string& text) {
    LinkStopped = true;
    LinkerMessage(mkError, text);
    ShowMessage(text);
    if (Application) Application->Terminate();
}

void ReadIncludeFile(const std::string& path, size_t slot) {
    TLineArray lines = ReadTextLines(path);
    LinkerIncludedFiles[slot] = KeepLines(
        lines, nullptr,
        [](const std::string& l) {
            return !StartsWith(l, "#PROJECT", 8) && !StartsWith(l, "script", 6) && !StartsWith(l, "!script", 7);
        },
        [] {});
}

void IncludeEntry(const std::string& entry, size_t slot) {
    std::string file = IncludeEntryFile(entry);
    std::string path;
    if (FileExists(file))
        path = file;
    else if (FileExists(ExtractFilePath(GetCompiledFileName()) + file))
        path = ExtractFilePath(GetCompiledFileName()) + file;
    else
        return;

    const TLineOrigin& parent = Origins[BlockOrigin];
    int depth = parent.depth + 1;
    if (depth > MaxIncludeDepth) {
        StopLink("Include files nested deeper than " + IntToStr(MaxIncludeDepth) + " levels: " + path);
        return;
    }
    if (Origins.size() > static_cast<size_t>(MaxIncludeFiles)) {
        StopLink("More than " + IntToStr(MaxIncludeFiles) + " include files: " + path);
        return;
    }
    TLineOrigin origin = MakeOrigin(path, BlockOrigin, depth);
    for (int o = BlockOrigin; o >= 0; o = Origins[o].parent) {
        const TLineOrigin& a = Origins[o];
        if (origin.known && a.known && a.dev == origin.dev && a.ino == origin.ino) {
            StopLink("Include file includes itself: " + path);
            return;
        }
    }
    Origins.push_back(std::move(origin));
    SlotOrigins[slot] = static_cast<int>(Origins.size() - 1);
    ReadIncludeFile(path, slot);
}

// The spliced text as a pass of the four reductions leaves it. The lines around the
// block come out of that pass already: blanks, cuts and comment rules leave them as
// they are, a line beginning with "#" goes, and when the included lines leave a
// block comment open, it hides every line after them. So only the included lines
// are reduced here, which keeps each expansion from working through the whole text
// again. Tells whether the result still holds an include block.
bool SpliceIncludedLines(TLineArray& text, TLineArray& included, size_t s, size_t e,
                         std::vector<uint32_t>& includedOrigins, const TIncludeScan& scan) {
    included = DropHashLines(std::move(included), &includedOrigins);
    StripLeadingBlanks(included);
    CutAfterSemicolon(included);
    bool commentOpen = false;
    included = DropComments(std::move(included), &includedOrigins, &commentOpen);

    bool hasInclude = scan.openBefore || (scan.openAfter && !commentOpen) || HasIncludeDirective(included);

    auto kept = [&](size_t i) { return scan.hashLines == 0 || text[i].empty() || text[i][0] != '#'; };
    TLineArray spliced;
    std::vector<uint32_t> origins;
    spliced.reserve(text.size() - (e - s + 1) + included.size());
    origins.reserve(spliced.capacity());
    for (size_t i = 0; i < s; ++i)
        if (kept(i)) {
            spliced.push_back(std::move(text[i]));
            origins.push_back(LineOrigins[i]);
        }
    for (size_t k = 0; k < included.size(); ++k) {
        spliced.push_back(std::move(included[k]));
        origins.push_back(includedOrigins[k]);
    }
    if (!commentOpen)
        for (size_t i = e + 1; i < text.size(); ++i)
            if (kept(i)) {
                spliced.push_back(std::move(text[i]));
                origins.push_back(LineOrigins[i]);
            }
    LineOrigins = std::move(origins);
    SplicedLines = std::move(spliced);
    return hasInclude;
}

bool FlattenIncludedFiles(TLineArray& text, size_t s, size_t e, const TIncludeScan& scan) {
    size_t count = 0;
    for (const TLineArray& slot : LinkerIncludedFiles) count += slot.size();
    TLineArray included;
    included.reserve(count);
    std::vector<uint32_t> includedOrigins;
    includedOrigins.reserve(count);
    for (size_t k = 0; k < LinkerIncludedFiles.size(); ++k)
        for (std::string& line : LinkerIncludedFiles[k]) {
            included.push_back(std::move(line));
            includedOrigins.push_back(static_cast<uint32_t>(SlotOrigins[k]));
        }
    return SpliceIncludedLines(text, included, s, e, includedOrigins, scan);
}

enum TTag { tagNone, tagObject, tagItems };

// The tag that the lines of a container get, by its name.
TTag TagOf(const std::string& name) {
    if (name == "OBJECT" || name == "OBJECTS") return tagObject;
    return name == "ITEMS" ? tagItems : tagNone;
}

// The text of a tagged line without its tag and its last character. The line keeps
// its tag alone: the later stages only look at the tag of a place.
std::string TakeTagged(std::string& line, size_t tag) {
    std::string inner = std::move(line);
    line.assign(inner, 0, tag);
    inner.erase(0, tag);
    if (!inner.empty()) inner.pop_back();
    return inner;
}

// The pieces joined into one string, allocated once.
template <class... T>
std::string Concat(const T&... parts) {
    std::string out;
    out.reserve((std::string_view(parts).size() + ...));
    (out.append(std::string_view(parts)), ...);
    return out;
}

}  // namespace

void SetVersion111Mode() { Version111Mode = true; }

std::string GetLinkedScriptName() { return LinkedScriptName; }

void StartLinking(TLineArray lines) {
    ClearLinkerOutput();
    IncludeRerun = false;
    ResetOrigins();
    PrepareForLinking(std::move(lines));
}

namespace {

// The end of the reductions: on to the next include block or to the containers.
void AfterReductions(TLineArray lines, bool hasInclude) {
    if (hasInclude)
        ExpandIncludes(std::move(lines));
    else
        PrepareContainers(std::move(lines));
}

void RunReductions(TLineArray lines, bool reduced, bool hasInclude) {
    ReductionsRunning = true;
    struct TRunGuard {
        ~TRunGuard() {
            ReductionsRunning = false;
            RestartPending = false;
            SplicedLines.clear();
        }
    } guard;
    for (;;) {
        if (reduced) {
            AfterReductions(std::move(lines), hasInclude);
        } else {
            Report(IncludeRerun, "Prepair for linking code");
            std::vector<uint32_t>* origins = OriginsOf(lines);
            ReduceWhitespace(DropHashLines(std::move(lines), origins));
        }
        if (!RestartPending) break;
        RestartPending = false;
        lines = std::move(SplicedLines);
        reduced = RestartReduced;
        hasInclude = RestartHasInclude;
    }
}

// Starts the reductions again, from the loop when it runs.
void RestartReductions(TLineArray lines, bool reduced, bool hasInclude) {
    if (!ReductionsRunning) {
        RunReductions(std::move(lines), reduced, hasInclude);
        return;
    }
    SplicedLines = std::move(lines);
    RestartPending = true;
    RestartReduced = reduced;
    RestartHasInclude = hasInclude;
}

}  // namespace

void PrepareForLinking(TLineArray lines) { RestartReductions(std::move(lines), false, false); }

void ReduceWhitespace(TLineArray lines) {
    Report(IncludeRerun, "    Reducing tab and spacebar chars");
    StripLeadingBlanks(lines);
    if (!IncludeRerun) UpdateLinkerOutput();
    ReduceAfterSemicolon(std::move(lines));
}

void ReduceAfterSemicolon(TLineArray lines) {
    Report(IncludeRerun, "    Reducing chars over ;");
    CutAfterSemicolon(lines);
    if (!IncludeRerun) UpdateLinkerOutput();
    ReduceComments(std::move(lines));
}

void ReduceComments(TLineArray lines) {
    Report(IncludeRerun, "    Reducing all comments");
    std::vector<uint32_t>* origins = OriginsOf(lines);
    TLineArray kept = DropComments(std::move(lines), origins);
    if (!IncludeRerun) UpdateLinkerOutput();
    bool hasInclude = HasIncludeDirective(kept);
    AfterReductions(std::move(kept), hasInclude);
}

bool HasIncludeDirective(const TLineArray& lines) {
    for (const std::string& line : lines)
        if (IsIncludeOpening(line)) return true;
    return false;
}

// Takes the text as the reductions leave it.
void ExpandIncludes(TLineArray lines) {
    LinkerMessage(mkInformation, "    Including external files");
    IncludeRerun = true;
    LinkStopped = false;
    if (Origins.empty()) ResetOrigins();
    if (LineOrigins.size() != lines.size()) LineOrigins.assign(lines.size(), 0);

    int64_t open = -1, close = -1;
    TIncludeScan scan;
    bool opened = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] == '#') ++scan.hashLines;
        if (IsIncludeOpening(line)) {
            if (close < 0) {
                if (opened) scan.openBefore = true;
                opened = true;
                open = static_cast<int64_t>(i);
            } else {
                scan.openAfter = true;
            }
        } else if (IsScriptNameLine(line)) {
            LinkedScriptName = Copy(line, 8, Length(line) - 8);
        } else if (line == "}" && open >= 0 && close < 0) {
            close = static_cast<int64_t>(i);
        }
    }
    if (open < 0 || close < 0) {
        std::string file = open >= 0 ? Origins[LineOrigins[open]].path : GetCompiledFileName();
        StopLink("Include block without closing line \"}\" in " + file);
        return;
    }

    size_t s = static_cast<size_t>(open), e = static_cast<size_t>(close);
    LinkerIncludedFiles.clear();
    LinkerIncludedFiles.resize(e - s - 1);
    SlotOrigins.assign(e - s - 1, 0);
    BlockOrigin = static_cast<int>(LineOrigins[s]);
    for (size_t k = 0; k < e - s - 1; ++k) {
        IncludeEntry(lines[s + 1 + k], k);
        if (LinkStopped) return;
    }
    bool hasInclude = FlattenIncludedFiles(lines, s, e, scan);
    UpdateLinkerOutput();
    RestartReductions(std::move(SplicedLines), true, hasInclude);
}

std::string IncludeEntryFile(const std::string& entry) {
    std::string text = Copy(entry, 2, Length(entry) - 3);
    int64_t p = Pos("in", text);
    if (p == 0) return std::string();
    return Unquote(Copy(text, p + 3, Length(text)));
}

TLineArray ReduceLines(TLineArray lines) {
    lines = DropHashLines(std::move(lines), nullptr);
    StripLeadingBlanks(lines);
    CutAfterSemicolon(lines);
    return DropComments(std::move(lines), nullptr);
}

TLineArray TagContainers(TLineArray lines) {
    std::string name;
    TTag tag = tagNone;
    for (std::string& line : lines) {
        char first = line.empty() ? '\0' : line[0];
        if (first == '$') {
            if (Copy(line, 2, Length(line) - 2) != "SHOWFORM") {
                name = Copy(line, 2, Length(line) - 3);
                line = "BEGIN " + name;
                tag = TagOf(name);
            } else {
                line = "BEGIN SHOWFORM END";
                tag = tagNone;
            }
        } else if (first == '}') {
            line = "END " + name;
            tag = TagOf(name);
        } else if (first == '!') {
            tag = tagNone;
        } else if (TagOf(name) == tagObject) {
            tag = tagObject;
        }
        if (tag == tagObject)
            line = Concat("OBJECT%", line, "%");
        else if (tag == tagItems)
            line = Concat("ITEMS%", line, "%");
    }
    return lines;
}

void PrepareContainers(TLineArray lines) {
    LinkerMessage(mkInformation, "   Prepiring containers");
    LineOrigins.clear();
    TLineArray tagged = TagContainers(std::move(lines));
    if (Version111Mode)
        UnwrapItemsWithoutObjects(std::move(tagged));
    else
        SplitContainers(std::move(tagged));
}

void UnwrapItemsWithoutObjects(TLineArray lines) {
    for (const std::string& line : lines)
        if (StartsWith(line, "OBJECT%", 7)) {
            SplitContainers(std::move(lines));
            return;
        }
    for (std::string& line : lines)
        if (StartsWith(line, "ITEMS%", 6)) line = Copy(line, 7, Length(line) - 7);
    FinalizeLinking(std::move(lines));
}

void SplitContainers(TLineArray lines) {
    auto isClosing = [](const std::string& l) { return l == "OBJECT%END OBJECT%" || l == "OBJECT%END OBJECTS%"; };
    size_t itemCount = 0, objectCount = 0;
    for (const std::string& line : lines) {
        if (StartsWith(line, "ITEMS%", 6))
            ++itemCount;
        else if (StartsWith(line, "OBJECT%", 7) && !isClosing(line))
            ++objectCount;
    }
    TLineArray items, objects;
    items.reserve(itemCount);
    objects.reserve(objectCount + 1);
    std::string lastClosing;
    for (std::string& line : lines) {
        if (StartsWith(line, "ITEMS%", 6)) {
            items.push_back(TakeTagged(line, 6));
        } else if (StartsWith(line, "OBJECT%", 7)) {
            if (isClosing(line))
                lastClosing = line;
            else
                objects.push_back(TakeTagged(line, 7));
        }
    }
    objects.push_back(lastClosing == "OBJECT%END OBJECT%" ? "END OBJECT" : "END OBJECTS");
    LinkObjects(std::move(items), std::move(objects), std::move(lines));
}

void LinkObjects(TLineArray items, TLineArray objects, TLineArray text) {
    LinkerMessage(mkInformation, "Prepairing objects");
    size_t n = objects.size();
    auto isHead = [](const std::string& l) { return !l.empty() && l.back() == '{'; };
    size_t heads = 0;
    for (size_t i = 1; i + 1 < n; ++i)
        if (isHead(objects[i])) ++heads;
    TLineArray linked;
    linked.reserve(n + heads);
    if (n > 0) linked.push_back(objects[0]);
    std::string open;
    bool isOpen = false;
    for (size_t i = 1; i + 1 < n; ++i) {
        const std::string& line = objects[i];
        if (isHead(line)) {
            if (isOpen) linked.push_back("OBJ" + open + " END");
            open = Copy(line, 1, Length(line) - 2);
            isOpen = true;
            LinkerMessage(mkInformation, "    Linking object " + open);
            linked.push_back("OBJ" + open + " START");
        } else {
            linked.push_back(Concat("OBJ", open, "%", line));
        }
    }
    if (isOpen) linked.push_back("OBJ" + open + " END");
    if (n > 1) linked.push_back(objects[n - 1]);
    DeleteUnusedObjects(std::move(items), std::move(linked), std::move(text));
}

void DeleteUnusedObjects(TLineArray items, TLineArray linked, TLineArray text) {
    LinkerMessage(mkInformation, "    Deleting unsed objects ");
    std::unordered_set<std::string> names;
    for (size_t k = 1; k + 1 < items.size(); ++k) {
        const std::string& item = items[k];
        int64_t p = Pos("[", item);
        if (p == 0) p = Length(item) + 1;
        names.insert("OBJ" + UpperCase(Copy(item, p + 1, Length(item) - 2 - p)));
    }

    // Key: the text before the first blank or "%", upper-cased; the rest follows it.
    auto keyEnd = [](const std::string& l) {
        size_t p = 0;
        while (p < l.size() && l[p] != ' ' && l[p] != '%') ++p;
        return p;
    };
    // the counting pass notes what it keeps, the writing pass uses the notes
    std::vector<char> keep(linked.size(), 0);
    size_t count = 0;
    std::string_view lastKey;  // the lines of a block share their key
    bool lastKept = false;
    for (size_t i = 1; i + 1 < linked.size(); ++i) {
        std::string_view key = std::string_view(linked[i]).substr(0, keyEnd(linked[i]));
        if (i == 1 || key != lastKey) {
            lastKept = names.count(UpperCase(std::string(key))) > 0;
            lastKey = key;
        }
        if (lastKept) {
            keep[i] = 1;
            ++count;
        }
    }
    TLineArray kept;
    kept.reserve(count + 2);
    if (!linked.empty()) kept.push_back(linked[0]);
    for (size_t i = 1; i + 1 < linked.size(); ++i) {
        if (!keep[i]) continue;
        std::string& line = linked[i];
        size_t p = keyEnd(line);
        std::string_view rest = p < line.size() ? std::string_view(line).substr(p + 1) : std::string_view();
        if (rest == "START") {
            kept.push_back(UpperCase(line.substr(0, p)) + " START");
        } else if (rest == "END") {
            kept.push_back(UpperCase(line.substr(0, p)) + " END");
        } else {
            line.erase(0, p + 1);
            kept.push_back(std::move(line));
        }
    }
    if (linked.size() > 1) kept.push_back(linked.back());
    ExpandCodeBack(std::move(items), std::move(kept), std::move(text));
}

void ExpandCodeBack(TLineArray items, TLineArray kept, TLineArray text) {
    LinkerMessage(mkInformation, "Expanding code back");
    size_t item = 0, object = 0;
    for (std::string& line : text) {
        if (StartsWith(line, "ITEMS%", 6))
            line = item < items.size() ? std::move(items[item++]) : std::string("NULL_ITEM");
        else if (StartsWith(line, "OBJECT%", 7))
            line = object < kept.size() ? std::move(kept[object++]) : std::string("NULL_OBJECT");
    }
    FinalizeLinking(std::move(text));
}

void FinalizeLinking(TLineArray text) {
    LinkerMessage(mkInformation, "Finallize linking code ");
    TLineArray nativeCode = KeepLines(
        text, nullptr,
        [](const std::string& l) {
            // the length first: most lines are then told apart without reading them
            return !(l.size() == 9 && l == "NULL_ITEM") && !(l.size() == 11 && l == "NULL_OBJECT");
        },
        [] {});
    WriteNativeCodeFile(nativeCode);
    LinkerMessage(mkInformation, "LINKING DONE");
    HandOverNativeCode(std::move(nativeCode));
}

#include "IncludeExpander.h"

#include "ScriptRules.h"
#include "SysUtils.h"

#include <sys/stat.h>
#include <utility>

namespace {

template <class Line>
struct TLine {
    Line text;
    uint32_t origin;
    // The expansion that brought the line in; 0 for the main script.
    uint32_t generation;
};

// Lines still to be scanned: the rest of the text, or the lines spliced in by a block.
template <class Line>
struct TChunk {
    std::vector<TLine<Line>> lines;
    size_t pos = 0;
    // The last script name line, or -1.
    ptrdiff_t lastScript = -1;
};

bool IsScriptNameLine(std::string_view line) { return StartsWithText(line, "script"); }

bool IsHashLine(std::string_view line) { return !line.empty() && line[0] == '#'; }

}  // namespace

template <class Line>
TIncludeOrigin TIncludeExpander<Line>::MakeOrigin(const std::string& path, int parent, int depth) {
    TIncludeOrigin o{path, parent, depth, false, 0, 0};
    struct stat st;
    if (!path.empty() && ::stat(ResolvePath(path).c_str(), &st) == 0) {
        o.known = true;
        o.dev = st.st_dev;
        o.ino = st.st_ino;
    }
    return o;
}

template <class Line>
void TIncludeExpander<Line>::Reset(const std::string& mainPath) {
    origins_.clear();
    origins_.push_back(MakeOrigin(mainPath, -1, 0));
    includedBytes_ = 0;
}

template <class Line>
int TIncludeExpander<Line>::AddOrigin(const std::string& path, int parent) {
    origins_.push_back(MakeOrigin(path, parent, Origin(parent).depth + 1));
    return static_cast<int>(origins_.size()) - 1;
}

template <class Line>
bool TIncludeExpander<Line>::CountIncludedText(int64_t bytes) {
    if (bytes > MaxIncludedBytes - includedBytes_) return false;
    includedBytes_ += bytes;
    return true;
}

template <class Line>
bool TIncludeExpander<Line>::Expand(TLines& text) {
    if (origins_.empty()) Reset(std::string());
    std::vector<TChunk<Line>> chunks(1);
    {
        TChunk<Line>& main = chunks[0];
        main.lines.reserve(text.size());
        for (Line& line : text) main.lines.push_back({std::move(line), 0, 0});
        if (trackScriptNames_)
            for (size_t i = main.lines.size(); i-- > 0;)
                if (IsScriptNameLine(main.lines[i].text)) {
                    main.lastScript = static_cast<ptrdiff_t>(i);
                    break;
                }
    }
    text = TLines();

    std::vector<TLine<Line>> out;
    out.reserve(chunks[0].lines.size());
    std::vector<size_t> openings;  // opening lines in `out`
    std::vector<size_t> scripts;   // script name lines in `out`
    uint32_t expansions = 0;
    // A "#" line is gone once an expansion after the one that brought it in has run.
    auto gone = [&](const TLine<Line>& line) {
        return hashLinesGoOnRerun_ && line.generation != expansions && IsHashLine(line.text);
    };

    // The last script name line of the whole text at an expansion: in the lines still to
    // come, else in those before the cursor.
    auto scanScriptName = [&](const std::vector<TChunk<Line>>& rest) {
        if (!trackScriptNames_) return;
        const Line* last = nullptr;
        for (const TChunk<Line>& c : rest)
            if (c.lastScript >= static_cast<ptrdiff_t>(c.pos)) {
                last = &c.lines[static_cast<size_t>(c.lastScript)].text;
                break;
            }
        if (!last && !scripts.empty()) last = &out[scripts.back()].text;
        if (last) ScriptNameLine(*last);
    };

    while (!chunks.empty()) {
        TChunk<Line>& chunk = chunks.back();
        if (chunk.pos == chunk.lines.size()) {
            chunks.pop_back();
            continue;
        }
        TLine<Line> line = std::move(chunk.lines[chunk.pos++]);
        if (gone(line)) continue;
        if (IsIncludeOpening(line.text)) {
            openings.push_back(out.size());
            out.push_back(std::move(line));
            continue;
        }
        if (openings.empty() || !IsClosing(line.text)) {
            if (trackScriptNames_ && IsScriptNameLine(line.text)) scripts.push_back(out.size());
            out.push_back(std::move(line));
            continue;
        }

        // The block from the last opening line to this closing line.
        const size_t open = openings.back();
        const int blockOrigin = static_cast<int>(out[open].origin);
        BeginBlock();
        scanScriptName(chunks);
        if (!CheckBlock(blockOrigin)) return false;

        TChunk<Line> spliced;
        bool inComment = false;
        TLines lines;
        for (size_t i = open + 1; i < out.size(); ++i) {
            if (gone(out[i])) continue;
            lines.clear();
            int origin = blockOrigin;
            if (!ReadEntry(out[i].text, blockOrigin, lines, origin)) return false;
            for (Line& l : lines)
                if (ReduceIncludedLine(l, inComment))
                    spliced.lines.push_back({std::move(l), static_cast<uint32_t>(origin), expansions + 1});
        }
        ++expansions;
        out.resize(open);
        openings.pop_back();
        while (!scripts.empty() && scripts.back() >= open) scripts.pop_back();
        // A comment left open by the included lines hides the rest of the text: no line
        // there has a comment mark at its start or end any more.
        if (inComment) chunks.clear();
        if (spliced.lines.empty()) continue;
        if (trackScriptNames_)
            for (size_t i = spliced.lines.size(); i-- > 0;)
                if (IsScriptNameLine(spliced.lines[i].text)) {
                    spliced.lastScript = static_cast<ptrdiff_t>(i);
                    break;
                }
        chunks.push_back(std::move(spliced));
    }
    if (!openings.empty()) {
        BeginBlock();
        scanScriptName(chunks);
        Unclosed(static_cast<int>(out[openings.back()].origin));
        return false;
    }

    size_t kept = 0;
    for (const TLine<Line>& line : out) kept += !gone(line);
    text.reserve(kept);
    for (TLine<Line>& line : out)
        if (!gone(line)) text.push_back(std::move(line.text));
    return true;
}

template class TIncludeExpander<std::string_view>;

#include "IncludeExpander.h"

#include "ScriptRules.h"
#include "SysUtils.h"
#include "TextFile.h"

#include <iterator>
#include <sys/stat.h>
#include <utility>

namespace {

// Lines still to be scanned: the rest of the text, or the lines spliced in by a block.
template <class Line>
struct TChunk {
    // The lines; the main script's lines are in the expander's own array instead.
    std::vector<Line> lines;
    size_t count = 0;
    bool main = false;
    // Each line's origin; none kept for the main script's lines (origin 0).
    std::vector<uint32_t> origins;
    // The expansion that brought the lines in; 0 for the main script.
    uint32_t generation = 0;
    size_t pos = 0;
    // The last script name line, or -1.
    ptrdiff_t lastScript = -1;

    uint32_t OriginAt(size_t i) const { return origins.empty() ? 0 : origins[i]; }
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
    // The text is rebuilt in the main script's own array: the first `outSize` places of
    // `buf` are the text so far, and the main script's lines not yet scanned stay behind
    // them, main line i at place i + shift. When a block brings in more lines than the
    // text has used up, those lines move back into free room at the array's end.
    TLines buf = std::move(text);
    text = TLines();
    size_t shift = 0;
    size_t outSize = 0;
    std::vector<TChunk<Line>> chunks(1);
    chunks[0].main = true;
    chunks[0].count = buf.size();
    auto lineAt = [&](TChunk<Line>& chunk, size_t i) -> Line& { return chunk.main ? buf[i + shift] : chunk.lines[i]; };
    auto findLastScript = [&](TChunk<Line>& chunk) {
        if (!trackScriptNames_) return;
        for (size_t i = chunk.count; i-- > 0;)
            if (IsScriptNameLine(lineAt(chunk, i))) {
                chunk.lastScript = static_cast<ptrdiff_t>(i);
                break;
            }
    };
    findLastScript(chunks[0]);

    // Room before the main script's next line, made when the text has caught up with it.
    auto makeRoom = [&] {
        TChunk<Line>& main = chunks[0];
        const size_t from = main.pos + shift, to = main.count + shift;
        size_t gap = buf.capacity() - buf.size();
        if (gap < 64) gap = (to - from) / 8 + 64;
        buf.resize(buf.size() + gap);
        std::move_backward(buf.begin() + static_cast<ptrdiff_t>(from), buf.begin() + static_cast<ptrdiff_t>(to),
                           buf.begin() + static_cast<ptrdiff_t>(to + gap));
        shift += gap;
    };
    auto push = [&](Line line) {
        const bool mainLeft = !chunks.empty() && chunks[0].main && chunks[0].pos < chunks[0].count;
        if (mainLeft && outSize == chunks[0].pos + shift) makeRoom();
        if (outSize == buf.size())
            buf.push_back(std::move(line));
        else
            buf[outSize] = std::move(line);
        ++outSize;
    };
    // The "#" lines of `out` that an expansion may take out, in order: their place and
    // the expansion that brought them in.
    struct THashLine {
        size_t at;
        uint32_t generation;
    };
    std::vector<THashLine> hashLines;
    struct TOpening {
        size_t at;  // in `out`
        uint32_t origin;
    };
    std::vector<TOpening> openings;
    std::vector<size_t> scripts;  // script name lines in `out`
    uint32_t expansions = 0;
    // A "#" line is gone once an expansion after the one that brought it in has run.
    auto gone = [&](const Line& line, uint32_t generation) {
        return hashLinesGoOnRerun_ && generation != expansions && IsHashLine(line);
    };
    // Whether line `at` of `out` is gone; `next` is the first of hashLines not before it
    // and moves on past it.
    auto goneFromOut = [&](size_t at, size_t& next) {
        if (next == hashLines.size() || hashLines[next].at != at) return false;
        return hashLines[next++].generation != expansions;
    };

    // The last script name line of the whole text at an expansion: in the lines still to
    // come, else in those before the cursor.
    auto scanScriptName = [&](const std::vector<TChunk<Line>>& rest) {
        if (!trackScriptNames_) return;
        const Line* last = nullptr;
        for (const TChunk<Line>& c : rest)
            if (c.lastScript >= static_cast<ptrdiff_t>(c.pos)) {
                last = &lineAt(const_cast<TChunk<Line>&>(c), static_cast<size_t>(c.lastScript));
                break;
            }
        if (!last && !scripts.empty()) last = &buf[scripts.back()];
        if (last) ScriptNameLine(*last);
    };

    // Outside a block, a line that can be no opening, no script name line and no "#" line
    // that an expansion takes out goes on unchanged: told by its first character.
    auto passesUnchanged = [&](const Line& line) {
        if (line.empty()) return true;
        const char c = line[0];
        if (c == '$') return false;
        if (c == '#') return !hashLinesGoOnRerun_;
        if (c == 's' || c == 'S') return !trackScriptNames_;
        return true;
    };

    while (!chunks.empty()) {
        TChunk<Line>& chunk = chunks.back();
        if (chunk.pos == chunk.count) {
            chunks.pop_back();
            continue;
        }
        if (openings.empty()) {
            // A run of lines that go to `out` as they are, moved together.
            size_t end = chunk.pos;
            while (end < chunk.count && passesUnchanged(lineAt(chunk, end))) ++end;
            if (end > chunk.pos) {
                if (!chunk.main) {
                    for (size_t i = chunk.pos; i < end; ++i) push(std::move(chunk.lines[i]));
                } else if (outSize != chunk.pos + shift) {
                    // the text is behind the main script's lines: they move forward
                    std::move(buf.begin() + static_cast<ptrdiff_t>(chunk.pos + shift),
                              buf.begin() + static_cast<ptrdiff_t>(end + shift),
                              buf.begin() + static_cast<ptrdiff_t>(outSize));
                }
                if (chunk.main) outSize += end - chunk.pos;
                chunk.pos = end;
                continue;
            }
        }
        const size_t at = chunk.pos++;
        const uint32_t generation = chunk.generation;
        const uint32_t origin = chunk.OriginAt(at);
        Line line = std::move(lineAt(chunk, at));
        if (gone(line, generation)) continue;
        if (IsIncludeOpening(line)) {
            openings.push_back({outSize, origin});
            push(std::move(line));
            continue;
        }
        if (openings.empty() || !IsClosing(line)) {
            if (trackScriptNames_ && IsScriptNameLine(line)) scripts.push_back(outSize);
            if (hashLinesGoOnRerun_ && IsHashLine(line)) hashLines.push_back({outSize, generation});
            push(std::move(line));
            continue;
        }

        // The block from the last opening line to this closing line.
        const size_t open = openings.back().at;
        const int blockOrigin = static_cast<int>(openings.back().origin);
        BeginBlock();
        scanScriptName(chunks);
        if (!CheckBlock(blockOrigin)) return false;

        TChunk<Line> spliced;
        spliced.generation = expansions + 1;
        bool inComment = false;
        TLines lines;
        size_t nextHash = hashLines.size();
        while (nextHash > 0 && hashLines[nextHash - 1].at > open) --nextHash;
        for (size_t i = open + 1; i < outSize; ++i) {
            if (goneFromOut(i, nextHash)) continue;
            lines.clear();
            int entryOrigin = blockOrigin;
            if (!ReadEntry(buf[i], blockOrigin, lines, entryOrigin)) return false;
            for (Line& l : lines)
                if (ReduceIncludedLine(l, inComment)) {
                    spliced.lines.push_back(std::move(l));
                    spliced.origins.push_back(static_cast<uint32_t>(entryOrigin));
                }
        }
        ++expansions;
        outSize = open;
        while (!hashLines.empty() && hashLines.back().at >= open) hashLines.pop_back();
        openings.pop_back();
        while (!scripts.empty() && scripts.back() >= open) scripts.pop_back();
        // A comment left open by the included lines hides the rest of the text: no line
        // there has a comment mark at its start or end any more.
        if (inComment) chunks.clear();
        if (spliced.lines.empty()) continue;
        spliced.count = spliced.lines.size();
        findLastScript(spliced);
        chunks.push_back(std::move(spliced));
    }
    if (!openings.empty()) {
        BeginBlock();
        scanScriptName(chunks);
        Unclosed(static_cast<int>(openings.back().origin));
        return false;
    }

    buf.resize(outSize);
    if (!hashLines.empty()) {
        size_t kept = 0, nextHash = 0;
        for (size_t i = 0; i < buf.size(); ++i) {
            if (goneFromOut(i, nextHash)) continue;
            if (kept != i) buf[kept] = std::move(buf[i]);
            ++kept;
        }
        buf.resize(kept);
    }
    text = std::move(buf);
    return true;
}

template class TIncludeExpander<std::string_view>;

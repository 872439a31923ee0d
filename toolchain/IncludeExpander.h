// Include expansion of both pipelines in one left-to-right pass. Lines are copied forward
// once; when a closing line ends a block, the reduced lines of its files are spliced in at
// the cursor and the scan resumes at the start of what was spliced, so blocks inside
// included files are expanded as well. The result is that of expanding one block and
// running the reductions over the whole text again, block after block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Where lines come from: the main script (origin 0) or an include file, with the chain of
// files that brought it in.
struct TIncludeOrigin {
    std::string path;
    int parent;
    int depth;
    bool known;  // dev and ino identify the file
    dev_t dev;
    ino_t ino;
};

// Lines are views into the texts of their files (or strings, moved forward).
template <class Line>
class TIncludeExpander {
public:
    using TLines = std::vector<Line>;
    virtual ~TIncludeExpander() = default;

    // Starts a run: the main script is origin 0.
    void Reset(const std::string& mainPath);
    // Expands every include block of the reduced text. False when the load stopped.
    bool Expand(TLines& text);

    const TIncludeOrigin& Origin(int origin) const { return origins_[static_cast<size_t>(origin)]; }
    // Include files read in this run.
    int FilesRead() const { return static_cast<int>(origins_.size()) - 1; }
    // Adds the origin of a file about to be read, one level below `parent`.
    int AddOrigin(const std::string& path, int parent);
    // The file's identity, for cycle checks.
    static TIncludeOrigin MakeOrigin(const std::string& path, int parent, int depth);
    // Counts a file of `bytes` against the bound of the included text; false when it
    // would pass the bound.
    bool CountIncludedText(int64_t bytes);

protected:
    // A closing line of the pipeline.
    virtual bool IsClosing(std::string_view line) const = 0;
    // At every expansion, also the one that finds no closing line.
    virtual void BeginBlock() {}
    // Before the entries of a block from `origin` are read; false stops the load.
    virtual bool CheckBlock(int origin) {
        (void)origin;
        return true;
    }
    // Reads the file that an entry names into `lines`, as the pipeline's file rules keep
    // them, and sets `origin` to the file's origin. False stops the load.
    virtual bool ReadEntry(const Line& entry, int blockOrigin, TLines& lines, int& origin) = 0;
    // An included line through the reductions: whether it stays.
    virtual bool ReduceIncludedLine(Line& line, bool& inComment) const = 0;
    // An opening line from `origin` with no closing line after it; the load stops.
    virtual void Unclosed(int origin) = 0;
    // The last script name line of the text at an expansion (when script names are tracked).
    virtual void ScriptNameLine(std::string_view line) { (void)line; }

    // The reductions of the version 1.1 pipeline drop lines beginning with "#" when they
    // run again: such a line lasts only until the next expansion.
    bool hashLinesGoOnRerun_ = false;
    bool trackScriptNames_ = false;

private:
    std::vector<TIncludeOrigin> origins_;
    int64_t includedBytes_ = 0;
};

extern template class TIncludeExpander<std::string_view>;

// The line array passed between the toolchain stages and to the runtime.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TLineArray = std::vector<std::string>;
using TFILELOADED = TLineArray;
using TLineViews = std::vector<std::string_view>;

// Texts whose lines are in use as views: each keeps its address until Clear.
class TTextStore {
public:
    TTextStore() = default;
    TTextStore(TTextStore&& other) noexcept { *this = std::move(other); }
    TTextStore& operator=(TTextStore&& other) noexcept {
        texts_ = std::move(other.texts_);
        lines_ = std::move(other.lines_);
        block_ = other.block_;
        other.texts_.clear();
        other.lines_.clear();
        other.block_ = nullptr;
        return *this;
    }
    std::string& Keep(std::string text);
    std::string& Keep(std::unique_ptr<std::string> text);
    // Keeps lines; their strings stay where they are.
    const TLineArray& Keep(TLineArray lines);
    // A copy of the pieces joined, kept with the others (small texts share blocks).
    std::string_view Add(std::string_view a, std::string_view b = {}, std::string_view c = {});
    void Clear();

private:
    std::vector<std::unique_ptr<std::string>> texts_;
    std::vector<std::unique_ptr<TLineArray>> lines_;
    // The block that Add fills: never grown past its first capacity.
    std::string* block_ = nullptr;
};

// The native code as the toolchain hands it over: lines as views into the texts it keeps.
struct TNativeCode {
    TLineViews lines;
    TTextStore texts;
};
// The lines copied into one text of its own.
TNativeCode NativeCodeOf(const TLineArray& lines);
// Strings of the views.
TLineArray LinesOf(const TLineViews& views);
// Views of lines that the caller keeps.
TLineViews ViewsOf(const TLineArray& lines);

// Copy without empty lines and lines that are exactly one CR or one tab.
TLineArray DropBlankLines(const TLineArray& lines);

// The lines DropBlankLines drops: empty, exactly one CR, or exactly one tab.
inline bool IsBlankLine(std::string_view line) {
    return line.empty() || (line.size() == 1 && (line[0] == '\r' || line[0] == '\t'));
}

// Keeps, in place and in order, the lines for which keep(line) holds; keep is asked once
// per line, first to last.
template <class Lines, class Keep>
void KeepLines(Lines& lines, Keep keep) {
    size_t j = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!keep(lines[i])) continue;
        if (i != j) lines[j] = std::move(lines[i]);
        ++j;
    }
    lines.resize(j);
}

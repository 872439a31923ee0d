// Line rules that both pipelines share: prefix tests, the comment rule, container tags,
// the include limits and the stop of a load that cannot go on.
#pragma once

#include "LineArray.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && std::memcmp(line.data(), prefix.data(), prefix.size()) == 0;
}

inline bool EndsWith(std::string_view line, std::string_view suffix) {
    return line.size() >= suffix.size() &&
           std::memcmp(line.data() + line.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// Prefix compared without regard to ASCII case; `lower` is in lower case.
bool StartsWithText(std::string_view line, std::string_view lower);

// First eight characters "$INCLUDE" in any case.
// UpperCase in place: no new string.
inline void UpperCaseInPlace(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

inline bool IsIncludeOpening(std::string_view line) {
    return line.size() >= 8 && line[0] == '$' && StartsWithText(line, "$include");
}

// The block comment rules, first fitting rule wins: whether the line stays. An empty line
// goes and leaves the state as it is.
bool KeepOutsideComment(std::string_view line, bool& inComment);

// Leading blanks and tabs removed.
void TrimLine(std::string& line);
void TrimLine(std::string_view& line);
// Cut after the first ";" or "{".
void CutLine(std::string& line);
void CutLine(std::string_view& line);

// Container tags: "OBJECT%" + line + "%", "ITEMS%" + line + "%" and, on the version 1.1.9
// pipeline, "CODE%" + line + "%".
enum class TContainerTag : uint8_t { None, Object, Items, Code };
// The tag by container name; "CODE" only when `tagCode`.
TContainerTag ContainerTagOf(const std::string& name, bool tagCode);
// The tag text, "OBJECT%", "ITEMS%", "CODE%" or empty.
const std::string& ContainerTagText(TContainerTag tag);
// The tag a line begins with.
TContainerTag TaggedAs(std::string_view line);
// The walk of both container stages: containers to section markers, their lines tagged.
class TContainerWalk {
public:
    explicit TContainerWalk(bool tagCode);
    // The next line as the walk rewrites it; none when it stays as it is.
    std::optional<std::string> Next(std::string_view line);
    // The same without the tag: the next line's tag, and its text in `rewritten` when the
    // walk changes it (`changed`), else the line stays.
    TContainerTag Step(std::string_view line, std::string& rewritten, bool& changed);

private:
    bool tagCode_;
    std::string container_;
    // ContainerTagOf(container_, tagCode_)
    TContainerTag containerTag_ = TContainerTag::None;
    TContainerTag tag_ = TContainerTag::None;
};
void TagContainerLines(TLineArray& lines, bool tagCode);
// A tagged text with the walk's tags kept apart: every line the walk tagged holds its text
// without the tag and has its tag in `tags`; every other line (tag None) holds its text,
// and the later stages look at its first characters for a tag as they would in a text
// tagged in place. The lines are views into `texts`.
struct TTaggedText {
    TLineViews lines;
    std::vector<TContainerTag> tags;  // empty: every line None
    TTextStore texts;
    TContainerTag TagAt(size_t i) const { return tags.empty() ? TContainerTag::None : tags[i]; }
    // The tag of line i: kept apart, or read from the start of its text (CODE only when
    // `tagCode`).
    TContainerTag PlaceTag(size_t i, bool tagCode) const;
    // Whether line i is the tagged line tag + `inner` + "%".
    bool Is(size_t i, TContainerTag tag, std::string_view inner) const;
    // The text of line i without its tag and, for a line tagged in place, without its last
    // character; the place keeps the bare tag (the later stages only look at the tag of a
    // place).
    std::string_view Take(size_t i, TContainerTag tag);
};
// The walk on views, their tags kept apart; the texts that the views point into come along.
TTaggedText TagContainerLinesApart(TLineViews lines, bool tagCode, TTextStore texts);
// Lines tagged in place, taken as they are.
TTaggedText TaggedInPlace(TLineArray lines);
// Include limits of both pipelines.
// Deepest chain of include files inside include files that is expanded.
constexpr int MaxIncludeDepth = 64;
// Most include files that one run reads; files that include the same files several times,
// level after level, would otherwise multiply the text past any memory.
constexpr int MaxIncludeFiles = 10000;
// Most text that the include files of one run bring in, in bytes.
constexpr int64_t MaxIncludedBytes = int64_t(256) << 20;
// The same bound as the messages write it.
inline const std::string MaxIncludedText = "256 MB";

// A load that cannot go on (include limits, cycles, unclosed blocks): the box; the
// start-up then ends the program with exit code 1 (LoadingStopped).
void StopLoading(const std::string& message);
// Whether a load was stopped in this run.
bool LoadingStopped();
void ResetLoadingStopped();

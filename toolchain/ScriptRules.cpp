#include "ScriptRules.h"

#include "Dialogs.h"
#include "SysUtils.h"
#include "TextFile.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool Stopped = false;

}  // namespace

// Only A to Z are folded; other bytes must match exactly, and an upper-case letter in `lower`
// never matches.
bool StartsWithText(std::string_view line, std::string_view lower) {
    if (line.size() < lower.size()) return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c != lower[i]) return false;
    }
    return true;
}

bool KeepOutsideComment(std::string_view line, bool& inComment) {
    if (line.empty()) return false;
    if (StartsWith(line, "/*")) {
        inComment = true;
        return false;
    }
    // The line goes whole, together with any text in front of a closing mark at its end.
    if (StartsWith(line, "*/") || EndsWith(line, "*/")) {
        inComment = false;
        return false;
    }
    // A leading star drops the line even outside a comment.
    if (line[0] == '*') return false;
    return !inComment;
}

namespace {

size_t LeadingBlanks(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
    return n;
}

// The length up to and including the first ";" or "{", else the whole length.
size_t TerminatedLength(std::string_view line) {
    const size_t n = line.size();
    const char* p = line.data();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i semicolon = _mm_set1_epi8(';'), brace = _mm_set1_epi8('{');
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, semicolon), _mm_cmpeq_epi8(block, brace))));
        if (mask) return i + static_cast<size_t>(__builtin_ctz(mask)) + 1;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == ';' || p[i] == '{') return i + 1;
    return n;
}

}  // namespace

void TrimLine(std::string& line) {
    if (size_t n = LeadingBlanks(line)) line.erase(0, n);
}

void TrimLine(std::string_view& line) { line.remove_prefix(LeadingBlanks(line)); }

void CutLine(std::string& line) { line.resize(TerminatedLength(line)); }

void CutLine(std::string_view& line) { line = line.substr(0, TerminatedLength(line)); }

TContainerTag ContainerTagOf(const std::string& name, bool tagCode) {
    if (name == "OBJECT" || name == "OBJECTS") return TContainerTag::Object;
    if (name == "ITEMS") return TContainerTag::Items;
    if (tagCode && name == "CODE") return TContainerTag::Code;
    return TContainerTag::None;
}

const std::string& ContainerTagText(TContainerTag tag) {
    static const std::string none, object = "OBJECT%", items = "ITEMS%", code = "CODE%";
    switch (tag) {
        case TContainerTag::Object:
            return object;
        case TContainerTag::Items:
            return items;
        case TContainerTag::Code:
            return code;
        default:
            return none;
    }
}

TContainerTag TaggedAs(std::string_view line) {
    if (line.empty()) return TContainerTag::None;
    switch (line[0]) {
        case 'I':
            return StartsWith(line, "ITEMS%") ? TContainerTag::Items : TContainerTag::None;
        case 'O':
            return StartsWith(line, "OBJECT%") ? TContainerTag::Object : TContainerTag::None;
        case 'C':
            return StartsWith(line, "CODE%") ? TContainerTag::Code : TContainerTag::None;
        default:
            return TContainerTag::None;
    }
}

TContainerWalk::TContainerWalk(bool tagCode) : tagCode_(tagCode) {}

TContainerTag TContainerWalk::Step(std::string_view line, std::string& rewritten, bool& changed) {
    const size_t n = line.size();
    const char first = n ? line[0] : '\0';
    changed = true;
    if (first == '$') {
        // characters 2 to the last but one, and 2 to the third-last
        if (line.substr(1, n >= 2 ? n - 2 : 0) != "SHOWFORM") {
            container_ = std::string(line.substr(1, n >= 3 ? n - 3 : 0));
            rewritten = "BEGIN " + container_;
            containerTag_ = ContainerTagOf(container_, tagCode_);
            tag_ = containerTag_;
        } else {
            rewritten = "BEGIN SHOWFORM END";
            tag_ = TContainerTag::None;
        }
    } else if (first == '}') {
        rewritten = "END " + container_;
        tag_ = containerTag_;
    } else {
        changed = false;
        if (first == '!')
            tag_ = TContainerTag::None;
        else if (containerTag_ == TContainerTag::Object)
            tag_ = TContainerTag::Object;
    }
    return tag_;
}

std::optional<std::string> TContainerWalk::Next(std::string_view line) {
    std::string rewritten;
    bool changed = false;
    const TContainerTag tag = Step(line, rewritten, changed);
    if (tag == TContainerTag::None) {
        if (changed) return rewritten;
        return std::nullopt;
    }
    // The tag goes around the rewritten text, so "$ITEMS {" ends as "ITEMS%BEGIN ITEMS%".
    const std::string_view body = changed ? std::string_view(rewritten) : line;
    const std::string& t = ContainerTagText(tag);
    std::string tagged;
    tagged.reserve(t.size() + body.size() + 1);
    tagged.append(t).append(body).push_back('%');
    return tagged;
}

void TagContainerLines(TLineArray& lines, bool tagCode) {
    TContainerWalk walk(tagCode);
    for (std::string& line : lines)
        if (std::optional<std::string> next = walk.Next(line)) line = std::move(*next);
}

TTaggedText TagContainerLinesApart(TLineViews lines, bool tagCode, TTextStore texts) {
    TContainerWalk walk(tagCode);
    TTaggedText text;
    text.texts = std::move(texts);
    text.lines = std::move(lines);
    ReserveOnLargePages(text.tags, text.lines.size());
    std::string rewritten;
    // the closing line of every object reads the same: its text is kept once
    std::string_view added;
    for (std::string_view& line : text.lines) {
        bool changed = false;
        text.tags.push_back(walk.Step(line, rewritten, changed));
        if (!changed) continue;
        if (added.data() == nullptr || added != rewritten) added = text.texts.Add(rewritten);
        line = added;
    }
    return text;
}

TTaggedText TaggedInPlace(TLineArray lines) {
    TTaggedText text;
    text.lines = ViewsOf(text.texts.Keep(std::move(lines)));
    return text;
}

TContainerTag TTaggedText::PlaceTag(size_t i, bool tagCode) const {
    const TContainerTag tag = TagAt(i);
    if (tag != TContainerTag::None) return tag;
    const TContainerTag inText = TaggedAs(lines[i]);
    // A line that merely begins with "CODE%" counts as untagged unless `tagCode` is set.
    return inText == TContainerTag::Code && !tagCode ? TContainerTag::None : inText;
}

bool TTaggedText::Is(size_t i, TContainerTag tag, std::string_view inner) const {
    const std::string_view line = lines[i];
    if (TagAt(i) != TContainerTag::None) return TagAt(i) == tag && line == inner;
    const std::string& t = ContainerTagText(tag);
    return line.size() == t.size() + inner.size() + 1 && StartsWith(line, t) &&
           line.substr(t.size(), inner.size()) == inner && line.back() == '%';
}

std::string_view TTaggedText::Take(size_t i, TContainerTag tag) {
    if (TagAt(i) != TContainerTag::None) return lines[i];
    const size_t tagLength = ContainerTagText(tag).size();
    std::string_view& line = lines[i];
    std::string_view inner = line.substr(std::min(tagLength, line.size()));
    line = line.substr(0, tagLength);
    if (!inner.empty()) inner.remove_suffix(1);
    return inner;
}

// Does not throw or unwind: the caller has to return by itself, and outer steps learn of the stop
// through LoadingStopped.
void StopLoading(const std::string& message) {
    Stopped = true;
    ShowMessage(message);
}

bool LoadingStopped() { return Stopped; }

void ResetLoadingStopped() { Stopped = false; }

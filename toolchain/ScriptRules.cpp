#include "ScriptRules.h"

#include "Dialogs.h"
#include "SysUtils.h"

namespace {

bool Stopped = false;

}  // namespace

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
    if (StartsWith(line, "*/") || EndsWith(line, "*/")) {
        inComment = false;
        return false;
    }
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
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && *p != ';' && *p != '{') ++p;
    return p < end ? static_cast<size_t>(p - line.data()) + 1 : line.size();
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

void TagContainerLines(TLineArray& lines, bool tagCode) {
    std::string container;
    TContainerTag tag = TContainerTag::None;
    for (std::string& line : lines) {
        const char first = line.empty() ? '\0' : line[0];
        if (first == '$') {
            if (Copy(line, 2, Length(line) - 2) != "SHOWFORM") {
                container = Copy(line, 2, Length(line) - 3);
                line = "BEGIN " + container;
                tag = ContainerTagOf(container, tagCode);
            } else {
                line = "BEGIN SHOWFORM END";
                tag = TContainerTag::None;
            }
        } else if (first == '}') {
            line = "END " + container;
            tag = ContainerTagOf(container, tagCode);
        } else if (first == '!') {
            tag = TContainerTag::None;
        } else if (ContainerTagOf(container, tagCode) == TContainerTag::Object) {
            tag = TContainerTag::Object;
        }
        if (tag != TContainerTag::None) {
            const std::string& t = ContainerTagText(tag);
            line.reserve(t.size() + line.size() + 1);
            line.insert(0, t);
            line += '%';
        }
    }
}

std::string TakeTagged(std::string& line, size_t tagLength) {
    std::string inner = std::move(line);
    line.assign(inner, 0, tagLength);
    inner.erase(0, tagLength);
    if (!inner.empty()) inner.pop_back();
    return inner;
}

void StopLoading(const std::string& message) {
    Stopped = true;
    ShowMessage(message);
}

bool LoadingStopped() { return Stopped; }

void ResetLoadingStopped() { Stopped = false; }

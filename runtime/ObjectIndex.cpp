#include "ObjectIndex.h"

#include "MemberText.h"
#include "SysUtils.h"

#include <algorithm>

namespace {
const TObjectIndex* ActiveIndex = nullptr;

constexpr std::string_view StartSuffix = " START";
constexpr std::string_view EndSuffix = " END";

// The length test keeps prefix and suffix from overlapping: the shortest start marker has 9
// characters and an empty name.
bool HasMarkerForm(std::string_view line, std::string_view suffix) {
    return line.size() >= 3 + suffix.size() && line.substr(0, 3) == "OBJ" &&
           line.substr(line.size() - suffix.size()) == suffix;
}

std::string_view MarkerName(std::string_view line, std::string_view suffix) {
    return line.substr(3, line.size() - 3 - suffix.size());
}

// The text from the n-th character (1-based) on.
std::string From(std::string_view line, size_t n) { return std::string(line.substr(std::min(n - 1, line.size()))); }

TBlockLines Between(size_t start, size_t end, bool hasEnd, size_t listEnd) {
    if (hasEnd && end < start) return TBlockLines{};
    return TBlockLines{start + 1, hasEnd ? end : listEnd};
}
}  // namespace

TObjectIndex::TObjectIndex(const TLineViews& objects) : TObjectIndex(objects, 0, objects.size()) {}

TObjectIndex::TObjectIndex(const TLineViews& lines, size_t first, size_t end)
    : objects_(lines), end_(std::min(end, lines.size())) {
    for (size_t i = first; i < end_; ++i) {
        const std::string_view line = lines[i];
        if (HasMarkerForm(line, StartSuffix))
            starts_.try_emplace(MarkerName(line, StartSuffix), i);
        else if (HasMarkerForm(line, EndSuffix))
            ends_.try_emplace(MarkerName(line, EndSuffix), i);
    }
}

TBlockLines TObjectIndex::Block(const std::string& name) const {
    // Only the requested name is upper-cased; a marker written in lower case in the list is not
    // found.
    const std::string key = UpperCase(name);
    auto s = starts_.find(key);
    auto e = ends_.find(key);
    if (s == starts_.end()) return TBlockLines{};
    return Between(s->second, e == ends_.end() ? 0 : e->second, e != ends_.end(), end_);
}

TBlockLines WalkForBlock(const TLineViews& objects, const std::string& name) {
    const std::string start = "OBJ" + UpperCase(name) + " START";
    const std::string end = "OBJ" + UpperCase(name) + " END";
    bool inside = false;
    size_t first = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == start) {
            if (!inside) first = i + 1;
            inside = true;
        } else if (objects[i] == end) {
            return inside ? TBlockLines{first, i} : TBlockLines{};
        }
    }
    return inside ? TBlockLines{first, objects.size()} : TBlockLines{};
}

TObjectIndexScope::TObjectIndexScope(const TLineViews& objects) : index_(objects), previous_(ActiveIndex) {
    ActiveIndex = &index_;
}

TObjectIndexScope::TObjectIndexScope(const TLineViews& lines, size_t first, size_t end)
    : index_(lines, first, end), previous_(ActiveIndex) {
    ActiveIndex = &index_;
}

// Scopes nest, so they must end in reverse order of creation for the outer index to become active
// again.
TObjectIndexScope::~TObjectIndexScope() { ActiveIndex = previous_; }

TBlockLines ObjectBlock(const TLineViews& objects, const std::string& name) {
    if (ActiveIndex && &ActiveIndex->Objects() == &objects) return ActiveIndex->Block(name);
    return WalkForBlock(objects, name);
}

bool IsPropertyLine(std::string_view line) { return line.compare(0, 8, "property") == 0; }
bool IsEventLine(std::string_view line) { return line.compare(0, 5, "event") == 0; }
std::string PropertyMember(std::string_view line) { return From(line, 10); }
std::string EventMember(std::string_view line) { return From(line, 7); }

// Object blocks of the object list: "OBJ" + NAME + " START" ... "OBJ" + NAME + " END".
#pragma once

#include "LineArray.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// The lines of the object list that a builder applies for one name: [first, last).
struct TBlockLines {
    size_t first = 0;
    size_t last = 0;
    bool empty() const { return first >= last; }
};

// Each marker name's first start marker and first end marker, found in one pass. The
// index refers to the lines of the list; the list must outlive it unchanged. The list is
// the whole array or the lines [first, end) of it (a section of the native code read
// where it stands); blocks are given as indices into the array.
class TObjectIndex {
public:
    explicit TObjectIndex(const TLineViews& objects);
    TObjectIndex(const TLineViews& lines, size_t first, size_t end);
    const TLineViews& Objects() const { return objects_; }
    // The lines that the walk from the list's first line applies for the name (as the
    // item wrote it; upper-cased here): after its first start marker, up to its first end
    // marker or to the end of the list; nothing when the end marker comes first.
    TBlockLines Block(const std::string& name) const;

private:
    const TLineViews& objects_;
    size_t end_;
    std::unordered_map<std::string_view, size_t> starts_;
    std::unordered_map<std::string_view, size_t> ends_;
};

// The same lines found by walking the list (for lists without an index).
TBlockLines WalkForBlock(const TLineViews& objects, const std::string& name);

// While a scope lives, ObjectBlock answers for its list from one index.
class TObjectIndexScope {
public:
    explicit TObjectIndexScope(const TLineViews& objects);
    TObjectIndexScope(const TLineViews& lines, size_t first, size_t end);
    ~TObjectIndexScope();
    TObjectIndexScope(const TObjectIndexScope&) = delete;
    TObjectIndexScope& operator=(const TObjectIndexScope&) = delete;

private:
    TObjectIndex index_;
    const TObjectIndex* previous_;
};

// The block of the name in the list: through the index of the scope that covers the
// list, else by a walk.
TBlockLines ObjectBlock(const TLineViews& objects, const std::string& name);

// The member line kinds of a block: the member text after "property " / "event ".
bool IsPropertyLine(std::string_view line);
bool IsEventLine(std::string_view line);
std::string PropertyMember(std::string_view line);
std::string EventMember(std::string_view line);

#include "preproc12.h"

#include "HandOver.h"
#include "MainCore12.h"
#include "ScriptRules.h"
#include "ScriptText.h"
#include "SysUtils.h"
#include "TextFile.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

using TTag = TContainerTag;

// A line ending in "{" or whose five characters before the last are "BEGIN".
bool IsBlockOpener(std::string_view line) {
    const size_t n = line.size();
    if (n == 0) return false;
    if (line.back() == '{') return true;
    return n >= 6 && line.substr(n - 6, 5) == "BEGIN";
}

// A marked line: the text after its first "%" when one stands before the last
// character, else the line upper-cased (a changed line is kept in `texts`).
std::string_view UnwrapLine(std::string_view line, TTextStore& texts) {
    const size_t p = line.find('%');
    if (p != std::string_view::npos && p + 1 < line.size()) return line.substr(p + 1);
    std::string upper = UpperCase(std::string(line));
    return upper == line ? line : texts.Add(upper);
}

void MergeTagged(TTaggedText& text, TLineViews items, TLineViews objects);

// Marks the blocks of a run of lines fed one at a time: the first line, the members, then
// the last line (or a single line alone). Each marked line goes to `put` as it is made,
// never more than two for a line fed; new lines are kept in `texts`.
template <class Put>
class TBlockMarker {
public:
    TBlockMarker(const std::string& prefix, TTextStore& texts, Put put)
        : prefix_(prefix),
          texts_(texts),
          put_(put),
          prefixHasPercent_(prefix.find('%') != std::string::npos),
          blockHasPercent_(prefixHasPercent_) {}

    static std::string_view Single(std::string_view line, TTextStore& texts) {
        return texts.Add(UpperCase(std::string(line)));
    }

    void First(std::string_view line) { Push(line); }

    void Member(std::string_view line) {
        if (IsBlockOpener(line)) {
            if (open_) Marker(" END");
            block_.assign(line.substr(0, line.size() >= 2 ? line.size() - 2 : 0));
            blockHasPercent_ = prefixHasPercent_ || block_.find('%') != std::string::npos;
            if (!blockHasPercent_) {
                upper_.assign(prefix_).append(block_);
                UpperCaseInPlace(upper_);
                key_ = texts_.Add(upper_);
            }
            Marker(" START");
            open_ = true;
        } else if (!blockHasPercent_ && !line.empty()) {
            // prefix + block + "%" + line unwraps to the line itself.
            put_(line);
        } else {
            Push(texts_.Add(prefix_ + block_ + "%" + std::string(line)));
        }
    }

    void Last(std::string_view line) {
        if (open_) Marker(" END");
        Push(line);
    }

private:
    void Push(std::string_view line) { put_(UnwrapLine(line, texts_)); }

    void Marker(const char* suffix) {
        if (blockHasPercent_) {
            const std::string line = prefix_ + block_ + suffix;
            Push(texts_.Add(line));
        } else {
            put_(texts_.Add(key_, suffix));
        }
    }

    const std::string& prefix_;
    TTextStore& texts_;
    Put put_;
    bool open_ = false;
    std::string block_;
    const bool prefixHasPercent_;
    // Whether prefix + block name holds a "%": unwrapping a member line then cuts there.
    bool blockHasPercent_;
    std::string upper_;
    // prefix + block upper-cased, while it holds no "%": the markers' common part
    std::string_view key_;
};

// The marked blocks of the lines, in their own array; new lines kept in `texts`.
TLineViews MarkBlockViews(TLineViews lines, const std::string& prefix, TTextStore& texts) {
    const size_t n = lines.size();
    if (n == 0) return lines;
    if (n == 1) {
        lines[0] = TBlockMarker<void (*)(std::string_view)>::Single(lines[0], texts);
        return lines;
    }

    size_t blocks = 0;
    for (size_t i = 1; i + 1 < n; ++i)
        if (IsBlockOpener(lines[i])) ++blocks;
    // Each opener adds a line. The lines move up by that many places, and the marked lines
    // are written from the start: never past the next line still to be read.
    lines.resize(n + blocks);
    std::move_backward(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(n), lines.end());
    size_t out = 0;
    auto input = [&](size_t i) { return lines[i + blocks]; };
    TBlockMarker marker(prefix, texts, [&](std::string_view line) { lines[out++] = line; });
    const std::string_view last = input(n - 1);
    marker.First(input(0));
    for (size_t i = 1; i + 1 < n; ++i) marker.Member(input(i));
    marker.Last(last);
    lines.resize(out);
    return lines;
}

// The entries "name::T" + kind of the create lines.
template <class Lines>
void BuildCreateTableOf(const Lines& items) {
    auto isCreate = [](std::string_view line) {
        return line.size() >= 6 && LowerCase(std::string(line.substr(0, 6))) == "create";
    };
    size_t count = 0;
    for (std::string_view line : items)
        if (isCreate(line)) ++count;
    CreateTable.clear();
    CreateTable.reserve(count);
    for (std::string_view view : items) {
        if (!isCreate(view)) continue;
        const std::string line(view);
        const std::string r = Copy(line, 8, Length(line) - 8);
        int64_t p = Pos(" ", r);
        if (p == 0) p = Length(r);
        const std::string kind = Copy(r, 1, p - 1);
        const std::string name = Copy(r, p + 2, Length(r) - p - 2);
        CreateTable.push_back(name + "::T" + kind);
    }
}

// The blocks of created objects, kept in place.
template <class Lines>
void SelectCreated(Lines& objects) {
    // A marker "OBJ" + name + " START" or " END" is looked up by its name part.
    TFILELOADED names = CutAtDoubleColon(CreateTable);
    for (std::string& name : names) name = UpperCase(name);
    const std::unordered_set<std::string_view> created(names.begin(), names.end());
    auto isMarker = [&](std::string_view line, std::string_view suffix) {
        return line.size() >= 3 + suffix.size() && line.substr(0, 3) == "OBJ" &&
               line.substr(line.size() - suffix.size()) == suffix &&
               created.count(line.substr(3, line.size() - 3 - suffix.size()));
    };
    // The kept lines stay in the array, in order.
    bool keeping = false;
    KeepLines(objects, [&](std::string_view line) {
        if (!keeping && isMarker(line, " START")) keeping = true;
        if (!keeping) return false;
        if (isMarker(line, " END")) keeping = false;
        return true;
    });
}

// The stages on a text whose tags may be kept apart.
void SplitAndProcessTagged(TTaggedText& text) {
    // Count first, then take the lines, so each array is allocated once.
    size_t itemCount = 0, objectCount = 0;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        switch (text.PlaceTag(i, true)) {
            case TTag::Items:
                ++itemCount;
                break;
            case TTag::Object:
                ++objectCount;
                break;
            default:
                break;
        }
    }
    // The CODE lines stay in place: they are marked as the merge writes them back.
    TLineViews items, objects;
    ReserveOnLargePages(items, itemCount);
    // room for the section's frame
    ReserveOnLargePages(objects, objectCount + 2);
    bool singular = false;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const TTag tag = text.PlaceTag(i, true);
        switch (tag) {
            case TTag::Items:
                items.push_back(text.Take(i, tag));
                break;
            case TTag::Object:
                if (text.Is(i, tag, "END OBJECT"))
                    singular = true;
                else if (text.Is(i, tag, "END OBJECTS"))
                    singular = false;
                else
                    objects.push_back(text.Take(i, tag));
                break;
            default:
                break;
        }
    }
    objects.push_back(singular ? "END OBJECT" : "END OBJECTS");

    BuildCreateTableOf(MarkBlockViews(items, "ITEMS", text.texts));
    TLineViews framed = MarkBlockViews(std::move(objects), "OBJ", text.texts);
    SelectCreated(framed);
    framed.insert(framed.begin(), "BEGIN OBJECTS");
    framed.push_back("END OBJECTS");
    MergeTagged(text, std::move(items), std::move(framed));
}

// The CODE lines of the text, taken and marked ahead of the place each marked line is
// written to: a place is read before it is written, and only the lines the markers add
// wait in between.
class TCodeLines {
public:
    explicit TCodeLines(TTaggedText& text) : text_(text) {}

    // The marked line for the code place `at`, or "NULL_LINE" when the lines are used up.
    std::string_view At(size_t at) {
        while (next_ <= at) Read();
        while (ready_.empty() && !done_) Read();
        if (ready_.empty()) return "NULL_LINE";
        const std::string_view line = ready_.front();
        ready_.pop_front();
        return line;
    }

private:
    inline static const std::string Prefix = "CODE";

    // The next place; after the last, the closing line of the lines.
    void Read() {
        if (done_) return;
        if (next_ == text_.lines.size()) {
            const std::string_view last = closed_ ? "END CODE" : "";
            if (fed_ == 0)
                ready_.push_back(TBlockMarker<void (*)(std::string_view)>::Single(last, text_.texts));
            else
                marker_.Last(last);
            done_ = true;
            return;
        }
        const size_t i = next_++;
        if (text_.PlaceTag(i, true) != TTag::Code) return;
        if (text_.Is(i, TTag::Code, "END CODE")) {
            closed_ = true;
            return;
        }
        const std::string_view line = text_.Take(i, TTag::Code);
        if (fed_++ == 0)
            marker_.First(line);
        else
            marker_.Member(line);
    }

    struct TPut {
        TCodeLines* self;
        void operator()(std::string_view line) const { self->ready_.push_back(line); }
    };

    TTaggedText& text_;
    TBlockMarker<TPut> marker_{Prefix, text_.texts, TPut{this}};
    std::deque<std::string_view> ready_;
    size_t next_ = 0;
    size_t fed_ = 0;
    bool closed_ = false;
    bool done_ = false;
};

void MergeTagged(TTaggedText& text, TLineViews items, TLineViews objects) {
    size_t nextItem = 0, nextObject = 0;
    TCodeLines code(text);
    auto take = [](const TLineViews& from, size_t& next) {
        return next < from.size() ? from[next++] : std::string_view("NULL_LINE");
    };
    for (size_t i = 0; i < text.lines.size(); ++i) {
        std::string_view& line = text.lines[i];
        switch (text.PlaceTag(i, true)) {
            case TTag::Items:
                line = take(items, nextItem);
                break;
            case TTag::Object:
                line = take(objects, nextObject);
                break;
            case TTag::Code:
                line = code.At(i);
                break;
            default:
                break;
        }
    }
    // The containers are merged; their arrays go before the runtime runs.
    items = TLineViews();
    objects = TLineViews();
    text.tags = std::vector<TTag>();
    // The native code is the text itself, its placeholders taken out.
    KeepLines(text.lines, [](std::string_view line) { return line != "NULL_LINE"; });
    ReleaseFreedMemory();
    HandOverNativeCode(TNativeCode{std::move(text.lines), std::move(text.texts)});
}

// The lines of a string array as views, the strings kept in `texts`.
TLineViews KeptViews(TFILELOADED lines, TTextStore& texts) { return ViewsOf(texts.Keep(std::move(lines))); }

}  // namespace

void WrapContainers(TFILELOADED& text) {
    TagContainerLines(text, true);
    SplitAndProcessContainers(text);
}

void WrapContainers(TLineViews& text, TTextStore& store) {
    TTaggedText tagged = TagContainerLinesApart(std::move(text), true, std::move(store));
    store = TTextStore();
    text = TLineViews();
    SplitAndProcessTagged(tagged);
}

void SplitAndProcessContainers(TFILELOADED& text) {
    TTaggedText tagged = TaggedInPlace(std::move(text));
    text = TFILELOADED();
    SplitAndProcessTagged(tagged);
}

TFILELOADED MarkBlocks(TFILELOADED lines, const std::string& prefix) {
    TTextStore texts;
    const TLineViews views = KeptViews(std::move(lines), texts);
    return LinesOf(MarkBlockViews(views, prefix, texts));
}

TFILELOADED UnwrapMembers(TFILELOADED lines) {
    TTextStore texts;
    for (std::string& line : lines) line = std::string(UnwrapLine(line, texts));
    return lines;
}

void BuildCreateTable(const TFILELOADED& items) { BuildCreateTableOf(items); }

TFILELOADED SelectCreatedObjects(TFILELOADED objects) {
    SelectCreated(objects);
    return objects;
}

#include "preproc12.h"

#include "HandOver.h"
#include "MainCore12.h"
#include "ScriptRules.h"
#include "ScriptText.h"
#include "SysUtils.h"

#include <algorithm>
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

void MergeTagged(TTaggedText& text, TLineViews items, TLineViews objects, TLineViews code);

// The marked blocks of the lines, in their own array; new lines kept in `texts`.
TLineViews MarkBlockViews(TLineViews lines, const std::string& prefix, TTextStore& texts) {
    const size_t n = lines.size();
    if (n == 0) return lines;
    if (n == 1) {
        lines[0] = texts.Add(UpperCase(std::string(lines[0])));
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
    auto put = [&](std::string_view line) { lines[out++] = line; };
    auto push = [&](std::string_view line) { put(UnwrapLine(line, texts)); };
    const std::string_view last = input(n - 1);

    push(input(0));
    bool open = false;
    std::string block;
    // Whether prefix + block name holds a "%": unwrapping a member line then cuts there.
    bool blockHasPercent = prefix.find('%') != std::string::npos;
    // prefix + block upper-cased, while it holds no "%": the markers' common part
    std::string_view key;
    auto marker = [&](const char* suffix) {
        if (blockHasPercent) {
            const std::string line = prefix + block + suffix;
            push(texts.Add(line));
        } else {
            put(texts.Add(key, suffix));
        }
    };
    for (size_t i = 1; i + 1 < n; ++i) {
        const std::string_view line = input(i);
        if (IsBlockOpener(line)) {
            if (open) marker(" END");
            block.assign(line.substr(0, line.size() >= 2 ? line.size() - 2 : 0));
            blockHasPercent = (prefix + block).find('%') != std::string::npos;
            if (!blockHasPercent) key = texts.Add(UpperCase(prefix + block));
            marker(" START");
            open = true;
        } else if (!blockHasPercent && !line.empty()) {
            // prefix + block + "%" + line unwraps to the line itself.
            put(line);
        } else {
            push(texts.Add(prefix + block + "%" + std::string(line)));
        }
    }
    if (open) marker(" END");
    push(last);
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
    size_t itemCount = 0, objectCount = 0, codeCount = 0;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        switch (text.PlaceTag(i, true)) {
            case TTag::Items:
                ++itemCount;
                break;
            case TTag::Object:
                ++objectCount;
                break;
            case TTag::Code:
                ++codeCount;
                break;
            default:
                break;
        }
    }
    TLineViews items, objects, code;
    items.reserve(itemCount);
    // room for the section's frame
    objects.reserve(objectCount + 2);
    code.reserve(codeCount + 1);
    bool singular = false;
    bool codeClosed = false;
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
            case TTag::Code:
                if (text.Is(i, tag, "END CODE"))
                    codeClosed = true;
                else
                    code.push_back(text.Take(i, tag));
                break;
            default:
                break;
        }
    }
    objects.push_back(singular ? "END OBJECT" : "END OBJECTS");
    code.push_back(codeClosed ? "END CODE" : "");

    BuildCreateTableOf(MarkBlockViews(items, "ITEMS", text.texts));
    TLineViews framed = MarkBlockViews(std::move(objects), "OBJ", text.texts);
    SelectCreated(framed);
    framed.insert(framed.begin(), "BEGIN OBJECTS");
    framed.push_back("END OBJECTS");
    TLineViews markedCode = MarkBlockViews(std::move(code), "CODE", text.texts);
    MergeTagged(text, std::move(items), std::move(framed), std::move(markedCode));
}

void MergeTagged(TTaggedText& text, TLineViews items, TLineViews objects, TLineViews code) {
    size_t nextItem = 0, nextObject = 0, nextCode = 0;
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
                line = take(code, nextCode);
                break;
            default:
                break;
        }
    }
    // The containers are merged; their arrays go before the runtime runs.
    items = TLineViews();
    objects = TLineViews();
    code = TLineViews();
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

#include "preproc12.h"

#include "HandOver.h"
#include "MainCore12.h"
#include "ScriptRules.h"
#include "SysUtils.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

using TTag = TContainerTag;

// A line ending in "{" or whose five characters before the last are "BEGIN".
bool IsBlockOpener(const std::string& line) {
    const size_t n = line.size();
    if (n == 0) return false;
    if (line.back() == '{') return true;
    return n >= 6 && line.compare(n - 6, 5, "BEGIN") == 0;
}

// A marked line: the text after its first "%" when one stands before the last
// character, else the line upper-cased.
void UnwrapLine(std::string& line) {
    const size_t p = line.find('%');
    if (p != std::string::npos && p + 1 < line.size())
        line.erase(0, p + 1);
    else
        line = UpperCase(line);
}

}  // namespace

namespace {

void MergeTagged(TTaggedText& text, TFILELOADED items, TFILELOADED objects, TFILELOADED code);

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
    TFILELOADED items, objects, code;
    items.reserve(itemCount);
    objects.reserve(objectCount + 1);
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

    BuildCreateTable(MarkBlocks(items, "ITEMS"));
    TFILELOADED framed = FrameObjectsSection(SelectCreatedObjects(MarkBlocks(std::move(objects), "OBJ")));
    TFILELOADED markedCode = MarkBlocks(std::move(code), "CODE");
    MergeTagged(text, std::move(items), std::move(framed), std::move(markedCode));
}

void MergeTagged(TTaggedText& text, TFILELOADED items, TFILELOADED objects, TFILELOADED code) {
    size_t nextItem = 0, nextObject = 0, nextCode = 0;
    auto take = [](TFILELOADED& from, size_t& next) {
        return next < from.size() ? std::move(from[next++]) : std::string("NULL_LINE");
    };
    for (size_t i = 0; i < text.lines.size(); ++i) {
        std::string& line = text.lines[i];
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
    items = TFILELOADED();
    objects = TFILELOADED();
    code = TFILELOADED();
    text.tags = std::vector<TTag>();
    FinishPreprocessing(text.lines);
}

}  // namespace

void WrapContainers(TFILELOADED& text) {
    TagContainerLines(text, true);
    SplitAndProcessContainers(text);
}

void WrapContainers(TLineViews& text, TTextStore& store) {
    TTaggedText tagged = TagContainerLinesApart(text, true);
    text = TLineViews();
    store.Clear();
    SplitAndProcessTagged(tagged);
}

void SplitAndProcessContainers(TFILELOADED& text) {
    TTaggedText tagged{std::move(text), {}};
    SplitAndProcessTagged(tagged);
    text = std::move(tagged.lines);
}

TFILELOADED MarkBlocks(TFILELOADED lines, const std::string& prefix) {
    const size_t n = lines.size();
    if (n == 0) return TFILELOADED();
    if (n == 1) return TFILELOADED{UpperCase(lines[0])};

    size_t blocks = 0;
    for (size_t i = 1; i + 1 < n; ++i)
        if (IsBlockOpener(lines[i])) ++blocks;
    TFILELOADED marked;
    marked.reserve(n + blocks);
    auto push = [&](std::string line) {
        UnwrapLine(line);
        marked.push_back(std::move(line));
    };

    push(std::move(lines[0]));
    bool open = false;
    std::string block;
    // Whether prefix + block name holds a "%": unwrapping a member line then cuts there.
    bool blockHasPercent = prefix.find('%') != std::string::npos;
    for (size_t i = 1; i + 1 < n; ++i) {
        std::string& line = lines[i];
        if (IsBlockOpener(line)) {
            if (open) push(prefix + block + " END");
            block = Copy(line, 1, Length(line) - 2);
            blockHasPercent = (prefix + block).find('%') != std::string::npos;
            push(prefix + block + " START");
            open = true;
        } else if (!blockHasPercent && !line.empty()) {
            // prefix + block + "%" + line unwraps to the line itself.
            marked.push_back(std::move(line));
        } else {
            push(prefix + block + "%" + line);
        }
    }
    if (open) push(prefix + block + " END");
    push(std::move(lines[n - 1]));
    return marked;
}

TFILELOADED UnwrapMembers(TFILELOADED lines) {
    for (std::string& line : lines) UnwrapLine(line);
    return lines;
}

void BuildCreateTable(const TFILELOADED& items) {
    auto isCreate = [](const std::string& line) { return line.size() >= 6 && LowerCase(line.substr(0, 6)) == "create"; };
    size_t count = 0;
    for (const std::string& line : items)
        if (isCreate(line)) ++count;
    CreateTable.clear();
    CreateTable.reserve(count);
    for (const std::string& line : items) {
        if (!isCreate(line)) continue;
        const std::string r = Copy(line, 8, Length(line) - 8);
        int64_t p = Pos(" ", r);
        if (p == 0) p = Length(r);
        const std::string kind = Copy(r, 1, p - 1);
        const std::string name = Copy(r, p + 2, Length(r) - p - 2);
        CreateTable.push_back(name + "::T" + kind);
    }
}

TFILELOADED SelectCreatedObjects(TFILELOADED objects) {
    // A marker "OBJ" + name + " START" or " END" is looked up by its name part.
    TFILELOADED names = CutAtDoubleColon(CreateTable);
    for (std::string& name : names) name = UpperCase(name);
    const std::unordered_set<std::string_view> created(names.begin(), names.end());
    auto isMarker = [&](const std::string& line, std::string_view suffix) {
        return line.size() >= 3 + suffix.size() && line.compare(0, 3, "OBJ") == 0 &&
               line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0 &&
               created.count(std::string_view(line).substr(3, line.size() - 3 - suffix.size()));
    };
    // The kept lines stay in the array, in order.
    bool keeping = false;
    KeepLines(objects, [&](const std::string& line) {
        if (!keeping && isMarker(line, " START")) keeping = true;
        if (!keeping) return false;
        if (isMarker(line, " END")) keeping = false;
        return true;
    });
    return objects;
}

TFILELOADED FrameObjectsSection(TFILELOADED lines) {
    // the lines move up by one in their own array
    lines.insert(lines.begin(), "BEGIN OBJECTS");
    lines.push_back("END OBJECTS");
    return lines;
}

void FinishPreprocessing(TFILELOADED& text) {
    // The native code is the text itself, its placeholders taken out.
    KeepLines(text, [](const std::string& line) { return line != "NULL_LINE"; });
    HandOverNativeCode(std::move(text));
}

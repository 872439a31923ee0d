#include "ScriptLinker.h"

#include "CMessages.h"
#include "HandOver.h"
#include "IncludeExpander.h"
#include "NativeCodeFile.h"
#include "ScriptCompiler.h"
#include "ScriptRules.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "ValueText.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool Version111Mode = false;
bool IncludeRerun = false;

void Report(bool silent, const char* text) {
    if (!silent) LinkerMessage(mkInformation, text);
}

// Texts of the link's files, while their lines are views.
TTextStore LinkTexts;

// The four reductions in their order.
enum class TReduction { Hash, Trim, Cut, Comments };

// The reductions from `first` on, in one pass: each line goes through them in turn, which
// leaves what a pass per reduction would.
void Reduce(TLineViews& lines, TReduction first) {
    bool inComment = false;
    KeepLines(lines, [&](std::string_view& l) {
        switch (first) {
        case TReduction::Hash:
            if (l.empty() || l[0] == '#') return false;
            [[fallthrough]];
        case TReduction::Trim:
            TrimLine(l);
            [[fallthrough]];
        case TReduction::Cut:
            CutLine(l);
            [[fallthrough]];
        case TReduction::Comments:
            break;
        }
        return KeepOutsideComment(l, inComment);
    });
}

// An include problem: the link stops with an error on the linker channel and a box that
// names the file.
void StopLink(const std::string& text) {
    LinkerMessage(mkError, text);
    StopLoading(text);
}

// The include blocks of the version 1.1 pipeline: closed by a line that is exactly "}",
// files looked up as written and then beside the script.
class TLinkerIncludes : public TIncludeExpander<std::string_view> {
public:
    TLinkerIncludes() {
        hashLinesGoOnRerun_ = true;
        trackScriptNames_ = true;
    }

protected:
    bool IsClosing(std::string_view line) const override { return line == "}"; }

    void BeginBlock() override {
        LinkerMessage(mkInformation, "    Including external files");
        IncludeRerun = true;
        UpdateLinkerOutput();
    }

    void ScriptNameLine(std::string_view line) override {
        SetLinkedScriptName(line.size() > 8 ? std::string(line.substr(7, line.size() - 8)) : std::string());
    }

    void Unclosed(int origin) override {
        StopLink("Include block without closing line \"}\" in " + Origin(origin).path);
    }

    bool ReadEntry(const std::string_view& entry, int blockOrigin, TLineViews& lines, int& origin) override {
        std::string file = IncludeEntryFile(std::string(entry));
        std::string path;
        if (FileExists(file))
            path = file;
        else if (FileExists(ExtractFilePath(GetCompiledFileName()) + file))
            path = ExtractFilePath(GetCompiledFileName()) + file;
        else
            return true;

        int depth = Origin(blockOrigin).depth + 1;
        if (depth > MaxIncludeDepth) {
            StopLink("Include files nested deeper than " + IntToStr(MaxIncludeDepth) + " levels: " + path);
            return false;
        }
        if (FilesRead() >= MaxIncludeFiles) {
            StopLink("More than " + IntToStr(MaxIncludeFiles) + " include files: " + path);
            return false;
        }
        TIncludeOrigin file_ = MakeOrigin(path, blockOrigin, depth);
        for (int o = blockOrigin; o >= 0; o = Origin(o).parent) {
            const TIncludeOrigin& a = Origin(o);
            if (file_.known && a.known && a.dev == file_.dev && a.ino == file_.ino) {
                StopLink("Include file includes itself: " + path);
                return false;
            }
        }
        // the size counts before the file is read
        bool refused = false;
        lines = ReadLineViewsWithin(LinkTexts, path, [&](uint64_t size) {
            refused = !CountIncludedText(static_cast<int64_t>(size));
            return !refused;
        });
        if (refused) {
            StopLink("More than " + MaxIncludedText + " of included text: " + path);
            return false;
        }
        origin = AddOrigin(path, blockOrigin);
        return true;
    }

    // The file's head and script name lines go; the rest gets the four reductions.
    bool ReduceIncludedLine(std::string_view& l, bool& inComment) const override {
        if (l.empty() || l[0] == '#' || StartsWith(l, "script") || StartsWith(l, "!script")) return false;
        TrimLine(l);
        CutLine(l);
        return KeepOutsideComment(l, inComment);
    }
};

TLinkerIncludes LinkerIncludes;

}  // namespace

void SetVersion111Mode() { Version111Mode = true; }

void ResetLinkerState() {
    Version111Mode = false;
    IncludeRerun = false;
}

TTextStore& LinkerTexts() { return LinkTexts; }


namespace {

// The tag of a place of the tagged text; this pipeline tags no CODE lines.
TContainerTag PlaceTag(const TTaggedText& text, size_t i) { return text.PlaceTag(i, false); }

// On from the tagged text: the version 1.1.1 route or the object stages.
void AfterTagging(TTaggedText tagged) {
    if (Version111Mode)
        UnwrapItemsWithoutObjects(std::move(tagged));
    else
        SplitContainers(std::move(tagged));
}

}  // namespace

namespace Views {

void StartLinking(TLineViews lines) {
    ClearLinkerOutput();
    IncludeRerun = false;
    ResetLoadingStopped();
    PrepareForLinking(std::move(lines));
}

namespace {

// The reductions from `first` on: their reports in order, then one pass over the lines,
// then the include blocks or the containers.
void ReduceFrom(TLineViews lines, TReduction first) {
    if (first <= TReduction::Trim) Report(IncludeRerun, "    Reducing tab and spacebar chars");
    if (first <= TReduction::Cut) Report(IncludeRerun, "    Reducing chars over ;");
    Report(IncludeRerun, "    Reducing all comments");
    Reduce(lines, first);
    if (!IncludeRerun) UpdateLinkerOutput();
    if (HasIncludeDirective(lines))
        ExpandIncludes(std::move(lines));
    else
        PrepareContainers(std::move(lines));
}

}  // namespace

void PrepareForLinking(TLineViews lines) {
    Report(IncludeRerun, "Prepair for linking code");
    ReduceFrom(std::move(lines), TReduction::Hash);
}

void ReduceWhitespace(TLineViews lines) { ReduceFrom(std::move(lines), TReduction::Trim); }
void ReduceAfterSemicolon(TLineViews lines) { ReduceFrom(std::move(lines), TReduction::Cut); }
void ReduceComments(TLineViews lines) { ReduceFrom(std::move(lines), TReduction::Comments); }

bool HasIncludeDirective(const TLineViews& lines) {
    for (std::string_view line : lines)
        if (IsIncludeOpening(line)) return true;
    return false;
}

// Takes the text as the reductions leave it and expands every block in one pass; the
// result is what the reductions, run again after each block, would leave.
void ExpandIncludes(TLineViews lines) {
    LinkerIncludes.Reset(GetCompiledFileName());
    if (!LinkerIncludes.Expand(lines)) return;
    PrepareContainers(std::move(lines));
}

// The tags are kept apart from here on; the lines stay views into their texts.
void PrepareContainers(TLineViews lines) {
    LinkerMessage(mkInformation, "   Prepiring containers");
    TTaggedText tagged = TagContainerLinesApart(std::move(lines), false, std::move(LinkTexts));
    LinkTexts = TTextStore();
    AfterTagging(std::move(tagged));
}

}  // namespace Views

namespace {

// A stage on strings: on views of them, then the texts of the include files go.
template <class Stage>
void OnViews(const TLineArray& lines, Stage stage) {
    stage(ViewsOf(lines));
    LinkTexts.Clear();
}

}  // namespace

void StartLinking(TLineArray lines) { OnViews(lines, Views::StartLinking); }
void PrepareForLinking(TLineArray lines) { OnViews(lines, Views::PrepareForLinking); }
void ReduceWhitespace(TLineArray lines) { OnViews(lines, Views::ReduceWhitespace); }
void ReduceAfterSemicolon(TLineArray lines) { OnViews(lines, Views::ReduceAfterSemicolon); }
void ReduceComments(TLineArray lines) { OnViews(lines, Views::ReduceComments); }
void ExpandIncludes(TLineArray lines) { OnViews(lines, Views::ExpandIncludes); }
bool HasIncludeDirective(const TLineArray& lines) { return Views::HasIncludeDirective(ViewsOf(lines)); }

std::string IncludeEntryFile(const std::string& entry) {
    std::string text = Copy(entry, 2, Length(entry) - 3);
    int64_t p = Pos("in", text);
    if (p == 0) return std::string();
    return Unquote(Copy(text, p + 3, Length(text)));
}

TLineArray ReduceLines(TLineArray lines) {
    TLineViews views = ViewsOf(lines);
    Reduce(views, TReduction::Hash);
    return LinesOf(views);
}

TLineArray TagContainers(TLineArray lines) {
    TagContainerLines(lines, false);
    return lines;
}

void PrepareContainers(TLineArray lines) {
    LinkerMessage(mkInformation, "   Prepiring containers");
    AfterTagging(TaggedInPlace(TagContainers(std::move(lines))));
}

void UnwrapItemsWithoutObjects(TLineArray lines) { UnwrapItemsWithoutObjects(TaggedInPlace(std::move(lines))); }

void UnwrapItemsWithoutObjects(TTaggedText text) {
    for (size_t i = 0; i < text.lines.size(); ++i)
        if (PlaceTag(text, i) == TContainerTag::Object) {
            SplitContainers(std::move(text));
            return;
        }
    for (size_t i = 0; i < text.lines.size(); ++i) {
        std::string_view& line = text.lines[i];
        // a line tagged apart holds its text already; characters 7 to the last but one
        if (PlaceTag(text, i) == TContainerTag::Items && text.TagAt(i) == TContainerTag::None)
            line = line.size() > 7 ? line.substr(6, line.size() - 7) : std::string_view();
    }
    FinalizeLinking(TNativeCode{std::move(text.lines), std::move(text.texts)});
}

void SplitContainers(TLineArray lines) { SplitContainers(TaggedInPlace(std::move(lines))); }

void SplitContainers(TTaggedText text) {
    using TTag = TContainerTag;
    auto closing = [&](size_t i) {
        // "END OBJECT" and "END OBJECTS", tagged apart or in place
        const size_t n = text.lines[i].size();
        if (n != 10 && n != 11 && n != 18 && n != 19) return false;
        return text.Is(i, TTag::Object, "END OBJECT") || text.Is(i, TTag::Object, "END OBJECTS");
    };
    size_t itemCount = 0, objectCount = 0;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const TTag tag = PlaceTag(text, i);
        if (tag == TTag::Items)
            ++itemCount;
        else if (tag == TTag::Object && !closing(i))
            ++objectCount;
    }
    TLineViews items, objects;
    ReserveOnLargePages(items, itemCount);
    ReserveOnLargePages(objects, objectCount + 1);
    bool singular = false;  // the last closing line met
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const TTag tag = PlaceTag(text, i);
        if (tag == TTag::Items) {
            items.push_back(text.Take(i, tag));
        } else if (tag == TTag::Object) {
            if (closing(i))
                singular = text.Is(i, TTag::Object, "END OBJECT");
            else
                objects.push_back(text.Take(i, tag));
        }
    }
    objects.push_back(singular ? "END OBJECT" : "END OBJECTS");
    LinkObjects(std::move(items), std::move(objects), std::move(text));
}

void LinkObjects(TLineViews items, TLineViews objects, TTaggedText text) {
    LinkerMessage(mkInformation, "Prepairing objects");
    const size_t n = objects.size();
    auto isHead = [](std::string_view l) { return !l.empty() && l.back() == '{'; };
    size_t heads = 0;
    for (size_t i = 1; i + 1 < n; ++i)
        if (isHead(objects[i])) ++heads;
    TLinkedObjects linked;
    ReserveOnLargePages(linked.objects, heads + 1);
    std::string message;
    for (size_t i = 1; i + 1 < n; ++i) {
        const std::string_view line = objects[i];
        if (isHead(line)) {
            // characters 1 to the last but two
            const std::string_view name = line.substr(0, line.size() >= 2 ? line.size() - 2 : 0);
            message.assign("    Linking object ").append(name);
            LinkerMessage(mkInformation, message);
            linked.objects.push_back({name, true, i + 1, i + 1});
        } else {
            // before the first head the lines belong to the object of no name
            if (linked.objects.empty()) linked.objects.push_back({std::string_view(), false, i, i});
            linked.objects.back().last = i + 1;
        }
    }
    linked.lines = std::move(objects);
    DeleteUnusedObjects(std::move(items), std::move(linked), std::move(text));
}

namespace {

// A linked line's key is its text before the first blank or "%", so the key of every line
// of an object is "OBJ" + its name up to the first blank or "%" in it: the length of that
// part of the name.
size_t KeyLength(std::string_view name) {
    size_t n = 0;
    while (n < name.size() && name[n] != ' ' && name[n] != '%') ++n;
    return n;
}

constexpr size_t ShapeCount = 64 * 256;

// A name's length (up to 63) with its first character upper-cased, as a number below
// ShapeCount.
size_t ShapeOf(std::string_view name) {
    unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 'a' + 'A');
    return std::min<size_t>(name.size(), 63) * 256 + first;
}

// Which objects of the linked array an item names by their key.
std::vector<char> ObjectsNamedByItems(const TLineViews& items, const TLinkedObjects& linked) {
    // The item names, without the "OBJ" that both sides of the comparison would carry.
    std::unordered_set<std::string> names;
    // The lengths and upper-cased first characters of the names: most keys that no item
    // names are told apart by them without being looked up.
    std::vector<char> shapes(ShapeCount, 0);
    for (size_t k = 1; k + 1 < items.size(); ++k) {
        const std::string item(items[k]);
        int64_t p = Pos("[", item);
        if (p == 0) p = Length(item) + 1;
        const std::string& name = *names.insert(UpperCase(Copy(item, p + 1, Length(item) - 2 - p))).first;
        shapes[ShapeOf(name)] = 1;
    }
    std::vector<char> keep(linked.objects.size(), 0);
    std::string key;
    for (size_t o = 0; o < linked.objects.size(); ++o) {
        const std::string_view name = linked.objects[o].name;
        const std::string_view keyText = name.substr(0, KeyLength(name));
        if (!shapes[ShapeOf(keyText)]) continue;
        key.assign(keyText);
        UpperCaseInPlace(key);
        keep[o] = names.count(key) > 0;
    }
    return keep;
}

// The lines of the kept object array, one at a time. A kept line is the rest of its
// linked line after the key, or the key upper-cased + " START" / " END" for a rest
// "START" / "END". New lines are kept in `texts`.
class TKeptLines {
public:
    TKeptLines(TKeptObjects& kept, TTextStore& texts) : kept_(kept), texts_(texts) {}

    // The next line; false when the array is used up.
    bool Next(std::string_view& line) {
        TLinkedObjects& linked = kept_.linked;
        const size_t n = linked.lines.size();
        for (;;) {
            switch (step_) {
            case TStep::First:
                step_ = TStep::Object;
                if (n > 0) {
                    line = linked.lines[0];
                    return true;
                }
                break;
            case TStep::Object:
                while (object_ < linked.objects.size() && !kept_.keep[object_]) ++object_;
                if (object_ == linked.objects.size()) {
                    step_ = TStep::Last;
                    break;
                }
                Begin(linked.objects[object_]);
                step_ = TStep::Members;
                if (linked.objects[object_].marked) {
                    line = Marker(" START");
                    return true;
                }
                break;
            case TStep::Members: {
                const TLinkedObjects::TObject& object = linked.objects[object_];
                if (member_ < object.last) {
                    const std::string_view member = linked.lines[member_++];
                    if (!plain_)
                        line = texts_.Add(tail_, "%", member);
                    else if (member == "START" || member == "END")
                        line = texts_.Add(Key(), " ", member);
                    else
                        line = member;
                    return true;
                }
                ++object_;
                step_ = TStep::Object;
                if (object.marked) {
                    line = Marker(" END");
                    return true;
                }
                break;
            }
            case TStep::Last:
                step_ = TStep::Done;
                if (n > 1) {
                    line = linked.lines[n - 1];
                    return true;
                }
                break;
            case TStep::Done:
                return false;
            }
        }
    }

private:
    enum class TStep { First, Object, Members, Last, Done };

    void Begin(const TLinkedObjects::TObject& object) {
        member_ = object.first;
        const size_t k = KeyLength(object.name);
        // the separator follows the name: the rest is the object line itself
        plain_ = k == object.name.size();
        name_ = object.name;
        key_ = std::string_view();
        if (!plain_)  // the name's blank or "%" ends the key: the rest begins with what follows it
            tail_ = object.name.substr(k + 1);
    }

    // "OBJ" + the name upper-cased, made when first asked for.
    std::string_view Key() {
        if (key_.data() == nullptr) {
            upper_.assign("OBJ").append(name_);
            UpperCaseInPlace(upper_);
            key_ = texts_.Add(upper_);
        }
        return key_;
    }

    std::string_view Marker(const char* suffix) { return plain_ ? texts_.Add(Key(), suffix) : texts_.Add(tail_, suffix); }

    TKeptObjects& kept_;
    TTextStore& texts_;
    TStep step_ = TStep::First;
    size_t object_ = 0;
    size_t member_ = 0;
    bool plain_ = true;
    std::string_view name_;
    std::string_view key_;
    std::string_view tail_;
    std::string upper_;
};

}  // namespace

void DeleteUnusedObjects(TLineViews items, TLinkedObjects linked, TTaggedText text) {
    LinkerMessage(mkInformation, "    Deleting unsed objects ");
    std::vector<char> keep = ObjectsNamedByItems(items, linked);
    ExpandCodeBack(std::move(items), TKeptObjects{std::move(linked), std::move(keep)}, std::move(text));
}

void ExpandCodeBack(TLineViews items, TKeptObjects kept, TTaggedText text) {
    LinkerMessage(mkInformation, "Expanding code back");
    size_t item = 0;
    TKeptLines keptLines(kept, text.texts);
    for (size_t i = 0; i < text.lines.size(); ++i) {
        std::string_view& line = text.lines[i];
        switch (PlaceTag(text, i)) {
        case TContainerTag::Items:
            line = item < items.size() ? items[item++] : std::string_view("NULL_ITEM");
            break;
        case TContainerTag::Object:
            if (!keptLines.Next(line)) line = "NULL_OBJECT";
            break;
        default:
            break;
        }
    }
    // What the next stage no longer needs goes before it runs.
    items = TLineViews();
    kept = TKeptObjects();
    text.tags = std::vector<TContainerTag>();
    FinalizeLinking(TNativeCode{std::move(text.lines), std::move(text.texts)});
}

void FinalizeLinking(TNativeCode text) {
    LinkerMessage(mkInformation, "Finallize linking code ");
    // The native code is the text itself, its placeholders taken out.
    KeepLines(text.lines, [](std::string_view l) {
        // the length first: most lines are then told apart without reading them
        return !(l.size() == 9 && l == "NULL_ITEM") && !(l.size() == 11 && l == "NULL_OBJECT");
    });
    WriteNativeCodeFile(text.lines);
    LinkerMessage(mkInformation, "LINKING DONE");
    FlushMessageEcho();
    ReleaseFreedMemory();
    HandOverNativeCode(std::move(text));
}

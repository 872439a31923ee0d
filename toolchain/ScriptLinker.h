// Version 1.1 / 1.1.1 linker: line reductions, include expansion, containers,
// object linking and the hand-over of the native code.
#pragma once

#include "LineArray.h"
#include "ScriptNames.h"
#include "ScriptRules.h"
#include "ScriptText.h"

#include <string>
#include <vector>

void StartLinking(TLineArray lines);
void SetVersion111Mode();
// Back to the version 1.1 mode, no include pass pending.
void ResetLinkerState();
// The texts whose lines the link holds as views.
TTextStore& LinkerTexts();

// The linked object array, each line of which would read "OBJ" + the name of its object +
// "%" + the object line, between "OBJ" + name + " START" and "OBJ" + name + " END": kept
// as the object lines themselves and the objects over them.
struct TLinkedObjects {
    struct TObject {
        std::string_view name;  // as its head writes it; empty for the lines before the first head
        bool marked;       // it has a head, so START and END markers
        size_t first;      // its member lines: lines[first, last)
        size_t last;
    };
    TLineViews lines;  // the object array (its heads are not read again)
    std::vector<TObject> objects;
};

// The kept object array of DeleteUnusedObjects: the first and the last line of the linked
// array and the objects whose key an item names, written out line by line as
// ExpandCodeBack takes them.
struct TKeptObjects {
    TLinkedObjects linked;
    std::vector<char> keep;  // per object of `linked`
};

// The stages in calling order. Each takes its lines by value and ends by calling
// the next one; the last calls the runtime. Given strings, the stages run on views of
// them (below). From the containers on, the lines are views into the tagged text's texts.
void PrepareForLinking(TLineArray lines);
void ReduceWhitespace(TLineArray lines);
void ReduceAfterSemicolon(TLineArray lines);
void ReduceComments(TLineArray lines);
bool HasIncludeDirective(const TLineArray& lines);
void ExpandIncludes(TLineArray lines);
void PrepareContainers(TLineArray lines);
// From here on the tagged text may keep its tags apart (TTaggedText); given lines are
// tagged in place.
void UnwrapItemsWithoutObjects(TLineArray lines);
void UnwrapItemsWithoutObjects(TTaggedText text);
void SplitContainers(TLineArray lines);
void SplitContainers(TTaggedText text);
void LinkObjects(TLineViews items, TLineViews objects, TTaggedText text);
void DeleteUnusedObjects(TLineViews items, TLinkedObjects linked, TTaggedText text);
void ExpandCodeBack(TLineViews items, TKeptObjects kept, TTaggedText text);
void FinalizeLinking(TNativeCode text);

// The same stages as the pipeline runs them: the lines are views into the texts of their
// files (LinkerTexts, or the caller's), which the container stage takes along.
namespace Views {
void StartLinking(TLineViews lines);
void PrepareForLinking(TLineViews lines);
void ReduceWhitespace(TLineViews lines);
void ReduceAfterSemicolon(TLineViews lines);
void ReduceComments(TLineViews lines);
bool HasIncludeDirective(const TLineViews& lines);
void ExpandIncludes(TLineViews lines);
void PrepareContainers(TLineViews lines);
}  // namespace Views

// The work of single steps, without calling the next stage.
// One pass of the four reductions.
TLineArray ReduceLines(TLineArray lines);
// The file that an include entry line names, unquoted; empty when it names none.
std::string IncludeEntryFile(const std::string& entry);
// Section markers and container tags, as the container stage writes them.
TLineArray TagContainers(TLineArray lines);

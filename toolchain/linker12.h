// Version 1.1.9 project compiler: the entry, the line reductions and the include blocks.
#pragma once

#include "LineArray.h"
#include "ScriptRules.h"
#include "ScriptText.h"

#include <string>

// Loads the script, checks its declared name and runs the whole pipeline.
void CompileProject(const std::string& path);

// The reductions; each ends by calling the next stage with its result. Given strings,
// the stages up to the containers run on views of them (below).
void TrimLeadingBlanks(TFILELOADED& lines);
void CutAfterTerminator(TFILELOADED& lines);
void RemoveBlockComments(TFILELOADED& lines);

// Include blocks: all expanded in one pass, with the results of one pass of the
// reductions per block.
void DispatchIncludesOrPreprocess(TFILELOADED& text);
bool HasIncludeBlock(const TFILELOADED& lines);
void ExpandIncludeBlock(TFILELOADED& text);
void LoadIncludeEntry(const std::string& entry, int slot);

// The same stages as the pipeline runs them: the lines are views into the texts of their
// files up to the container stage, which makes strings of them.
namespace Views {
void TrimLeadingBlanks(TLineViews& lines);
void CutAfterTerminator(TLineViews& lines);
void RemoveBlockComments(TLineViews& lines);
void DispatchIncludesOrPreprocess(TLineViews& text);
bool HasIncludeBlock(const TLineViews& lines);
void ExpandIncludeBlock(TLineViews& text);
}  // namespace Views

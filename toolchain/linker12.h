// Version 1.1.9 project compiler: the entry, the line reductions and the include blocks.
#pragma once

#include "LineArray.h"
#include "ScriptRules.h"
#include "ScriptText.h"

#include <string>

// Loads the script, checks its declared name and runs the whole pipeline.
void CompileProject(const std::string& path);

// The reductions; each ends by calling the next stage with its result. Up to the
// containers the lines are views into the texts of their files.
void TrimLeadingBlanks(TLineViews& lines);
// The reductions on lines that the caller keeps.
void TrimLeadingBlanks(TFILELOADED& lines);
void CutAfterTerminator(TLineViews& lines);
void RemoveBlockComments(TLineViews& lines);

// Include blocks: all expanded in one pass, with the results of one pass of the
// reductions per block. The container stage gets the lines as strings.
void DispatchIncludesOrPreprocess(TLineViews& text);
bool HasIncludeBlock(const TLineViews& lines);
void ExpandIncludeBlock(TLineViews& text);
void LoadIncludeEntry(const std::string& entry, int slot);

// Version 1.1.9 project compiler: the entry, the line reductions and the include blocks.
#pragma once

#include "LineArray.h"

#include <string>

// Loads the script, checks its declared name and runs the whole pipeline.
void CompileProject(const std::string& path);

// The reductions; each ends by calling the next stage with its result.
void TrimLeadingBlanks(TFILELOADED& lines);
void CutAfterTerminator(TFILELOADED& lines);
void RemoveBlockComments(TFILELOADED& lines);

// Include blocks: expanded one per pass of the reductions until none is left.
void DispatchIncludesOrPreprocess(TFILELOADED& text);
bool HasIncludeBlock(const TFILELOADED& lines);
void ExpandIncludeBlock(TFILELOADED& text);
void LoadIncludeEntry(const std::string& entry, int slot);
int CountIncludedLines();
TFILELOADED CollectIncludedLines();
void SpliceIncludeBlock(TFILELOADED& text, const TFILELOADED& included, int opening, int closing);
void RestartAfterSplice(TFILELOADED& text);

// Include files nested deeper than this are taken for a file that includes itself.
constexpr int MaxIncludeNesting = 64;
// A run reads at most this many include files; include files that include each other
// several times over would otherwise grow the text without end.
constexpr int MaxProjectIncludeFiles = 10000;

// Version 1.1.9 container preprocessor: containers to sections, object and code blocks
// marked, objects kept once per created item; hands the native code to the runtime.
#pragma once

#include "LineArray.h"
#include "ScriptText.h"

#include <string>

// The stages rewrite the text in place; arrays taken by value are consumed.
void WrapContainers(TFILELOADED& text);
// The same on views, their tags kept apart; the store's texts go along with the lines.
void WrapContainers(TLineViews& text, TTextStore& store);
void SplitAndProcessContainers(TFILELOADED& text);
TFILELOADED MarkBlocks(TFILELOADED lines, const std::string& prefix);
TFILELOADED UnwrapMembers(TFILELOADED lines);
void BuildCreateTable(const TFILELOADED& items);
TFILELOADED SelectCreatedObjects(TFILELOADED objects);


// Toolchain entry: project head check and pipeline choice.
#pragma once

#include "LineArray.h"
#include "ScriptNames.h"
#include "ScriptText.h"

#include <string>

void CompileScript(const std::string& path);
std::string ReadProjectHead(const std::string& path);
int CheckScriptHead(const std::string& head);
void LoadAndLink(const std::string& path);
// The lines of the script file, as views whose text the store keeps: those that
// CompileScript read for the head check when the path is the same (once), else read now.
// Raises EInOutError.
TLineViews TakeScriptViews(const std::string& path, TTextStore& store);

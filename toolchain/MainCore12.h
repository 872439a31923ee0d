// Script loading for the version 1.1.9 project compiler: main script and include files,
// the declared names, the include look-up and the line-array helpers of its stages.
#pragma once

#include "LineArray.h"
#include "ScriptText.h"

#include <string>

// Reserved name that makes ReadScriptLines read the main script found by ResolveScriptPath.
inline const std::string ScriptLoadName = "@SCRIPTLOAD";

// Finds the main script and reads it.
TFILELOADED LoadScript(const std::string& name);
// The same as views into texts that the store keeps.
TLineViews LoadScriptViews(const std::string& name, TTextStore& store);
// Program folder, its samples folder, then the name as given; shows a message when none exists.
void ResolveScriptPath(const std::string& name);
// The main script ("@SCRIPTLOAD") or an include file (a path), without blank lines.
TFILELOADED ReadScriptLines(const std::string& name);
// An include file is read only when `admit` takes its size.
TLineViews ReadScriptViews(const std::string& name, TTextStore& store, const TAdmitSize& admit = nullptr);
// The main script's file name equals its declared name + ".tvo", ignoring ASCII case.
bool NamespaceMatchesFileName();
// Beside the main script, program folder, samples folder, as given. True when found.
bool ResolveIncludePath(const std::string& name);
std::string GetIncludePath();
// Each line up to its first "::".
TFILELOADED CutAtDoubleColon(const TFILELOADED& lines);

// Created objects as name + "::T" + kind, kept here and filled by the container preprocessor.
extern TFILELOADED CreateTable;

std::string GetScriptPath();
std::string GetScriptName();
// Clears the loader's state as at program start (the toolchain runs once per run; tests
// run it many times in one process).
void ResetLoaderState();

#include "ScriptNames.h"

namespace {
std::string CompiledFileName;
std::string LinkedScriptName;
}  // namespace

std::string GetCompiledFileName() { return CompiledFileName; }
void SetCompiledFileName(const std::string& path) { CompiledFileName = path; }
std::string GetLinkedScriptName() { return LinkedScriptName; }
void SetLinkedScriptName(const std::string& name) { LinkedScriptName = name; }

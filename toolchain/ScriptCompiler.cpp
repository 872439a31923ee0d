#include "ScriptCompiler.h"

namespace {
std::string CompiledFileName;
}

void CompileScript(const std::string& path) {}
std::string ReadProjectHead(const std::string& path) { return std::string(); }
int CheckScriptHead(const std::string& head) { return 0; }
void LoadAndLink(const std::string& path) { CompiledFileName = path; }
std::string GetCompiledFileName() { return CompiledFileName; }

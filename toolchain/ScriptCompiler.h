// Toolchain entry: project head check and pipeline choice.
#pragma once

#include <string>

void CompileScript(const std::string& path);
std::string ReadProjectHead(const std::string& path);
int CheckScriptHead(const std::string& head);
void LoadAndLink(const std::string& path);
std::string GetCompiledFileName();

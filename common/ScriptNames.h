// The names of the script being run: the file the toolchain compiled and the name that
// its linked script gives itself. The toolchain sets them; the runtime reads them.
#pragma once

#include <string>

std::string GetCompiledFileName();
void SetCompiledFileName(const std::string& path);
std::string GetLinkedScriptName();
void SetLinkedScriptName(const std::string& name);

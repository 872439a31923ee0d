// Version 1.1.9 project compiler.
#pragma once

#include <string>

void CompileProject(const std::string& path);

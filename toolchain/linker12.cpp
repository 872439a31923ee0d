#include "linker12.h"

void CompileProject(const std::string& path) {}

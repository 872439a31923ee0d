// Version 1.1 / 1.1.1 linker.
#pragma once

#include "LineArray.h"

#include <string>

void StartLinking(TLineArray lines);
void SetVersion111Mode();
std::string GetLinkedScriptName();

#include "ScriptLinker.h"

void StartLinking(TLineArray lines) {}
void SetVersion111Mode() {}
std::string GetLinkedScriptName() { return std::string(); }

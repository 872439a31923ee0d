#include "ToolchainState.h"

#include "MainCore12.h"
#include "RunState.h"
#include "ScriptLinker.h"
#include "ScriptRules.h"

namespace {
void ResetToolchainState() {
    ResetLoaderState();
    ResetLoadingStopped();
    ResetLinkerState();
}
}  // namespace

void InitToolchain() { AddRunStateReset(ResetToolchainState); }

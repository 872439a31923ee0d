#include "RunState.h"

#include "CMessages.h"
#include "ScriptNames.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<TStateReset>& Resets() {
    static std::vector<TStateReset> resets;
    return resets;
}
}  // namespace

void AddRunStateReset(TStateReset reset) {
    std::vector<TStateReset>& resets = Resets();
    if (std::find(resets.begin(), resets.end(), reset) == resets.end()) resets.push_back(reset);
}

void ResetRunState() {
    for (TStateReset reset : Resets()) reset();
    SetCompiledFileName(std::string());
    SetLinkedScriptName(std::string());
    ResetMessageState();
}

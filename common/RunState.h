// The module state that a script run leaves behind, reset in one call. Each library keeps
// its own state and registers its reset at start-up (InitToolchain, InitRuntime,
// InitCanvas); tests and every further run in the same process call ResetRunState.
#pragma once

using TStateReset = void (*)();

// Adds a reset; one already added is not added again.
void AddRunStateReset(TStateReset reset);
// Runs the resets in the order they were added, then resets the names of the script and
// the message channels' echo and refusal.
void ResetRunState();

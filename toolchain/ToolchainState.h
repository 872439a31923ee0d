// Start-up of the toolchain: registers the reset of its module state (the loader's
// script names and create table, the stopped load, the linker's mode) with ResetRunState.
#pragma once

void InitToolchain();

// Windows version texts: the version code, its name and the details line.
#pragma once

#include "OSVersion.h"

#include <cstdint>
#include <string>

// Each call asks the system again; without a version record the code is 0 (unknown
// version) and the details are empty.
int32_t GetWindowsVersionCode();
std::string GetWindowsVersionName();
std::string GetWindowsVersionDetails();

// The tables behind them, for a given record or code.
int32_t WindowsVersionCode(const TOSVersionInfo& info);
std::string WindowsVersionName(int32_t code);
std::string WindowsVersionDetails(const TOSVersionInfo& info);

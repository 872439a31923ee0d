// Starting other programs: the argument vector is passed as it is, never through a shell
// and never through a search of PATH.
#pragma once

#include <string>
#include <vector>

// The running program's own file, for starting another instance of it.
extern const char* const SelfExecutable;  // "/proc/self/exe"

// Starts the program file with the given arguments (after the program's name) and
// returns at once; the child is reaped in the background when it ends. A start that
// fails writes one line to standard error and returns false. childPid receives the
// process id of a started child.
bool StartProgram(const std::string& file, const std::vector<std::string>& arguments, int* childPid = nullptr);

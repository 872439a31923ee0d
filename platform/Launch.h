// Starting other programs: the argument vector is passed as it is, never through a shell
// and never through a search of PATH.
#pragma once

#include <string>
#include <vector>

// The running program's own file under its real path, read at start; for starting another
// instance of it, which then finds its folders beside the program.
const std::string& SelfExecutable();

// Starts the program file with the given arguments (after the program's name) and
// returns at once; one thread for all children reaps each when it ends. A start that
// fails writes one line to standard error and returns false. childPid receives the
// process id of a started child.
bool StartProgram(const std::string& file, const std::vector<std::string>& arguments, int* childPid = nullptr);

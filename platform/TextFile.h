// Text files read and written line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Lines of a text file: a line ends at LF or CR LF; a CR that no LF follows is dropped;
// character 26 ends the text. Raises EInOutError when the file cannot be opened or read.
std::vector<std::string> ReadTextLines(const std::string& path);
// Same rules on text already in memory.
std::vector<std::string> SplitTextLines(const std::string& text);
// Writes each line followed by CR LF to an open file descriptor and closes it, also when
// writing fails. Raises EInOutError.
void WriteTextLinesAndClose(int fd, const std::vector<std::string_view>& lines);

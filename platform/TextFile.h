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
// Asks for large pages under a block of memory that is about to be filled: a big text or
// line array then costs a page fault per 2 MB instead of per 4 KB. Small blocks are left
// as they are.
void AdviseLargePages(const void* data, size_t bytes);
// Reserves room for n elements, on large pages when it is big.
template <class Vector>
void ReserveOnLargePages(Vector& v, size_t n) {
    v.reserve(n);
    AdviseLargePages(v.data(), v.capacity() * sizeof(*v.data()));
}

// Writes each line followed by CR LF to an open file descriptor and closes it, also when
// writing fails. Raises EInOutError.
void WriteTextLinesAndClose(int fd, const std::vector<std::string_view>& lines);
// True when the file open on fd for reading holds exactly what WriteTextLinesAndClose
// writes for the lines, read from its start; false also when it cannot be read.
bool FileHoldsTextLines(int fd, const std::vector<std::string_view>& lines);

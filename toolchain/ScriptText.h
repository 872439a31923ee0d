// Script text read whole, its lines as views into it: the reductions and the include
// expansion shorten views and never copy a line.
#pragma once

#include "LineArray.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text by the text-file rules (a line ends at LF or CR LF, a CR that no
// LF follows is dropped, character 26 ends the text): views into `text`, whose CRs are
// taken out in place.
TLineViews SplitTextViews(std::string& text);

// A file read whole into the store, as views.
TLineViews ReadLineViews(TTextStore& store, const std::string& path);

// Takes a file's size before any byte is read: false leaves the file unread.
using TAdmitSize = std::function<bool(uint64_t size)>;
// The whole file (a script path) when `admit` takes its size, read on the open
// descriptor; a file that grows past that size meanwhile is an error ("I/O error 27").
// None when admit refuses. Raises EInOutError.
std::optional<std::string> ReadFileWithin(const std::string& path, const TAdmitSize& admit);
// The same, into the store as views; no lines when admit refuses.
TLineViews ReadLineViewsWithin(TTextStore& store, const std::string& path, const TAdmitSize& admit);

// While the toolchain runs on a script of at least 4 MB, freed blocks stay in the heap for
// the next stage to reuse instead of going back to the system (each fresh block costs a
// page fault per page); the usual behaviour comes back, and the free memory goes back to
// the system, when the code is handed on or the load ends.
void HoldFreedMemory(size_t scriptBytes);
void ReleaseFreedMemory();

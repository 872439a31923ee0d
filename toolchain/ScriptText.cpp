#include "ScriptText.h"

#include "SysUtils.h"
#include "TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

TLineViews SplitTextViews(std::string& text) {
    const char* z = static_cast<const char*>(std::memchr(text.data(), '\x1a', text.size()));
    const size_t end = z ? static_cast<size_t>(z - text.data()) : text.size();
    char* data = text.data();
    size_t breaks = 0;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', data + end - p))); ++p) ++breaks;
    TLineViews lines;
    ReserveOnLargePages(lines, breaks + 1);
    size_t start = 0;
    while (start < end) {
        const char* lf = static_cast<const char*>(std::memchr(data + start, '\n', end - start));
        const size_t stop = lf ? static_cast<size_t>(lf - data) : end;
        size_t length = stop - start;
        // a CR that no LF follows is dropped; the one before the LF belongs to the break
        if (length && data[start + length - 1] == '\r') --length;
        if (length && std::memchr(data + start, '\r', length)) {
            char* first = data + start;
            length = static_cast<size_t>(std::remove(first, first + length, '\r') - first);
        }
        lines.emplace_back(data + start, length);
        start = stop + 1;
    }
    return lines;
}

TLineViews ReadLineViews(TTextStore& store, const std::string& path) {
    return SplitTextViews(store.Keep(ReadFileBytes(ResolvePath(path))));
}


std::optional<std::string> ReadFileWithin(const std::string& path, const TAdmitSize& admit) {
    const int fd = OpenFileForReading(ResolvePath(path));
    struct stat st;
    bool admitted = false;
    try {
        if (::fstat(fd, &st) != 0) RaiseInOutError(errno);
        admitted = admit(static_cast<uint64_t>(st.st_size));
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (!admitted) {
        ::close(fd);
        return std::nullopt;
    }
    return ReadAllAndClose(fd, static_cast<uint64_t>(st.st_size));
}

TLineViews ReadLineViewsWithin(TTextStore& store, const std::string& path, const TAdmitSize& admit) {
    std::optional<std::string> text = ReadFileWithin(path, admit);
    if (!text) return TLineViews();
    return SplitTextViews(store.Keep(std::move(*text)));
}

namespace {
bool Holding = false;
// the allocator's thresholds at process start
constexpr int UsualThreshold = 128 * 1024;
constexpr int HeldThreshold = 1 << 30;
}  // namespace

void HoldFreedMemory(size_t scriptBytes) {
    // below this the faults saved weigh less than the holes left in the heap
    if (Holding || scriptBytes < (size_t(4) << 20)) return;
    Holding = true;
    ::mallopt(M_MMAP_THRESHOLD, HeldThreshold);
    ::mallopt(M_TRIM_THRESHOLD, HeldThreshold);
}

void ReleaseFreedMemory() {
    if (!Holding) return;
    Holding = false;
    ::mallopt(M_MMAP_THRESHOLD, UsualThreshold);
    ::mallopt(M_TRIM_THRESHOLD, UsualThreshold);
    ::malloc_trim(0);
}

#include "ScriptText.h"

#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

TLineViews SplitTextViews(std::string& text) {
    const char* z = static_cast<const char*>(std::memchr(text.data(), '\x1a', text.size()));
    const size_t end = z ? static_cast<size_t>(z - text.data()) : text.size();
    char* data = text.data();
    TLineViews lines;
    lines.reserve(static_cast<size_t>(std::count(data, data + end, '\n')) + 1);
    size_t start = 0;
    size_t endingCRs = 0;
    while (start < end) {
        const char* lf = static_cast<const char*>(std::memchr(data + start, '\n', end - start));
        const size_t stop = lf ? static_cast<size_t>(lf - data) : end;
        size_t length = stop - start;
        // the CR before the LF belongs to the break
        if (length && data[start + length - 1] == '\r') {
            --length;
            ++endingCRs;
        }
        lines.emplace_back(data + start, length);
        start = stop + 1;
    }
    // every other CR, one that no LF follows, is dropped too
    if (static_cast<size_t>(std::count(data, data + end, '\r')) != endingCRs)
        for (std::string_view& line : lines) {
            if (!std::memchr(line.data(), '\r', line.size())) continue;
            char* first = data + (line.data() - data);
            line = std::string_view(first, static_cast<size_t>(std::remove(first, first + line.size(), '\r') - first));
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

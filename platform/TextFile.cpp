#include "TextFile.h"

#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

void AdviseLargePages(const void* data, size_t bytes) {
    constexpr uintptr_t Large = uintptr_t(2) << 20;
    if (bytes < 2 * Large) return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + Large - 1) & ~(Large - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(Large - 1);
    // only advice: where large pages are not to be had, the block is filled as it would be
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

std::vector<std::string> SplitTextLines(const std::string& text) {
    // character 26 ends the text
    const size_t end = std::min(text.find('\x1a'), text.size());
    std::vector<std::string> lines;
    // One more than the number of breaks, since the last line may have none.
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.begin() + end, '\n')) + 1);
    size_t start = 0;
    // A final break adds no empty line: "a\n" gives one line, "a\n\n" two, and an empty text none.
    while (start < end) {
        size_t lf = text.find('\n', start);
        const bool broken = lf != std::string::npos && lf < end;
        if (!broken) lf = end;
        std::string line = text.substr(start, lf - start);
        // a CR that no LF follows is dropped; the one before the LF belongs to the break
        if (line.find('\r') != std::string::npos) line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(std::move(line));
        start = lf + 1;
    }
    return lines;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
    return SplitTextLines(ReadFileBytes(ResolvePath(path)));
}

namespace {

// Writes the bytes whole; false with errno set when the file takes no more.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The text goes out in pieces of about this size, never as one copy of the whole; it
// stays below the size that the allocator maps fresh from the system, so the piece is
// heap memory that was in use before instead of new pages.
constexpr size_t Piece = size_t(120) << 10;

// Hands each line followed by CR LF to take, joined into consecutive pieces of about
// Piece bytes (a longer line is a piece of its own); stops at the first piece that take
// refuses and returns false.
template <class Take>
bool ForEachPiece(const std::vector<std::string_view>& lines, Take take) {
    std::string text;
    text.reserve(Piece + 2);
    auto flush = [&] {
        const bool taken = text.empty() || take(std::string_view(text));
        text.clear();
        return taken;
    };
    for (std::string_view line : lines) {
        if (line.size() >= Piece) {
            if (!flush()) return false;
            text.assign(line);
            text += "\r\n";
            if (!flush()) return false;
            continue;
        }
        if (text.size() + line.size() + 2 > Piece && !flush()) return false;
        text += line;
        text += "\r\n";
    }
    return flush();
}

// Reads exactly size bytes; false when the file ends before or cannot be read.
bool ReadExactly(int fd, char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void WriteTextLinesAndClose(int fd, const std::vector<std::string_view>& lines) {
    int err = 0;
    if (!ForEachPiece(lines, [&](std::string_view piece) {
            if (WriteAll(fd, piece)) return true;
            err = errno;
            return false;
        })) {
        ::close(fd);
        RaiseInOutError(err);
    }
    if (::close(fd) != 0) RaiseInOutError(errno);
}

bool FileHoldsTextLines(int fd, const std::vector<std::string_view>& lines) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    uint64_t size = 0;
    for (std::string_view line : lines) size += line.size() + 2;
    if (static_cast<uint64_t>(st.st_size) != size) return false;
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    std::string read;
    const bool same = ForEachPiece(lines, [&](std::string_view piece) {
        read.resize(piece.size());
        return ReadExactly(fd, read.data(), piece.size()) && std::string_view(read) == piece;
    });
    char more;
    return same && ::read(fd, &more, 1) == 0;
}

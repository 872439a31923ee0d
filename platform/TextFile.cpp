#include "TextFile.h"

#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> SplitTextLines(const std::string& text) {
    // character 26 ends the text
    const size_t end = std::min(text.find('\x1a'), text.size());
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.begin() + end, '\n')) + 1);
    size_t start = 0;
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

void WriteTextLinesAndClose(int fd, const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            RaiseInOutError(err);
        }
        off += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) RaiseInOutError(errno);
}

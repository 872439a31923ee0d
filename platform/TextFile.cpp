#include "TextFile.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;  // a line has started (text after the last break)
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == 26) break;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
        } else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            pending = true;  // a lone CR is dropped and ends nothing
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending) lines.push_back(line);
    return lines;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
    std::string native = ResolvePath(path);
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseInOutError(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EACCES : errno;
        ::close(fd);
        RaiseInOutError(err);
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            RaiseInOutError(err);
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return SplitTextLines(text);
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string native = ResolvePath(path);
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) RaiseInOutError(errno);
    std::string text;
    for (const auto& l : lines) {
        text += l;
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

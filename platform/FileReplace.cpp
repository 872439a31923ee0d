#include "SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file mode mask, read while the program starts and before any thread runs: reading
// it means setting it, which would race with a thread that creates a file meanwhile.
const mode_t ProcessUmask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

}  // namespace

mode_t ProcessFileMask() { return ProcessUmask; }

namespace {

[[noreturn]] void RaiseCreateError(const std::string& path, int err) {
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {path, InOutErrorText(err)}));
}

bool WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void WriteFileReplacing(const std::string& path, const void* data, size_t size) {
    if (path.empty()) RaiseCreateError(path, ENOENT);
    std::string target = ResolvePath(path);
    // A link is followed: the file it points to is replaced, the link stays.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) RaiseCreateError(path, EACCES);
    // The rename needs only the folder's permission: a file the user may not write stays.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) RaiseCreateError(path, errno);
    const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~ProcessUmask;

    // A short scratch name beside the file, so that any name the folder takes can be saved.
    const size_t slash = target.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".tvkXXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) RaiseCreateError(path, errno);

    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        RaiseCreateError(path, err);
    }
}

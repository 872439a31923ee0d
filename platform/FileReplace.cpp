/*
 * Replaces a file's contents as a whole. The bytes go to a temporary file in the target's folder,
 * which is flushed and then renamed over the target, so a reader finds either the old contents or
 * the new. A failed step removes the temporary file and raises EFCreateError with the caller's
 * path.
 */
#include "SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, hence the second call; with 022 a new file gets
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Same folder, because rename cannot cross file systems; "/a/b.txt" gives "/a/.b.txt.XXXXXX".
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) RaiseCreateError(path, errno);

    // mkostemp creates the file with mode 0600, so the wanted mode is set explicitly.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    // Saved now, as close and unlink may change errno.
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

#include "NativeCodeFile.h"

#include "SysUtils.h"
#include "TextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const NativeCodeName = "TVKNATCODE_";

// TEMP, else TMPDIR, hold the user's own temporary folder; the shared /tmp gets a
// folder per user.
std::string NativeCodeFolder() {
    std::string temp = GetEnvironmentVariable("TEMP");
    if (temp.empty()) temp = GetEnvironmentVariable("TMPDIR");
    if (!temp.empty()) return ResolvePath(temp + "\\TVKSCRIPT");
    return "/tmp/TVKSCRIPT-" + std::to_string(::geteuid());
}

[[noreturn]] void Fail(int fd, int err) {
    if (fd >= 0) ::close(fd);
    RaiseInOutError(err);
}

// The folder, made when missing; only a real folder of this user is taken, and
// it is kept private.
int OpenFolder(const std::string& folder) {
    ::mkdir(folder.c_str(), 0700);  // failure shows when it is opened
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) Fail(-1, errno == ENOENT ? ENOTDIR : errno);
    struct stat st;
    if (::fstat(dfd, &st) != 0) Fail(dfd, errno);
    if (st.st_uid != ::geteuid()) Fail(dfd, EACCES);
    if ((st.st_mode & 07777) != 0700 && ::fchmod(dfd, 0700) != 0) Fail(dfd, errno);
    return dfd;
}

}  // namespace

std::string NativeCodeFileName() { return NativeCodeFolder() + "/" + NativeCodeName; }

void WriteNativeCodeFile(const TLineArray& nativeCode) {
    int dfd = OpenFolder(NativeCodeFolder());
    int fd = ::openat(dfd, NativeCodeName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    int err = errno;
    ::close(dfd);
    if (fd < 0) Fail(-1, err);
    struct stat st;
    if (::fstat(fd, &st) != 0) Fail(fd, errno);
    if (!S_ISREG(st.st_mode)) Fail(fd, EACCES);
    // Readers are welcome; a second writer is refused until this one closes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) Fail(fd, errno);
    if (::ftruncate(fd, 0) != 0) Fail(fd, errno);
    WriteTextLinesAndClose(fd, nativeCode);
}

#include "NativeCodeFile.h"

#include "SysUtils.h"
#include "TextFile.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const FolderName = "\\TVKSCRIPT";
const char* const NativeCodeName = "TVKNATCODE_";
// The new text is written here and then renamed over the file.
const char* const NewSuffix = ".new";

// The user's temporary folder, exactly as the environment names it: TEMP, else TMPDIR,
// else the user's private XDG_RUNTIME_DIR. Only the folder that is appended to it
// follows the script's path rules. Without any of them the shared /tmp gets a folder
// per user.
std::string NativeCodeFolder() {
    for (const char* name : {"TEMP", "TMPDIR", "XDG_RUNTIME_DIR"}) {
        std::string base = GetEnvironmentVariable(name);
        if (!base.empty()) return ResolvePathBelow(base, FolderName);
    }
    return "/tmp/TVKSCRIPT-" + std::to_string(::geteuid());
}

[[noreturn]] void Fail(int fd, int err) {
    if (fd >= 0) ::close(fd);
    RaiseInOutError(err);
}

// An error on the folder: the message names it.
[[noreturn]] void FailOnFolder(int fd, int err, const std::string& folder) {
    if (fd >= 0) ::close(fd);
    throw EInOutError(InOutErrorText(err) + ": folder \"" + folder + "\"");
}

// A folder that is there but not this user's own private folder.
[[noreturn]] void RefuseFolder(int fd, const std::string& folder) { FailOnFolder(fd, EACCES, folder); }

// The folder, made when missing; only a real folder of this user is taken, and
// it is kept private.
int OpenFolder(const std::string& folder) {
    ::mkdir(folder.c_str(), 0700);  // failure shows when it is opened
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (dfd < 0) {
        int err = errno;
        if (err != ENOENT && ::lstat(folder.c_str(), &st) == 0) RefuseFolder(-1, folder);  // a link or a file
        FailOnFolder(-1, err == ENOENT ? ENOTDIR : err, folder);
    }
    if (::fstat(dfd, &st) != 0) FailOnFolder(dfd, errno, folder);
    if (st.st_uid != ::geteuid()) RefuseFolder(dfd, folder);
    if ((st.st_mode & 07777) != 0700 && ::fchmod(dfd, 0700) != 0) FailOnFolder(dfd, errno, folder);
    return dfd;
}

// Only a plain file of this user with no second name is written: nothing that another
// user planted or linked in.
bool OwnPlainFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// How long a writer waits for the lock that another run holds.
constexpr auto LockWait = std::chrono::seconds(5);

// Opens and locks the file, made when missing. Readers are welcome; a second writer waits
// for the first one to close, and is refused when that takes longer than LockWait. The
// checks are made on the locked descriptor: when another writer replaced the file between
// the open and the lock, the file now under the name is opened again.
int OpenLocked(int dfd, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    for (;;) {
        int fd = ::openat(dfd, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) Fail(-1, errno);
        struct stat st;
        if (::fstat(fd, &st) != 0) Fail(fd, errno);
        // a planted file is refused at once, not waited for
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) Fail(fd, EACCES);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EINTR) continue;
            if (err != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) Fail(fd, err);
            const struct timespec pause = {0, 2000000};
            ::nanosleep(&pause, nullptr);
        }
        if (::fstat(fd, &st) != 0) Fail(fd, errno);
        struct stat now;
        if (::fstatat(dfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino) {
            if (!OwnPlainFile(st)) Fail(fd, EACCES);
            return fd;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() > deadline) Fail(-1, EAGAIN);
    }
}

// True when the locked file fd already is what a write of the lines would leave under the
// name: the same bytes, and the mode and group that the new file would get. Writing it
// again would then change nothing but its times and its inode.
bool HoldsAlready(int dfd, const std::string& name, int fd, const TLineViews& lines) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || (st.st_mode & 07777) != (0600 & ~ProcessFileMask()) || st.st_gid != ::getegid())
        return false;
    const int rfd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (rfd < 0) return false;
    struct stat now;
    const bool same = ::fstat(rfd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
                      FileHoldsTextLines(rfd, lines);
    ::close(rfd);
    return same;
}

}  // namespace

std::string NativeCodeFileName() { return ResolvePathBelow(NativeCodeFolder(), NativeCodeName); }

void WriteNativeCodeFile(const TLineViews& nativeCode) {
    const std::string folder = NativeCodeFolder();
    const std::string name = ExtractFileName(ResolvePathBelow(folder, NativeCodeName));
    const std::string newName = name + NewSuffix;
    int dfd = OpenFolder(folder);
    int fd = -1;
    try {
        fd = OpenLocked(dfd, name);
        // The lock covers the new file too; one left by a killed run goes first.
        ::unlinkat(dfd, newName.c_str(), 0);
        if (HoldsAlready(dfd, name, fd, nativeCode)) {
            ::close(fd);
            ::close(dfd);
            return;
        }
        int nfd = ::openat(dfd, newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (nfd < 0) RaiseInOutError(errno);
        try {
            WriteTextLinesAndClose(nfd, nativeCode);
            if (::renameat(dfd, newName.c_str(), dfd, name.c_str()) != 0) RaiseInOutError(errno);
        } catch (...) {
            ::unlinkat(dfd, newName.c_str(), 0);
            throw;
        }
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::close(dfd);
        throw;
    }
    ::close(fd);
    ::close(dfd);
}

#include "Launch.h"

#include "SysUtils.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// Read while the program starts, before its file could be replaced.
const std::string SelfPath = [] {
    const std::string real = ExeName();
    return real.empty() ? std::string("/proc/self/exe") : real;
}();
}  // namespace

const std::string& SelfExecutable() { return SelfPath; }

namespace {

// Control characters would break the one-line report.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

void ReportFailure(const std::string& file, int error) {
    std::fprintf(stderr, "Could not start \"%s\": %s\n", Printable(file).c_str(), std::strerror(error));
    std::fflush(stderr);
}

// One thread reaps every started child. It waits in poll on a process descriptor per
// child, which turns readable when the child ends, and on an event descriptor that
// tells it of new children. A child without a descriptor (none to spare) is looked at
// every SweepMs instead. The state is never destroyed: the thread outlives the statics.
constexpr size_t MaxChildDescriptors = 128;
constexpr int SweepMs = 100;

struct Reaper {
    std::mutex lock;
    std::vector<pid_t> started;  // not yet taken over by the thread
    int wake = -1;
    bool running = false;
};

Reaper& TheReaper() {
    static Reaper* reaper = new Reaper;
    return *reaper;
}

struct Child {
    pid_t pid;
    int fd;  // -1: looked at every SweepMs
};

// True once the child is gone: reaped now, or never ours to reap.
bool Reaped(pid_t pid) {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return r != 0;
}

void ReapChildren(Reaper& reaper) {
    std::vector<Child> children;
    std::vector<pollfd> polled;
    size_t descriptors = 0;
    for (;;) {
        polled.assign(1, pollfd{reaper.wake, POLLIN, 0});
        bool sweep = false;
        for (const Child& c : children) {
            if (c.fd >= 0) polled.push_back(pollfd{c.fd, POLLIN, 0});
            else sweep = true;
        }
        const bool failed = ::poll(polled.data(), polled.size(), sweep ? SweepMs : -1) < 0;
        if (failed && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(SweepMs));
        // A child is looked at when its descriptor turned readable, or at every sweep.
        size_t next = 1;
        std::erase_if(children, [&](const Child& c) {
            const bool ready = c.fd < 0 || failed || polled[next++].revents != 0;
            if (!ready || !Reaped(c.pid)) return false;
            if (c.fd >= 0) {
                ::close(c.fd);
                --descriptors;
            }
            return true;
        });
        if (failed || !(polled[0].revents & POLLIN)) continue;
        uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(reaper.wake, &count, sizeof count);
        std::vector<pid_t> started;
        {
            std::lock_guard<std::mutex> hold(reaper.lock);
            started.swap(reaper.started);
        }
        for (pid_t pid : started) {
            const int fd =
                descriptors < MaxChildDescriptors ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
            if (fd >= 0) ++descriptors;
            children.push_back(Child{pid, fd});
        }
    }
}

// Hands the child to the reaper thread, starting the thread at the first child.
void ReapInBackground(pid_t pid) {
    Reaper& reaper = TheReaper();
    std::lock_guard<std::mutex> hold(reaper.lock);
    reaper.started.push_back(pid);
    if (!reaper.running) {
        if (reaper.wake < 0) reaper.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        try {
            if (reaper.wake < 0) throw std::system_error(errno, std::generic_category());
            std::thread(ReapChildren, std::ref(reaper)).detach();
            reaper.running = true;
        } catch (const std::system_error&) {
            // No thread to spare: the children that have ended are reaped now, the others
            // wait for the next start.
            std::erase_if(reaper.started, Reaped);
            return;
        }
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(reaper.wake, &one, sizeof one);
}

// Spawn attributes: an empty signal mask and default handling of the signals that a
// caller may have ignored or caught.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    bool ok = false;
    SpawnSetup() {
        if (posix_spawnattr_init(&attr) != 0) return;
        if (posix_spawn_file_actions_init(&actions) != 0) {
            posix_spawnattr_destroy(&attr);
            return;
        }
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // The child gets standard input, output and error, none of our other files.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        ok = true;
    }
    ~SpawnSetup() {
        if (!ok) return;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

}  // namespace

bool StartProgram(const std::string& file, const std::vector<std::string>& arguments, int* childPid) {
    bool embeddedZero = file.find('\0') != std::string::npos;
    for (const std::string& a : arguments) embeddedZero = embeddedZero || a.find('\0') != std::string::npos;
    if (file.empty() || embeddedZero) {
        ReportFailure(file, file.empty() ? ENOENT : EINVAL);
        return false;
    }
    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(file);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(strings.size() + 1);
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (!setup.ok) {
        ReportFailure(file, ENOMEM);
        return false;
    }
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: the file is taken as it is named.
    const int rc = posix_spawn(&pid, file.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (rc != 0) {
        ReportFailure(file, rc);
        return false;
    }
    if (childPid) *childPid = pid;
    ReapInBackground(pid);
    return true;
}

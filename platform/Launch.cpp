#include "Launch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

const char* const SelfExecutable = "/proc/self/exe";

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

// Waits for the child on a thread of its own, so that the caller never waits and no
// zombie is left behind.
void ReapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: a last try now; the child may stay a zombie until exit.
        ::waitpid(pid, nullptr, WNOHANG);
    }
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

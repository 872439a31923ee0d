// Peak memory of a program that the benchmark starts: through the small child_peak program,
// because a child forked from this process would count this process's memory as its own.
#pragma once

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

// Starts args[0] with the other args and the environment env (this process's when null),
// its output thrown away; -1 when it cannot be started.
inline pid_t SpawnQuiet(const std::vector<std::string>& args, const std::vector<std::string>* env = nullptr) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (env) {
        for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The arguments that run args through child_peak, which writes the peak to resultFile.
inline std::vector<std::string> ThroughChildPeak(const std::vector<std::string>& args, const std::string& resultFile) {
    std::vector<std::string> all = {CHILD_PEAK_BIN, resultFile};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// The peak in KB that child_peak wrote, 0 when there is none.
inline long ChildPeakKb(const std::string& resultFile) {
    long kb = 0;
    std::ifstream(resultFile) >> kb;
    return kb;
}

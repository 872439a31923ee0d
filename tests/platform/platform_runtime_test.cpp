// Random numbers, the variant conversion and starting programs.
#include "Launch.h"
#include "Random.h"
#include "TestSupport.h"
#include "Variants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(Random, RangeAndBoundsOfZeroOrLess) {
    // INT32_MIN is in the list because it has no positive counterpart in 32 bits, so a bound made
    // positive by negation would overflow on it.
    for (int32_t bound : {0, -1, INT32_MIN}) EXPECT_EQ(Random(bound), 0) << bound;
    EXPECT_EQ(Random(1), 0);
    std::set<int32_t> seen;
    // Reseeding before each draw is the hard case: a seed that stays the same through a tight loop
    // would repeat one value, and the count of 10 distinct results below would fail. With 1000
    // even draws, the chance of missing one of ten values is about 10 * 0.9^1000, practically nil.
    for (int i = 0; i < 1000; ++i) {
        Randomize();
        const int32_t r = Random(10);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 10u);
    // The largest bound checks that scaling the raw number does not overflow into a negative
    // result.
    const int32_t big = Random(INT32_MAX);
    EXPECT_GE(big, 0);
}

TEST(Variants, TextToTruthValue) {
    struct Case { const char* text; bool value; };
    // Numbers count as text too: zero in whatever spelling is false, other values are true,
    // negative ones included. Blanks are accepted around a number but not before a word, as "
    // true" in the list of errors shows.
    const Case good[] = {
        {"true", true}, {"TRUE", true}, {"True", true}, {"false", false}, {"FaLsE", false},
        {"0", false},   {"1", true},    {"-3", true},   {"0.0", false},   {"2.5", true},
        {" 0 ", false}, {"1e3", true},
    };
    for (const Case& c : good) EXPECT_EQ(VarToBool(c.text), c.value) << c.text;
    for (const char* bad : {"yes", "", "no", " true", "t", "$1", "0x1", "1e999"}) {
        try {
            VarToBool(bad);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const EVariantTypeCastError& e) {
            EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Boolean)");
        }
    }
}

// Standard error of the calls made while it exists.
class StderrCapture {
public:
    // Works on descriptor 2 itself, so output that bypasses stdio is caught as well. The flush
    // comes first, or text buffered earlier would land in the capture.
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        file_ = std::tmpfile();
        dup2(fileno(file_), 2);
    }
    // Puts the real standard error back before reading, and marks that with saved_ = -1 so the
    // destructor does not restore twice. Call it once per capture, since the saved descriptor is
    // closed here.
    std::string Text() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        // Descriptor 2 was a duplicate of this file's descriptor and shared its offset, which now
        // stands after the captured text; without the rewind the read would find nothing.
        std::rewind(file_);
        std::string out;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        return out;
    }
    // Restores standard error when a test left the scope without calling Text. The temporary file
    // vanishes when it is closed.
    ~StderrCapture() {
        if (saved_ >= 0) Text();
        std::fclose(file_);
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

// The process state letter from /proc; 0 when the process no longer exists.
// The state letter of a process, 0 once it is gone (the read fails with ESRCH when the
// process goes while it is read).
char ProcessState(int pid) {
    std::string stat;
    const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) stat.append(buf, static_cast<size_t>(n));
    close(fd);
    if (n < 0) return 0;
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

std::string Executable(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.write(name, body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(StartProgram, ArgumentsArriveWholeWithoutAShell) {
    TempDir dir;
    const std::string out = dir.path() + "/args.txt";
    // The shell's printf repeats its format for each argument, so every argument becomes one
    // bracketed line and a split or expanded one would show.
    const std::string prog = Executable(dir, "show args", "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > '" + out + "'\n");
    int pid = 0;
    ASSERT_TRUE(StartProgram(prog, {"a b", "$(touch x)", "'q'", ""}, &pid));
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(WaitUntil([&] { return FileBytes(out).size() >= 24; })) << FileBytes(out);
    EXPECT_EQ(FileBytes(out), "[a b]\n[$(touch x)]\n['q']\n[]\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/x"));
    // A child that ended but was not waited for still has its /proc entry, so state 0 means it was
    // reaped.
    EXPECT_TRUE(WaitUntil([&] { return ProcessState(pid) == 0; })) << "state " << ProcessState(pid);
}

TEST(StartProgram, DoesNotWaitAndReapsTheChildWhenItEnds) {
    int pid = 0;
    ASSERT_TRUE(StartProgram("/bin/sleep", {"60"}, &pid));
    // Returned while the child still runs.
    const char state = ProcessState(pid);
    // 0 would mean the child is already gone and Z that it ended unreaped; both would show that
    // the call had waited or the program had failed.
    EXPECT_TRUE(state != 0 && state != 'Z') << state;
    kill(pid, SIGKILL);
    // No zombie is left behind.
    EXPECT_TRUE(WaitUntil([&] { return ProcessState(pid) == 0; })) << "state " << ProcessState(pid);
}

// Entries of a folder of /proc/self: its threads ("task") or its open files ("fd").
size_t Entries(const char* folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(std::string("/proc/self/") + folder)) ++n;
    return n;
}

// Many children, living and ended, cost no thread each, and each is reaped when it ends:
// more live children than the reaper keeps process descriptors for.
TEST(StartProgram, OneThreadReapsEveryChild) {
    int first = 0;
    ASSERT_TRUE(StartProgram("/bin/true", {}, &first));
    ASSERT_TRUE(WaitUntil([&] { return ProcessState(first) == 0; }));
    const size_t threads = Entries("task");
    const size_t files = Entries("fd");
    std::vector<int> living, ended;
    for (int i = 0; i < 300; ++i) {
        int pid = 0;
        const bool live = i % 3 != 0;
        ASSERT_TRUE(StartProgram(live ? "/bin/sleep" : "/bin/true", live ? std::vector<std::string>{"60"}
                                                                          : std::vector<std::string>{}, &pid));
        (live ? living : ended).push_back(pid);
    }
    EXPECT_LE(Entries("task"), threads);
    // Open files stay bounded too, whatever the number of live children.
    EXPECT_LE(Entries("fd"), files + 128);
    auto allGone = [](const std::vector<int>& pids) {
        for (int pid : pids)
            if (ProcessState(pid) != 0) return false;
        return true;
    };
    EXPECT_TRUE(WaitUntil([&] { return allGone(ended); }));
    for (int pid : living) {
        EXPECT_NE(ProcessState(pid), 'Z');
        kill(pid, SIGKILL);
    }
    EXPECT_TRUE(WaitUntil([&] { return allGone(living); }));
    EXPECT_LE(Entries("task"), threads);
    EXPECT_TRUE(WaitUntil([&] { return Entries("fd") <= files; })) << Entries("fd") << " files, " << files << " before";
}

TEST(StartProgram, FailedStartsWriteOneLine) {
    TempDir dir;
    const std::string plain = dir.write("plain.txt", "echo hello\n");
    // Executable but without an interpreter line, so the kernel refuses it. A fallback to a shell
    // would run the text and create "ran", which the last check looks for.
    const std::string noShebang = Executable(dir, "noshebang", "touch '" + dir.path() + "/ran'\n");
    struct Case { std::string file; const char* reason; };
    const Case cases[] = {
        {"true", "No such file or directory"},  // no search of PATH
        {dir.path() + "/missing", "No such file or directory"},
        {plain, "Permission denied"},
        {noShebang, "Exec format error"},  // never handed to a shell
        {dir.path(), "Permission denied"},
        {"", "No such file or directory"},
        {dir.path() + "/bad\nname", "No such file or directory"},
    };
    for (const Case& c : cases) {
        StderrCapture capture;
        EXPECT_FALSE(StartProgram(c.file, {}));
        const std::string err = capture.Text();
        // Exactly one line break, also for the file name that contains one: a name written out raw
        // would make two.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // rfind with position 0 can match at the start alone, so this is a test for the prefix.
        EXPECT_EQ(err.rfind("Could not start \"", 0), 0u) << err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/ran"));
}

}  // namespace

// The toolchain alone, measured as whole runs of the tovak program (offscreen): a script
// whose items create only the form, so that every object goes through every stage and is
// then dropped, and only the empty window is built. The same script without its objects
// is run in turn with it, and its time and peak are taken off. Sizes of 1 and 10 MB per
// pipeline (TOVAK_TOOLCHAIN_MB lists others); each figure is the best of interleaved runs
// (TOVAK_TOOLCHAIN_ROUNDS at 1 MB, 400 unless set, fewer for larger sizes, at least ten).
// The rounds also fall into four interleaved quarters, each with its own figure: their
// lowest and highest show how far the figure can be trusted. A second figure takes the
// two runs of each round as a pair: the median of the pairs' differences, with the range
// that holds the true median at 95% (paired_ms, paired_lo_ms, paired_hi_ms), and its
// ratio of the sizes. Beside them, the plain
// read-and-split of the same file in a fresh process: into views (one text, views of its
// lines) and into strings.
//
// TOVAK_BIN names the program (default: bin/tovak beside the benchmark's folder).
#include "ChildPeak.h"
#include "PipelineParts.h"
#include "ScriptText.h"
#include "TextFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const int Rounds = 5;

const std::string& Program() {
    static const std::string program = [] {
        if (const char* bin = std::getenv("TOVAK_BIN")) return std::string(bin);
        return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "tovak").string();
    }();
    return program;
}

struct TSample {
    double seconds = 1e9;
    double peakMB = 0;
    bool ok = true;
};

// One run of the program on the script through child_peak, offscreen, with its output
// dropped; keeps the best time and the highest peak.
void RunOnce(const std::string& script, const std::string& temp, TSample& sample) {
    const std::string peakFile = temp + "/peak";
    const std::vector<std::string> args = ThroughChildPeak({Program(), script}, peakFile);
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "TEMP=" + temp};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "TEMP=", 5) != 0) env.emplace_back(*e);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = SpawnQuiet(args, &env);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        sample.ok = false;
        return;
    }
    sample.seconds =
        std::min(sample.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    sample.peakMB = std::max(sample.peakMB, static_cast<double>(ChildPeakKb(peakFile)) / 1024.0);
}

// The main script T.tvo: `objects` button objects with include blocks among them (one per
// 400 objects, each bringing five more objects), and items that create the form only.
std::string WriteScript(const fs::path& folder, bool v119, int objects) {
    fs::create_directories(folder);
    const std::string head = std::string("#PROJECT kind=TVK_SCRIPT; version=\"") + (v119 ? "1.1.9" : "1.1") + "\"\r\n";
    {
        std::ofstream lib(folder / "tlib.tvo", std::ios::binary);
        lib << head << "script T;\r\n";
        for (int i = 0; i < 5; ++i) lib << "    Extra" << i << " {\r\n        property title=\"Extra\";\r\n    }\r\n";
        lib << "!script;\r\n";
    }
    const fs::path path = folder / "T.tvo";
    std::ofstream out(path, std::ios::binary);
    out << head << "script T;\r\n";
    WriteOpening(out, 0);
    out << "}\r\n$OBJECTS {\r\n    MainWindow {\r\n        property title=$caption;\r\n    }\r\n";
    for (int i = 0; i < objects; ++i) {
        if (i % 400 == 0) out << "    $INCLUDE {\r\n        (Lib in \"tlib.tvo\");\r\n    }\r\n";
        WriteButtonObject(out, i);
    }
    out << "}\r\n$CODE {\r\n    main {\r\n        stopexecute;\r\n    }\r\n}\r\n$SHOWFORM;\r\n!script;\r\n";
    return path.string();
}

// Best seconds of a read and split of the file in a fresh process each time, into views
// (`views`) or into strings; 0 when the child failed.
double ReadAndSplitSeconds(const std::string& path, bool views) {
    double best = 1e9;
    for (int r = 0; r < Rounds; ++r) {
        int pipefd[2];
        if (::pipe(pipefd) != 0) return 0;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const auto start = std::chrono::steady_clock::now();
            if (views) {
                TTextStore store;
                TLineViews lines = ReadLineViews(store, path);
                benchmark::DoNotOptimize(lines.data());
            } else {
                std::vector<std::string> lines = ReadTextLines(path);
                benchmark::DoNotOptimize(lines.data());
            }
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ::_exit(::write(pipefd[1], &s, sizeof s) == sizeof s ? 0 : 1);
        }
        ::close(pipefd[1]);
        double s = 0;
        if (pid < 0 || ::read(pipefd[0], &s, sizeof s) != sizeof s) s = 0;
        ::close(pipefd[0]);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        if (s <= 0) return 0;
        best = std::min(best, s);
    }
    return best;
}

const int Quarters = 4;

// Rounds of both scripts at a size: TOVAK_TOOLCHAIN_ROUNDS at 1 MB (400 unless set), fewer
// for larger scripts, at least ten.
int RoundsAt(int megabytes) {
    const char* r = std::getenv("TOVAK_TOOLCHAIN_ROUNDS");
    const int atOne = r ? std::max(1, std::atoi(r)) : 400;
    return std::max(10, atOne / std::max(megabytes, 1));
}

// Keeps the best time and the highest peak of both samples in into.
void Merge(TSample& into, const TSample& sample) {
    into.seconds = std::min(into.seconds, sample.seconds);
    into.peakMB = std::max(into.peakMB, sample.peakMB);
    into.ok = into.ok && sample.ok;
}

// Toolchain seconds per pipeline and size, for the ratio of the sizes.
std::map<std::pair<bool, int>, double> Seconds;
// The same from the paired runs.
std::map<std::pair<bool, int>, double> Paired;

void BM_ToolchainProcess(benchmark::State& state) {
    const bool v119 = state.range(0) == 119;
    const int megabytes = static_cast<int>(state.range(1));
    const fs::path folder = fs::temp_directory_path() / ("tovak-toolchain-" + std::to_string(::getpid()));
    const int objects = static_cast<int>(megabytes * 1048576.0 / 370.0);
    const std::string full = WriteScript(folder / "full", v119, objects);
    const std::string empty = WriteScript(folder / "empty", v119, 0);
    const double scriptMB = static_cast<double>(fs::file_size(full)) / 1048576.0;
    TSample withObjects, without;
    // the same rounds again, in four interleaved quarters
    TSample quarterWith[Quarters], quarterWithout[Quarters];
    std::vector<double> pairs;
    for (auto _ : state) {
        const int rounds = RoundsAt(megabytes);
        for (int r = 0; r < rounds; ++r) {
            TSample e, f;
            // the order swaps each round, so neither side always runs right after the other
            if (r % 2 == 0) {
                RunOnce(empty, (folder / "empty").string(), e);
                RunOnce(full, (folder / "full").string(), f);
            } else {
                RunOnce(full, (folder / "full").string(), f);
                RunOnce(empty, (folder / "empty").string(), e);
            }
            for (TSample* into : {&without, &quarterWithout[r % Quarters]}) Merge(*into, e);
            for (TSample* into : {&withObjects, &quarterWith[r % Quarters]}) Merge(*into, f);
            if (e.ok && f.ok) pairs.push_back(f.seconds - e.seconds);
        }
        state.SetIterationTime(withObjects.seconds);
    }
    const double views = ReadAndSplitSeconds(full, true);
    const double strings = ReadAndSplitSeconds(full, false);
    fs::remove_all(folder);
    if (!withObjects.ok || !without.ok) {
        state.SkipWithError("a run failed");
        return;
    }
    const double toolchain = withObjects.seconds - without.seconds;
    Seconds[{v119, megabytes}] = toolchain;
    state.counters["script_MB"] = scriptMB;
    state.counters["toolchain_ms"] = toolchain * 1000.0;
    double lowest = 1e9, highest = -1e9;
    for (int q = 0; q < Quarters; ++q) {
        const double t = quarterWith[q].seconds - quarterWithout[q].seconds;
        lowest = std::min(lowest, t);
        highest = std::max(highest, t);
    }
    state.counters["quarters_lo_ms"] = lowest * 1000.0;
    state.counters["quarters_hi_ms"] = highest * 1000.0;
    const TMedianRange paired = MedianWithRange(pairs);
    const double median = paired.median;
    state.counters["paired_ms"] = median * 1000.0;
    state.counters["paired_lo_ms"] = paired.low * 1000.0;
    state.counters["paired_hi_ms"] = paired.high * 1000.0;
    Paired[{v119, megabytes}] = median;
    const auto smallerPaired = Paired.find({v119, megabytes / 10});
    if (smallerPaired != Paired.end() && smallerPaired->second > 0)
        state.counters["paired_time_ratio"] = median / smallerPaired->second;
    if (toolchain > 0) state.counters["MB_per_s"] = scriptMB / toolchain;
    state.counters["peak_over_empty_x"] = (withObjects.peakMB - without.peakMB) / scriptMB;
    if (views > 0) state.counters["split_views_MB_per_s"] = scriptMB / views;
    if (strings > 0) state.counters["split_strings_MB_per_s"] = scriptMB / strings;
    const auto smaller = Seconds.find({v119, megabytes / 10});
    if (smaller != Seconds.end() && smaller->second > 0) state.counters["time_ratio"] = toolchain / smaller->second;
}

void Sizes(benchmark::internal::Benchmark* b) {
    std::vector<int> sizes;
    if (const char* list = std::getenv("TOVAK_TOOLCHAIN_MB"))
        for (const char* p = list; *p;) {
            const int mb = std::atoi(p);
            if (mb > 0) sizes.push_back(mb);
            while (*p && *p != ',') ++p;
            if (*p) ++p;
        }
    if (sizes.empty()) sizes = {1, 10};
    for (int pipeline : {11, 119})
        for (int mb : sizes) b->Args({pipeline, mb});
}

}  // namespace

BENCHMARK(BM_ToolchainProcess)->Apply(Sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Whole runs of the tovak program (offscreen) on generated scripts of 1, 5, 10 and 50 MB
// for each pipeline: script text through the toolchain and the runtime to the shown
// window. The script's CODE section asks the window to close, so the run ends once the
// window's first paint is handled. Include blocks are spread through the text (one per
// 400 objects) and items create the objects. Reports MB/s, the time ratios of the 10x and
// 5x steps, peak memory and peak above an empty run, and the ratios to a plain
// read-and-split of the same file and to bare_qt_buttons, a plain Qt program that shows
// and paints the same window with as many buttons and ends at the same point (its time,
// its peak, and its peak above its own run with none). Beside the ratio of the fastest runs,
// the median of the ratios of the rounds' two runs, with the range that holds it at 95%.
//
// TOVAK_BIN names the program (default: bin/tovak beside the benchmark's folder);
// TOVAK_WHOLE_RUN_TIMEOUT ends a run after that many seconds (default 60), and the
// larger sizes of that pipeline are then skipped; TOVAK_WHOLE_RUN_MB lists the sizes in MB
// (default "1,5,10,50"; test.sh picks small ones).
#include "ChildPeak.h"
#include "PipelineParts.h"
#include "SysUtils.h"
#include "TextFile.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int ObjectsPerInclude = 400;
const int LibFiles = 8;

struct TRun {
    double seconds = 0;
    double peakMB = 0;
    bool finished = false;
    int exitCode = -1;
};

// Found once: a rebuild during the run replaces this program's file.
const std::string& Program() {
    static const std::string program = [] {
        if (const char* bin = std::getenv("TOVAK_BIN")) return std::string(bin);
        return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "tovak").string();
    }();
    return program;
}

double TimeoutSeconds() {
    const char* t = std::getenv("TOVAK_WHOLE_RUN_TIMEOUT");
    return t ? std::atof(t) : 60.0;
}

// Runs args[0] with the other args (offscreen); its peak memory comes from child_peak.
TRun RunProgram(const std::vector<std::string>& args, const std::string& temp) {
    TRun run;
    const std::string peakFile = temp + "/peak";
    fs::remove(peakFile);
    const std::vector<std::string> all = ThroughChildPeak(args, peakFile);
    std::vector<char*> argv;
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("TEMP", temp.c_str(), 1);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::setpgid(0, 0);  // a run past its time is killed with everything it started
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) return run;
    const double limit = TimeoutSeconds();
    int status = 0;
    struct rusage ru {};
    for (;;) {
        pid_t done = ::wait4(pid, &status, WNOHANG, &ru);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return run;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > limit) {
            ::kill(-pid, SIGKILL);
            ::wait4(pid, &status, 0, &ru);
            run.seconds = elapsed;
            return run;
        }
        const struct timespec pause = {0, 500000};
        ::nanosleep(&pause, nullptr);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = static_cast<double>(ChildPeakKb(peakFile)) / 1024.0;
    run.finished = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Head(bool v119) {
    return std::string("#PROJECT kind=TVK_SCRIPT; version=\"") + (v119 ? "1.1.9" : "1.1") + "\"\r\n";
}

// The number of buttons that the items of a script of about `megabytes` MB create, about
// 390 bytes per object with its item.
int ButtonCount(double megabytes) {
    return std::max(ObjectsPerInclude, static_cast<int>(megabytes * 1048576.0 / 390.0));
}

// The main script W.tvo with `objects` buttons and its include files; returns its path.
std::string WriteScript(const fs::path& folder, bool v119, int objects) {
    fs::create_directories(folder);
    for (int f = 0; f < LibFiles; ++f) {
        std::ofstream lib(folder / ("wlib" + std::to_string(f) + ".tvo"), std::ios::binary);
        lib << Head(v119) << "script W;\r\n";
        for (int i = 0; i < 5; ++i)
            lib << "    Extra" << f << "_" << i << " {\r\n        property title=\"Extra\";\r\n        property left="
                << i << ";\r\n    }\r\n";
        lib << "!script;\r\n";
    }
    const fs::path path = folder / "W.tvo";
    std::ofstream out(path, std::ios::binary);
    out << Head(v119) << "script W;\r\n";
    WriteOpening(out, objects);
    for (int f = 0; f < LibFiles; ++f) out << "    create label [Extra" << f << "_2];\r\n";
    out << "}\r\n$OBJECTS {\r\n    MainWindow {\r\n        property title=$caption;\r\n    }\r\n";
    for (int i = 0; i < objects; ++i) {
        if (i % ObjectsPerInclude == 0)
            out << "    $INCLUDE {\r\n        (Lib in \"wlib" << (i / ObjectsPerInclude) % LibFiles
                << ".tvo\");\r\n    }\r\n";
        WriteButtonObject(out, i);
    }
    out << "}\r\n$CODE {\r\n    main {\r\n        stopexecute;\r\n    }\r\n}\r\n$SHOWFORM;\r\n!script;\r\n";
    return path.string();
}

// Seconds of a plain read of the file split into lines, the best of three. It runs in a
// child of its own: this process must stay small, because a child's peak memory counts
// what it had when it was forked.
double ReadAndSplitSeconds(const std::string& path) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return 0;
    pid_t pid = ::fork();
    if (pid == 0) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::string> lines = ReadTextLines(path);
            benchmark::DoNotOptimize(lines.data());
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        ssize_t n = ::write(pipefd[1], &best, sizeof best);
        ::_exit(n == sizeof best ? 0 : 1);
    }
    ::close(pipefd[1]);
    double best = 0;
    if (pid > 0 && ::read(pipefd[0], &best, sizeof best) != sizeof best) best = 0;
    ::close(pipefd[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return best;
}

// Per pipeline: the empty run's peak and the time of the size before.
struct TPipelineState {
    double emptyPeakMB = -1;
    std::map<int, double> seconds;
    bool timedOut = false;
};
std::map<bool, TPipelineState> States;

// The Qt peer's peak with no buttons, -1 until measured (or when that run failed).
double PeerEmptyPeakMB = -1;

// The plain Qt program showing and painting the same window with `buttons` buttons, once; the first
// call also measures its empty run.
TRun RunPeer(int buttons, const std::string& temp) {
    if (PeerEmptyPeakMB < 0) {
        const TRun empty = RunProgram({BARE_QT_BUTTONS_BIN, "0"}, temp);
        if (empty.finished && empty.exitCode == 0) PeerEmptyPeakMB = empty.peakMB;
    }
    return RunProgram({BARE_QT_BUTTONS_BIN, std::to_string(buttons)}, temp);
}

// Rounds of both programs at a size: TOVAK_WHOLE_RUN_ROUNDS at 1 MB (15 unless set), fewer
// for larger scripts, at least one.
int RoundsAt(int megabytes) {
    const char* r = std::getenv("TOVAK_WHOLE_RUN_ROUNDS");
    const int atOne = r ? std::max(1, std::atoi(r)) : 15;
    return std::max(1, atOne / megabytes);
}

void BM_WholeRun(benchmark::State& state) {
    const bool v119 = state.range(0) == 119;
    const int megabytes = static_cast<int>(state.range(1));
    TPipelineState& pipeline = States[v119];
    const fs::path folder = fs::temp_directory_path() /
                            ("tovak-wholerun-" + std::to_string(::getpid()) + "-" + std::to_string(state.range(0)));
    if (pipeline.timedOut) {
        for (auto _ : state) state.SetIterationTime(0);
        state.SkipWithError("a smaller script ran out of time");
        return;
    }
    if (pipeline.emptyPeakMB < 0) {
        const fs::path empty = folder / "empty";
        fs::create_directories(empty);
        {
            std::ofstream out(empty / "W.tvo", std::ios::binary);
            out << Head(v119) << "script W;\r\n$ITEMS {\r\n    create form [MainWindow];\r\n}\r\n"
                << "$CODE {\r\n    main {\r\n        stopexecute;\r\n    }\r\n}\r\n$SHOWFORM;\r\n!script;\r\n";
        }
        pipeline.emptyPeakMB = RunProgram({Program(), (empty / "W.tvo").string()}, empty.string()).peakMB;
    }
    const int buttons = ButtonCount(megabytes);
    const std::string path = WriteScript(folder, v119, buttons);
    const double scriptMB = static_cast<double>(fs::file_size(path)) / 1048576.0;
    const double split = ReadAndSplitSeconds(path);

    // A run of a small script takes milliseconds, as much as the machine's jitter: both
    // programs run in turns, several rounds, and the fastest run of each counts.
    const int rounds = RoundsAt(megabytes);
    TRun last, peer;
    double seconds = 0, peak = 0;
    std::vector<double> ratios;  // of the two runs of each round
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            last = RunProgram({Program(), path}, folder.string());
            if (!last.finished || last.exitCode != 0) break;
            seconds = round == 0 ? last.seconds : std::min(seconds, last.seconds);
            peak = std::max(peak, last.peakMB);
            const TRun p = RunPeer(buttons, folder.string());
            if (!p.finished || p.exitCode != 0) {
                peer = p;
                break;
            }
            peer.seconds = round == 0 ? p.seconds : std::min(peer.seconds, p.seconds);
            ratios.push_back(last.seconds / p.seconds);
            peer.peakMB = std::max(peer.peakMB, p.peakMB);
            peer.finished = true;
            peer.exitCode = 0;
        }
        state.SetIterationTime(last.finished ? seconds : last.seconds);
    }
    fs::remove_all(folder);
    if (!last.finished) {
        pipeline.timedOut = true;
        state.SkipWithError("the run did not end within TOVAK_WHOLE_RUN_TIMEOUT");
        return;
    }
    if (last.exitCode != 0) {
        static std::string error;
        error = "the program ended with exit code " + std::to_string(last.exitCode);
        state.SkipWithError(error.c_str());
        return;
    }
    pipeline.seconds[megabytes] = seconds;
    state.counters["rounds"] = rounds;
    state.counters["script_MB"] = scriptMB;
    state.counters["MB_per_s"] = scriptMB / seconds;
    if (split > 0) {
        state.counters["split_MB_per_s"] = scriptMB / split;
        state.counters["to_split"] = split / seconds;
    }
    state.counters["peak_MB"] = peak;
    state.counters["peak_over_empty_MB"] = peak - pipeline.emptyPeakMB;
    state.counters["peak_over_empty_x"] = (peak - pipeline.emptyPeakMB) / scriptMB;
    const int smaller = megabytes / (megabytes == 50 ? 5 : 10);
    if (pipeline.seconds.count(smaller)) state.counters["time_ratio"] = seconds / pipeline.seconds[smaller];
    if (!peer.finished || peer.exitCode != 0 || PeerEmptyPeakMB < 0) {
        state.SetLabel("the Qt peer failed");
        return;
    }
    state.counters["qt_ms"] = peer.seconds * 1000.0;
    state.counters["tovak_to_qt"] = seconds / peer.seconds;
    const TMedianRange paired = MedianWithRange(ratios);
    state.counters["paired_to_qt"] = paired.median;
    state.counters["paired_to_qt_lo"] = paired.low;
    state.counters["paired_to_qt_hi"] = paired.high;
    state.counters["qt_peak_MB"] = peer.peakMB;
    const double qtOver = peer.peakMB - PeerEmptyPeakMB;
    state.counters["qt_peak_over_empty_MB"] = qtOver;
    if (qtOver > 0) state.counters["tovak_over_qt_peak"] = (peak - pipeline.emptyPeakMB) / qtOver;
}

std::vector<int> SizesInMB() {
    std::vector<int> sizes;
    if (const char* list = std::getenv("TOVAK_WHOLE_RUN_MB")) {
        std::string rest = list;
        for (size_t at = 0; at < rest.size();) {
            size_t comma = rest.find(',', at);
            if (comma == std::string::npos) comma = rest.size();
            const int megabytes = std::atoi(rest.substr(at, comma - at).c_str());
            if (megabytes > 0) sizes.push_back(megabytes);
            at = comma + 1;
        }
    }
    if (sizes.empty()) sizes = {1, 5, 10, 50};
    return sizes;
}

void Sizes(benchmark::internal::Benchmark* b) {
    const std::vector<int> sizes = SizesInMB();
    for (int pipeline : {11, 119})
        for (int megabytes : sizes) b->Args({pipeline, megabytes});
}

}  // namespace

BENCHMARK(BM_WholeRun)->Apply(Sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

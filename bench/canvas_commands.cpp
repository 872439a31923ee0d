// Canvas commands: 20,000 commands of a mix of words through CanvasExecute against the same
// figures drawn by raw QPainter calls on an image of the surface's size, in one run; whole
// runs of the tovak program (offscreen) on scripts of 20 to 40,000 commands; and scripts of
// 10,000 and 100,000 commands against bare_qt_canvas, a plain Qt program making the same
// QPainter calls, interleaved, each with its peak memory.
#include "CanvasMix.h"
#include "ChildPeak.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "SysUtils.h"
#include "xcanvas.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawn gets this environment, so the started program sees the QT_QPA_PLATFORM that the
// benchmark sets.
extern char** environ;

namespace {

namespace fs = std::filesystem;

using canvasmix::Command;
using canvasmix::H;
using canvasmix::W;
constexpr int Commands = 20000;

// The same pseudo-random mix for both sides.
const std::vector<Command>& Mix() {
    static const std::vector<Command> mix = canvasmix::MakeMix(Commands);
    return mix;
}

void PaintMix(QImage& image) { canvasmix::PaintMix(image, Mix()); }

void EnsureApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The static pointer owns the application for the rest of the process, and Application refers
    // to it. An application that exists already is used instead.
    static std::unique_ptr<TApplication> app;
    if (!Application) {
        app = std::make_unique<TApplication>();
        Application = app.get();
    }
    Application->Initialize();
}

// Both sides in each iteration: the canvas on a new workspace of 640 x 480, the raw
// painter on an image of that size. Reports the time per command of each and their ratio.
void BM_CanvasCommands20kAgainstQPainter(benchmark::State& state) {
    EnsureApplication();
    const std::vector<Command>& mix = Mix();
    // The two sums are kept apart from the benchmark's own clock, which covers both sides
    // together.
    double canvasSeconds = 0, painterSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetCanvasState();
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, W, H);
        CanvasExecute(form.get(), "new workspace;");
        GetCurrentCanvas()->SetAlign(alNone);
        GetCurrentCanvas()->SetBounds(0, 0, W, H);
        GetCurrentCanvas()->Canvas();  // the bitmap exists before the clock runs, as the image does
        QImage image(W, H, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before use.
        image.fill(Qt::white);
        state.ResumeTiming();

        auto t0 = std::chrono::steady_clock::now();
        // The canvas gets text and the painter gets ready numbers, so the ratio includes the cost
        // of reading the commands.
        for (const Command& c : mix) CanvasExecute(form.get(), c.text);
        auto t1 = std::chrono::steady_clock::now();
        PaintMix(image);
        auto t2 = std::chrono::steady_clock::now();
        canvasSeconds += std::chrono::duration<double>(t1 - t0).count();
        painterSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(image.bits());

        // Taking the form down is not timed. The form is still alive during the reset, and
        // messages are processed once it is gone.
        state.PauseTiming();
        ResetCanvasState();
        form.reset();
        Application->ProcessMessages();
        state.ResumeTiming();
    }
    // Five iterations give 100,000 commands; 0.05 s in total would then be 500 ns per command.
    const double n = double(state.iterations()) * Commands;
    state.counters["canvas_ns_per_cmd"] = canvasSeconds / n * 1e9;
    state.counters["qpainter_ns_per_cmd"] = painterSeconds / n * 1e9;
    state.counters["ratio"] = painterSeconds > 0 ? canvasSeconds / painterSeconds : 0;
    state.SetItemsProcessed(int64_t(n));
}
BENCHMARK(BM_CanvasCommands20kAgainstQPainter)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- whole runs ----

const std::string& Program() {
    static const std::string program = [] {
        // TOVAK_BIN wins. Otherwise the path is found from this executable: /build/bench/x leads
        // to /build/bin/tovak. The first answer is kept for the process.
        if (const char* bin = std::getenv("TOVAK_BIN")) return std::string(bin);
        return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "tovak").string();
    }();
    return program;
}

// A script whose CODE section draws `count` commands of the list (round again when it is
// shorter) on a workspace, then closes.
std::string WriteScript(const fs::path& folder, int count, const std::vector<Command>& mix = Mix()) {
    const fs::path path = folder / ("draw" + std::to_string(count) + ".tvo");
    std::ofstream out(path, std::ios::binary);
    out << "#PROJECT kind=TVK_SCRIPT; version=\"1.1\"\r\nscript D;\r\n$VAR {\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n}\r\n$OBJECTS {\r\nForm1 {\r\nproperty width=640;\r\n"
           "property height=480;\r\n}\r\n}\r\n$CODE {\r\ndraw new workspace;\r\n";
    for (int n = 0; n < count; ++n) out << "draw " << mix[size_t(n) % mix.size()].text << "\r\n";
    out << "stopexecute;\r\n}\r\n!script;\r\n";
    return path.string();
}

struct RunTime {
    double wall = -1;  // negative when the program did not end with 0
    double cpu = 0;    // the child's user and system time
};

// Runs args[0] with the other args, its output thrown away.
RunTime RunArgs(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = SpawnQuiet(args);
    RunTime t;
    if (pid < 0) return t;
    int status = 0;
    struct rusage ru {};
    while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) t.wall = seconds;
    t.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    return t;
}

RunTime RunProgram(const std::string& script) { return RunArgs({Program(), script}); }

// Takes the list by value, so sorting leaves the caller's order alone. It needs at least one
// element; of seven the fourth is returned.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median run times of scripts of 20, 2,000, 20,000 and 40,000 commands: the 20,000-command
// run above the 20-command one (wall clock), and the processor time per command of the two
// larger steps (equal when the cost is linear in the count; processor time, because the
// wall clock of a busy machine varies more than the steps).
void BM_CanvasScriptThroughTheProgram(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The process id keeps two benchmark runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("tovak_canvas_bench." + std::to_string(::getpid()));
    fs::create_directories(folder);
    const int counts[] = {20, 2000, 20000, 40000};
    std::vector<std::string> scripts;
    for (int count : counts) scripts.push_back(WriteScript(folder, count));
    std::vector<std::vector<double>> wall(std::size(counts)), cpu(std::size(counts));
    for (auto _ : state) {
        // Each iteration runs every size once, so a slow spell of the machine falls on all of them
        // and not on one.
        for (size_t i = 0; i < scripts.size(); ++i) {
            const RunTime t = RunProgram(scripts[i]);
            if (t.wall < 0) {
                state.SkipWithError("the program did not end with exit code 0");
                fs::remove_all(folder);
                return;
            }
            wall[i].push_back(t.wall);
            cpu[i].push_back(t.cpu);
        }
    }
    fs::remove_all(folder);
    state.counters["ms_20"] = Median(wall[0]) * 1e3;
    state.counters["ms_20000"] = Median(wall[2]) * 1e3;
    state.counters["ms_20000_above_20"] = (Median(wall[2]) - Median(wall[0])) * 1e3;
    // Subtracting a smaller run removes the start-up cost they share. The divisor is the
    // difference in commands, 20,000 - 2,000 = 18,000: 0.09 s more would be 5 us per command.
    state.counters["cpu_us_per_cmd_2k_to_20k"] = (Median(cpu[2]) - Median(cpu[1])) / 18000 * 1e6;
    state.counters["cpu_us_per_cmd_20k_to_40k"] = (Median(cpu[3]) - Median(cpu[2])) / 20000 * 1e6;
}
BENCHMARK(BM_CanvasScriptThroughTheProgram)->Unit(benchmark::kMillisecond)->Iterations(7);

// ---- against the plain Qt peer ----

struct PeakRun {
    double seconds = -1;  // negative when the program did not end with 0
    double peakMB = 0;
};

// One run through child_peak, which measures the peak of the program alone.
PeakRun RunWithPeak(const std::vector<std::string>& args, const fs::path& folder) {
    const std::string peakFile = (folder / "peak").string();
    fs::remove(peakFile);
    PeakRun r;
    r.seconds = RunArgs(ThroughChildPeak(args, peakFile)).wall;
    r.peakMB = static_cast<double>(ChildPeakKb(peakFile)) / 1024.0;
    return r;
}

int Rounds() {
    const char* r = std::getenv("TOVAK_CANVAS_ROUNDS");
    return r && std::atoi(r) > 0 ? std::atoi(r) : 7;
}

// A script of N canvas commands run by tovak, and bare_qt_canvas making the QPainter calls
// of the same N commands (both lists made by MakeMix), each with an empty run (a workspace
// and no command; the peer with none) in between, in turns. Reports the minima of each above
// its empty run, their ratio, and the peaks.
void BM_CanvasScriptAgainstQtPeer(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int count = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / ("tovak_canvas_peer." + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string empty = WriteScript(folder, 0);
    const std::string script = WriteScript(folder, count, canvasmix::MakeMix(count));
    const std::vector<std::string> runs[4] = {
        {Program(), empty}, {Program(), script}, {BARE_QT_CANVAS_BIN, "0"}, {BARE_QT_CANVAS_BIN, std::to_string(count)}};
    double best[4] = {1e9, 1e9, 1e9, 1e9}, peak[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        for (int round = 0; round < Rounds(); ++round) {
            for (int i = 0; i < 4; ++i) {
                const PeakRun r = RunWithPeak(runs[i], folder);
                if (r.seconds < 0) {
                    state.SkipWithError(i < 2 ? "tovak did not end with exit code 0" : "the Qt peer did not end with exit code 0");
                    fs::remove_all(folder);
                    return;
                }
                best[i] = std::min(best[i], r.seconds);
                peak[i] = std::max(peak[i], r.peakMB);
            }
        }
        state.SetIterationTime(best[1] - best[0]);
    }
    fs::remove_all(folder);
    const double tovak = best[1] - best[0], qt = best[3] - best[2];
    state.counters["tovak_ms"] = tovak * 1e3;
    state.counters["qt_ms"] = qt * 1e3;
    if (qt > 0) state.counters["tovak_to_qt"] = tovak / qt;
    state.counters["tovak_peak_MB"] = peak[1];
    state.counters["qt_peak_MB"] = peak[3];
    state.counters["tovak_peak_over_empty_MB"] = peak[1] - peak[0];
    state.counters["qt_peak_over_empty_MB"] = peak[3] - peak[2];
}
BENCHMARK(BM_CanvasScriptAgainstQtPeer)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

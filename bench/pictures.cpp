// Decoding a 2000 x 1500 JPEG and PNG through TPicture against the libraries' own tools
// (djpeg, pngtopnm) on the same file, each tool writing to /dev/null.
//
// PictureShown: tovak (offscreen) runs a script whose 640 x 480 window shows a 4000 x 3000
// or 1000 x 750 JPEG or PNG in an image at its top-left corner and closes once it is shown
// and painted, interleaved with bare_qt_picture, a plain Qt program that reads the file
// with QImageReader and ends, without its teardown, after the first paint of its 640 x 480
// QLabel. Each side's run of the same window without the picture is subtracted; reported
// are the minima over TOVAK_PICTURE_RUNS runs (default 9), the time ratio and the ratio of
// the peak memory above the empty runs.
#include "ChildPeak.h"
#include "Jpeg.h"
#include "Pictures.h"
#include "Png.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A photo-like picture: smooth gradients with some grain.
TRasterImage Photo(int width = 2000, int height = 1500) {
    TRasterImage r;
    r.Width = width;
    r.Height = height;
    r.Pixels.resize(size_t(r.Width) * size_t(r.Height));
    uint32_t seed = 12345;
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint32_t grain = (seed >> 16) & 15;
            uint32_t red = (x * 255 / r.Width + grain) & 0xFF, green = (y * 255 / r.Height + grain) & 0xFF,
                     blue = ((x + y) / 14 + grain) & 0xFF;
            r.Row(y)[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
        }
    return r;
}

// Owns a scratch folder with the same photo in both formats, so the picture class and the tools
// read identical files.
struct Files {
    std::string dir, jpg, png;
    Files() {
        // mkdtemp writes the final name into this array, so it must be writable.
        char tmpl[] = "/tmp/tovak_bench_XXXXXX";
        dir = mkdtemp(tmpl);
        TRasterImage photo = Photo();
        jpg = dir + "/photo.jpg";
        png = dir + "/photo.png";
        WritePictureFile(jpg, EncodeJpeg(photo, 90, false, false));
        WritePictureFile(png, EncodePng(photo));
    }
    // rmdir removes an empty folder, so the files go first.
    ~Files() {
        ::unlink(jpg.c_str());
        ::unlink(png.c_str());
        ::rmdir(dir.c_str());
    }
};

// The files are made when first asked for, shared by all four benchmarks and deleted at process
// exit.
const Files& TheFiles() {
    static Files files;
    return files;
}

void DecodeThroughPicture(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        TPicture picture;
        picture.LoadFromFile(path);
        benchmark::DoNotOptimize(picture.Width());
    }
}

// Runs the tool with its standard output sent to /dev/null, with `env` added to the
// environment; false when it cannot run or fails.
bool RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The time of a tool includes starting its process, which the picture class does not pay.
void DecodeThroughTool(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state)
        if (!RunTool(args)) {
            state.SkipWithError(("cannot run " + args[0]).c_str());
            break;
        }
}

void BM_JpegPicture(benchmark::State& state) { DecodeThroughPicture(state, TheFiles().jpg); }
void BM_JpegDjpeg(benchmark::State& state) {
    DecodeThroughTool(state, {"djpeg", "-outfile", "/dev/null", TheFiles().jpg});
}
void BM_PngPicture(benchmark::State& state) { DecodeThroughPicture(state, TheFiles().png); }
void BM_PngPngtopnm(benchmark::State& state) { DecodeThroughTool(state, {"pngtopnm", TheFiles().png}); }

// ---- the picture shown, against the Qt peer ----

namespace fs = std::filesystem;

// Seconds and peak memory in MB of one run through child_peak; seconds < 0 when it failed.
struct TShownRun {
    double seconds = -1;
    double peakMB = 0;
};

TShownRun RunShown(const std::vector<std::string>& args, const std::string& folder) {
    const std::string peakFile = folder + "/peak";
    fs::remove(peakFile);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = RunTool(ThroughChildPeak(args, peakFile), {"QT_QPA_PLATFORM=offscreen", "TEMP=" + folder});
    TShownRun run;
    if (!ok) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = static_cast<double>(ChildPeakKb(peakFile)) / 1024.0;
    return run;
}

constexpr int ShownWidth = 640, ShownHeight = 480;

// A script whose window shows the picture (none when picture is empty) at its own size,
// and closes once it is shown.
std::string ShownScript(const std::string& picture) {
    std::string s = "#PROJECT kind=TVK_SCRIPT; version=\"1.1\"\r\nscript P;\r\n"
                    "$VAR {\r\n    sysvar __WIDGETSYSDISABLE__=true;\r\n}\r\n"
                    "$ITEMS {\r\n    create form [MainWindow];\r\n";
    if (!picture.empty()) s += "    create image [I];\r\n";
    s += "}\r\n$OBJECTS {\r\n    MainWindow {\r\n        property title=Picture;\r\n        property width=" +
         std::to_string(ShownWidth) + ";\r\n        property height=" + std::to_string(ShownHeight) + ";\r\n    }\r\n";
    if (!picture.empty())
        s += "    I {\r\n        property left=0;\r\n        property top=0;\r\n        property autosize=true;\r\n"
             "        property image=" + picture + ";\r\n    }\r\n";
    s += "}\r\n$CODE {\r\n    main {\r\n        stopexecute;\r\n    }\r\n}\r\n$SHOWFORM;\r\n!script;\r\n";
    return s;
}

int ShownRuns() {
    const char* runs = std::getenv("TOVAK_PICTURE_RUNS");
    return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 9;
}

// Minima over the runs of each of the four programs.
struct TShownMinima {
    TShownRun tovak, tovakEmpty, qt, qtEmpty;
};

void KeepLess(TShownRun& best, const TShownRun& run, bool& failed) {
    if (run.seconds < 0) failed = true;
    if (best.seconds < 0 || run.seconds < best.seconds) best.seconds = run.seconds;
    if (best.peakMB == 0 || run.peakMB < best.peakMB) best.peakMB = run.peakMB;
}

void BM_PictureShown(benchmark::State& state) {
    const bool png = state.range(0) == 1;
    const int width = static_cast<int>(state.range(1)), height = width * 3 / 4;
    const fs::path folder = fs::temp_directory_path() / ("tovak-picture-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(width) + (png ? "png" : "jpg"));
    fs::create_directories(folder);
    const std::string file = png ? "photo.png" : "photo.jpg";
    {
        const TRasterImage photo = Photo(width, height);
        WritePictureFile((folder / file).string(), png ? EncodePng(photo) : EncodeJpeg(photo, 90, false, false));
    }
    const std::string script = (folder / "P.tvo").string(), empty = (folder / "E.tvo").string();
    std::ofstream(script, std::ios::binary) << ShownScript(file);
    std::ofstream(empty, std::ios::binary) << ShownScript("");
    const std::string dir = folder.string(), picture = (folder / file).string();
    const std::string w = std::to_string(ShownWidth), h = std::to_string(ShownHeight);
    TShownMinima m;
    bool failed = false;
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < ShownRuns() && !failed; ++i) {
            KeepLess(m.tovakEmpty, RunShown({TOVAK_BIN, empty}, dir), failed);
            KeepLess(m.qtEmpty, RunShown({BARE_QT_PICTURE_BIN, w, h}, dir), failed);
            const TShownRun t = RunShown({TOVAK_BIN, script}, dir);
            KeepLess(m.tovak, t, failed);
            KeepLess(m.qt, RunShown({BARE_QT_PICTURE_BIN, w, h, picture}, dir), failed);
            total += t.seconds;
        }
        state.SetIterationTime(total / ShownRuns());
    }
    fs::remove_all(folder);
    if (failed) {
        state.SkipWithError("a run failed");
        return;
    }
    const double tovakMs = (m.tovak.seconds - m.tovakEmpty.seconds) * 1000,
                 qtMs = (m.qt.seconds - m.qtEmpty.seconds) * 1000;
    const double tovakMB = m.tovak.peakMB - m.tovakEmpty.peakMB, qtMB = m.qt.peakMB - m.qtEmpty.peakMB;
    state.counters["tovak_ms"] = tovakMs;
    state.counters["qt_ms"] = qtMs;
    state.counters["tovak_peak_MB"] = tovakMB;
    state.counters["qt_peak_MB"] = qtMB;
    if (qtMs > 0) state.counters["time_ratio"] = tovakMs / qtMs;
    if (qtMB > 0) state.counters["peak_ratio"] = tovakMB / qtMB;
}

void ShownSizes(benchmark::internal::Benchmark* b) {
    for (int format : {0, 1})
        for (int width : {4000, 1000}) b->Args({format, width});
}

}  // namespace

BENCHMARK(BM_PictureShown)->Apply(ShownSizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngPngtopnm)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding a 2000 x 1500 JPEG and PNG through TPicture against the libraries' own tools
// (djpeg, pngtopnm) on the same file, each tool writing to /dev/null.
#include "Jpeg.h"
#include "Pictures.h"
#include "Png.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A photo-like picture: smooth gradients with some grain.
TRasterImage Photo() {
    TRasterImage r;
    r.Width = 2000;
    r.Height = 1500;
    r.Pixels.resize(size_t(r.Width) * size_t(r.Height));
    uint32_t seed = 12345;
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) {
            // An unsigned generator with a fixed seed: the overflow wraps by definition, and the
            // picture is the same in every run. The grain comes from bits 16 to 19, which gives 0
            // to 15.
            seed = seed * 1103515245u + 12345u;
            uint32_t grain = (seed >> 16) & 15;
            // x = 1999 gives a red of 254, and a grain of 15 makes 269, which the mask wraps to 13
            // so that it cannot spill into the next channel.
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

// Runs the tool with its standard output sent to /dev/null; false when it cannot run.
bool RunTool(const std::vector<std::string>& args) {
    // The pointers refer to the strings in args, and the list must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

}  // namespace

// Real time is used because the tools work in a child process, whose processor time is not counted
// as this one's.
BENCHMARK(BM_JpegPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngPngtopnm)->Unit(benchmark::kMillisecond)->UseRealTime();

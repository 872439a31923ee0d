// Version 1.1.9 pipeline on generated scripts of about 1 MB and 10 MB, without the runtime.
#include "MainCore12.h"
#include "PipelineParts.h"
#include "linker12.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A script with `objects` widgets (items and objects with their member lines), comments,
// a code section with blocks and a few include blocks; returns its path.
std::string WriteScript(const std::filesystem::path& folder, int objects) {
    std::filesystem::create_directories(folder);
    {
        // The block closes the include file before the main script is written.
        std::ofstream lib(folder / "p119bench_lib.tvo", std::ios::binary);
        lib << "#PROJECT kind=TVK_SCRIPT; version=\"1.1.9\"\r\nscript p119bench;\r\n";
        for (int i = 0; i < 20; ++i)
            lib << "    Extra" << i << " {\r\n        property title=\"Extra\";\r\n        property left=" << i
                << ";\r\n    }\r\n";
        lib << "!script;\r\n";
    }
    std::ofstream out(folder / "p119bench.tvo", std::ios::binary);
    out << "#PROJECT kind=TVK_SCRIPT; version=\"1.1.9\"\r\nscript p119bench;\r\n";
    WriteOpening(out, objects);
    // Every second Extra object gets an item, 10 of the 20; the others are defined but not
    // created.
    for (int i = 0; i < 20; i += 2) out << "    create label [Extra" << i << "];\r\n";
    out << "}\r\n$OBJECTS {\r\n    MainWindow {\r\n        property title=$caption;\r\n    }\r\n";
    for (int i = 0; i < objects; ++i) {
        // With 2000 objects the step is 666, so the file is included at i = 0, 666, 1332 and 1998.
        // objects must be at least 3, or the step is zero.
        if (i % (objects / 3) == 0) out << "    $INCLUDE {\r\n        (Lib in \"p119bench_lib.tvo\");\r\n    }\r\n";
        WriteButtonObject(out, i);
    }
    out << "}\r\n$CODE {\r\n";
    // One block for twenty objects, with five draws: 2000 objects give 100 blocks and 500 draw
    // lines.
    for (int b = 0; b < objects / 20; ++b) {
        out << "    block" << b << " {\r\n";
        for (int s = 0; s < 5; ++s) out << "        draw new ellipse (" << s << "," << b << ",50,50);\r\n";
        out << "    }\r\n";
    }
    out << "}\r\n$SHOWFORM;\r\n!script;\r\n";
    return (folder / "p119bench.tvo").string();
}

void BM_Pipeline119(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const auto folder = std::filesystem::temp_directory_path() / ("tovak-bench119-" + std::to_string(objects));
    const std::string path = WriteScript(folder, objects);
    // Size of the main script; the include file is not in it.
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        // The state is reset before each compilation, so an iteration does not start from what the
        // last one loaded. The reset is part of the measured time.
        ResetLoaderState();
        CompileProject(path);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["script_bytes"] = static_cast<double>(bytes);
    // The last iteration's state is dropped too, before its files are deleted.
    ResetLoaderState();
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_Pipeline119)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Version 1.1 pipeline on generated scripts of about 1 MB and 10 MB: script file,
// reductions, include blocks, containers, objects and the native-code file, without
// the runtime.
#include "ScriptCompiler.h"
#include "PipelineParts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

const int IncludeBlocks = 4;

// `objects` widgets: one item and one object of member lines each, a tenth more
// objects that no item creates, comments, a code section and four include blocks
// whose files define more objects. Returns the path of the main script.
std::string WriteScript(const std::filesystem::path& folder, int objects) {
    std::filesystem::create_directories(folder);
    for (int f = 0; f < IncludeBlocks; ++f) {
        std::ofstream lib(folder / ("l11bench_lib" + std::to_string(f) + ".tvo"), std::ios::binary);
        lib << "#PROJECT kind=TVK_SCRIPT; version=\"1.1\"\r\nscript Lib;\r\n";
        for (int i = 0; i < 25; ++i)
            lib << "    Extra" << f << "_" << i << " {\r\n        property title=\"Extra\";\r\n        property left="
                << i << ";\r\n    }\r\n";
        lib << "!script;\r\n";
    }
    std::ofstream out(folder / "l11bench.tvo", std::ios::binary);
    out << "#PROJECT kind=TVK_SCRIPT; version=\"1.1\"\r\nscript Bench;\r\n";
    WriteOpening(out, objects);
    for (int f = 0; f < IncludeBlocks; ++f)
        for (int i = 0; i < 25; i += 2) out << "    create label [Extra" << f << "_" << i << "];\r\n";
    out << "}\r\n$OBJECTS {\r\n    MainWindow {\r\n        property title=$caption;\r\n    }\r\n";
    for (int i = 0; i < objects; ++i) {
        if (i % (objects / IncludeBlocks) == 0)
            out << "    $INCLUDE {\r\n        (Lib in \"l11bench_lib" << i / (objects / IncludeBlocks)
                << ".tvo\");\r\n    }\r\n";
        WriteButtonObject(out, i);
    }
    out << "}\r\n$CODE {\r\n    main {\r\n";
    for (int s = 0; s < objects / 4; ++s) out << "        draw new ellipse (" << s % 100 << ",10,50,50);\r\n";
    out << "    }\r\n}\r\n$SHOWFORM;\r\n!script;\r\n";
    return (folder / "l11bench.tvo").string();
}

void BM_Pipeline11(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const auto folder = std::filesystem::temp_directory_path() / ("tovak-bench11-" + std::to_string(objects));
    const std::string path = WriteScript(folder, objects);
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    int64_t lines = 0;
    {
        std::ifstream in(path, std::ios::binary);
        for (std::string l; std::getline(in, l);) ++lines;
    }
    // the native-code file goes into the scratch folder
    const char* oldTemp = std::getenv("TEMP");
    std::optional<std::string> saved = oldTemp ? std::optional<std::string>(oldTemp) : std::nullopt;
    setenv("TEMP", folder.c_str(), 1);
    for (auto _ : state) LoadAndLink(path);
    if (saved)
        setenv("TEMP", saved->c_str(), 1);
    else
        unsetenv("TEMP");
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["script_bytes"] = static_cast<double>(bytes);
    state.counters["script_lines"] = static_cast<double>(lines);
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_Pipeline11)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Every top-level sample script runs clean: its window appears with its title and shows
// what its name says, closing it ends the program with exit code 0, and standard error
// holds nothing but the linker's information lines.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Pixel {
    int x, y;
    uint32_t rgb;
};

struct Sample {
    const char* file;
    const char* title;
    bool boxFirst;  // a message box comes up while the window is built
    std::vector<Pixel> pixels;
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.file; }

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"hello.tvo", "Hello", false, {}},
        {"rt_hello.tvo", "Hello", false, {}},
        {"rt_escape.tvo", "Press Escape", false, {{100, 100, 0x0000FF}}},
        {"l11_includes.tvo", "Included widgets", false, {{250, 60, 0xFFFFFF}}},
        {"l11_unused_objects.tvo", "Only two of four objects", false, {}},
        {"l11_v111_noobjects.tvo", "Form3", false, {{70, 50, 0xFFFFFF}}},
        {"p119_demo.tvo", "Project demo", false, {{240, 60, 0xFFFFFF}}},
        {"widgets.tvo", "Every widget kind", false, {{40, 110, 0x0080FF}, {106, 106, 0xFF0000}}},
        {"animation.tvo", "A playing clip", true, {}},
        {"pictures.tvo", "Pictures in every format", false, {{34, 34, 0xFFDC00}, {146, 34, 0xFF0000}}},
        {"canvas_english.tvo", "The canvas in English", false, {{50, 60, 0xFFC000}}},
        {"canvas_czech.tvo", "Platno cesky - the canvas in Czech", false, {{60, 60, 0xFFC000}, {340, 190, 0x80FF80}}},
        {"click_actions.tvo", "Click actions", false, {}},
    };
    return samples;
}

fs::path SourceDir() {
    if (const char* dir = std::getenv("TOVAK_SOURCE_DIR")) return dir;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

class SampleScript : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleScript, RunsClean) {
    const Sample& s = GetParam();
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
    const char* bin = std::getenv("TOVAK_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    fs::create_directories(dir.path() + "/temp");
    EnvChanges env = Xvfb::Shared().QtEnv();
    env.emplace_back("TEMP", dir.path() + "/temp");
    // by its bare name, as a user starts a sample: the copy beside the program runs
    Process tovak({bin, s.file}, env, dir.path());
    ASSERT_TRUE(tovak.Started());
    const std::string display = Xvfb::Shared().Display();
    if (s.boxFirst) {
        auto box = WaitForBox(display, tovak.Pid(), {}, 20000);
        ASSERT_TRUE(box) << tovak.Wait(1000).err;
        ASSERT_TRUE(AnswerBox(display, *box));
    }
    auto window = WaitForWindow(
        display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() && w.title == s.title; }, 20000);
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    ASSERT_TRUE(LoopServes(display, window->id, 20000));
    for (const Pixel& p : s.pixels) {
        uint32_t seen = 0;
        EXPECT_TRUE(WaitForWindowPixel(display, window->id, p.x, p.y, p.rgb, seen))
            << p.x << "," << p.y << " is #" << std::hex << seen << ", not #" << p.rgb;
    }
    ASSERT_TRUE(CloseWindow(display, window->id));
    const ProcessResult r = tovak.Wait(20000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ErrorsBesidesLinkerInformation(r.err), "");
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleScript, ::testing::ValuesIn(Samples()), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.file; *c && *c != '.'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

// A new top-level sample gets its case above; include parts live in samples/parts.
TEST(Samples, EveryTopLevelSampleHasItsCase) {
    std::set<std::string> known;
    for (const Sample& s : Samples()) known.insert(s.file);
    for (const auto& entry : fs::directory_iterator(SourceDir() / "samples")) {
        if (entry.path().extension() != ".tvo") continue;
        EXPECT_TRUE(known.count(entry.path().filename().string())) << entry.path();
    }
}

}  // namespace

// Every example of the script authors' manual (docs/scripts.md), run by the real program:
// the window title, pixels, clicks, boxes, the exit code and standard error that the
// manual's check line under each example names.
//
// A check line is <!-- expect: key=value ... --> under a ```tvo block; in their order:
//   title="..."      the run shows a window of that title (on the X server), closed at the end
//   pixel=x,y,#rrggbb  a pixel of its client area (negative x or y: from the right or bottom)
//   click=x,y, move=x,y, key=Escape   the user's pointer and keyboard
//   after=box        a message box comes up and is answered; after=end: the program ends by itself
//   before=box       a box comes up before the window
//   exit=N           the exit code (0 unless named)
//   stderr="..."     standard error holds the text; without it, nothing but linker information
//   file=name        the run writes that file
//   temp=missing     TEMP names a folder that does not exist
// Without a title the run ends by itself, offscreen. A ```tvo file=path block is an include
// file written beside the next example; ```tvo name=X.tvo names the example's own file.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Check {
    std::string key;
    std::string value;
};

struct Example {
    int line = 0;             // of the opening fence in the manual
    std::string name;         // the script's file name
    std::string text;         // the script
    std::vector<std::pair<std::string, std::string>> files;  // include files written beside it
    std::vector<Check> checks;
    std::string problem;      // what is wrong with the example's marking, if anything
};

fs::path SourceDir() {
    if (const char* dir = std::getenv("TOVAK_SOURCE_DIR")) return dir;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// The fence's attributes: "tvo name=Main.tvo" gives {"name", "Main.tvo"}.
std::optional<std::string> Attribute(const std::string& fence, const std::string& key) {
    std::istringstream in(fence);
    std::string word;
    while (in >> word)
        if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return std::nullopt;
}

// key=value pairs; a value in double quotes may hold blanks and \" for a quote.
std::vector<Check> ParseChecks(const std::string& text, std::string& problem) {
    std::vector<Check> checks;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        size_t eq = text.find('=', i);
        if (eq == std::string::npos) {
            problem = "no '=' in " + text.substr(i);
            break;
        }
        Check c{text.substr(i, eq - i), ""};
        i = eq + 1;
        if (i < text.size() && text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                c.value += text[i];
            }
            ++i;
        } else {
            while (i < text.size() && text[i] != ' ') c.value += text[i++];
        }
        static const std::set<std::string> keys = {"title", "pixel", "click", "move", "key", "after",
                                                   "before", "exit", "stderr", "file", "temp"};
        if (!keys.count(c.key)) problem = "unknown check " + c.key;
        checks.push_back(c);
    }
    return checks;
}

// Every ```tvo block: an example, or with file= an include file for the next example.
std::vector<Example> LoadExamples() {
    std::ifstream in(SourceDir() / "docs" / "scripts.md");
    std::vector<Example> examples;
    std::vector<std::pair<std::string, std::string>> files;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```tvo", 0) != 0) continue;
        Example e;
        e.line = number;
        e.name = Attribute(line, "name").value_or("example.tvo");
        const std::optional<std::string> file = Attribute(line, "file");
        while (std::getline(in, line) && line != "```") {
            ++number;
            e.text += line + "\n";
        }
        ++number;
        if (file) {
            files.emplace_back(*file, e.text);
            continue;
        }
        e.files = std::move(files);
        files.clear();
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty()) break;
        }
        const std::string open = "<!-- expect: ", close = " -->";
        if (line.rfind(open, 0) != 0 || line.size() < open.size() + close.size() ||
            line.compare(line.size() - close.size(), close.size(), close) != 0) {
            e.problem = "no check line under the example";
        } else {
            e.checks = ParseChecks(line.substr(open.size(), line.size() - open.size() - close.size()), e.problem);
        }
        examples.push_back(std::move(e));
    }
    return examples;
}

std::optional<std::string> First(const Example& e, const std::string& key) {
    for (const Check& c : e.checks)
        if (c.key == key) return c.value;
    return std::nullopt;
}

bool ParsePoint(const std::string& v, int& x, int& y) { return std::sscanf(v.c_str(), "%d,%d", &x, &y) == 2; }

// A negative coordinate counts from the right or bottom edge of the client area.
void FromEdges(const XWindowInfo& window, int& x, int& y) {
    if (x < 0) x += window.width;
    if (y < 0) y += window.height;
}

// The example's folder: the script, its include files and the sample pictures.
std::string Prepare(const Example& e, const TempDir& dir) {
    for (const auto& [name, text] : e.files) dir.write(name, text);
    fs::create_directories(fs::path(dir.path()) / "temp");
    std::error_code ec;
    fs::copy(SourceDir() / "samples" / "pictures", fs::path(dir.path()) / "pictures", fs::copy_options::recursive, ec);
    return dir.write(e.name, e.text);
}

EnvChanges TempEnv(const Example& e, const TempDir& dir, EnvChanges env) {
    env.emplace_back("TEMP", dir.path() + (First(e, "temp") == "missing" ? "/missing" : "/temp"));
    return env;
}

void ExpectOutcome(const Example& e, const ProcessResult& r) {
    EXPECT_FALSE(r.timedOut);
    const int exitCode = std::atoi(First(e, "exit").value_or("0").c_str());
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    bool stderrNamed = false;
    for (const Check& c : e.checks) {
        if (c.key != "stderr") continue;
        stderrNamed = true;
        EXPECT_NE(r.err.find(c.value), std::string::npos) << "standard error lacks: " << c.value << "\n" << r.err;
    }
    if (!stderrNamed) {
        EXPECT_EQ(ErrorsBesidesLinkerInformation(r.err), "");
    }
}

// The files that the example writes.
void ExpectFiles(const Example& e, const TempDir& dir) {
    for (const Check& c : e.checks)
        if (c.key == "file") {
            EXPECT_TRUE(fs::is_regular_file(fs::path(dir.path()) / c.value)) << c.value << " is not written";
        }
}

// Runs in a window: its title, pixels, then the clicks, keys and boxes in their order.
void RunInWindow(const Example& e, const TempDir& dir) {
    const std::string display = Xvfb::Shared().Display();
    const std::string title = *First(e, "title");
    Process tovak({std::getenv("TOVAK_BIN"), e.name}, TempEnv(e, dir, Xvfb::Shared().QtEnv()), dir.path());
    ASSERT_TRUE(tovak.Started());
    if (First(e, "before") == "box") {
        auto box = WaitForBox(display, tovak.Pid(), {}, 20000);
        ASSERT_TRUE(box) << "no message box before the window\n" << tovak.Wait(1000).err;
        ASSERT_TRUE(AnswerBox(display, *box));
    }
    auto window = WaitForWindow(
        display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() && w.title == title; }, 20000);
    ASSERT_TRUE(window) << "no window titled \"" << title << "\"\n" << tovak.Wait(1000).err;
    ASSERT_TRUE(LoopServes(display, window->id, 20000));
    bool ended = false;
    for (size_t i = 0; i < e.checks.size(); ++i) {
        const Check& c = e.checks[i];
        const bool endsNext = i + 1 < e.checks.size() && e.checks[i + 1].key == "after" && e.checks[i + 1].value == "end";
        int x = 0, y = 0;
        if (c.key == "pixel") {
            unsigned rgb = 0;
            ASSERT_EQ(std::sscanf(c.value.c_str(), "%d,%d,#%x", &x, &y, &rgb), 3) << c.value;
            FromEdges(*window, x, y);
            uint32_t seen = 0;
            EXPECT_TRUE(WaitForWindowPixel(display, window->id, x, y, rgb, seen))
                << "pixel " << x << "," << y << " is #" << std::hex << seen << ", not #" << rgb;
        } else if (c.key == "click") {
            ASSERT_TRUE(ParsePoint(c.value, x, y)) << c.value;
            FromEdges(*window, x, y);
            ASSERT_TRUE(ClickInWindow(display, *window, x, y));
        } else if (c.key == "move") {
            ASSERT_TRUE(ParsePoint(c.value, x, y)) << c.value;
            FromEdges(*window, x, y);
            ASSERT_TRUE(MovePointer(display, window->x + x, window->y + y));
        } else if (c.key == "key") {
            ASSERT_TRUE(SendKey(display, window->id, c.value));
        } else if (c.key == "after" && c.value == "box") {
            auto box = WaitForBox(display, tovak.Pid(), {window->id}, 20000);
            ASSERT_TRUE(box) << "no message box";
            ASSERT_TRUE(AnswerBox(display, *box));
            if (!endsNext) {
                EXPECT_TRUE(LoopServes(display, window->id, 20000));
            }
        } else if (c.key == "after" && c.value == "end") {
            ended = true;
        }
    }
    if (!ended) {
        ASSERT_TRUE(CloseWindow(display, window->id));
    }
    ExpectOutcome(e, tovak.Wait(20000));
}

void RunExample(const Example& e) {
    ASSERT_EQ(e.problem, "");
    const char* bin = std::getenv("TOVAK_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    Prepare(e, dir);
    if (First(e, "title")) {
        RunInWindow(e, dir);
        ExpectFiles(e, dir);
    } else {
        // ends by itself: offscreen, where boxes write their text to standard error
        EnvChanges env = TempEnv(e, dir, {{"QT_QPA_PLATFORM", std::string("offscreen")}});
        ExpectOutcome(e, RunProcess({bin, e.name}, env, 20000, dir.path()));
        ExpectFiles(e, dir);
    }
}

// The examples are read when the test runs, so an edit of the manual is checked at once.
TEST(Manual, EveryExampleDoesWhatTheManualSays) {
    int skipped = 0;
    for (const Example& e : LoadExamples()) {
        if (First(e, "title") && !Xvfb::Shared().Running()) {
            ++skipped;  // a window needs the X server
            continue;
        }
        SCOPED_TRACE("docs/scripts.md:" + std::to_string(e.line));
        RunExample(e);
    }
    if (skipped) GTEST_SKIP() << skipped << " examples with a window: no X server: " << Xvfb::Shared().Error();
}

TEST(Manual, HasItsExamples) {
    const std::vector<Example> examples = LoadExamples();
    EXPECT_GE(examples.size(), 20u);
    int windows = 0;
    for (const Example& e : examples) windows += First(e, "title") ? 1 : 0;
    EXPECT_GE(windows, 15);
}

}  // namespace

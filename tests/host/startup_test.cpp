// Start-up through the real program (offscreen): both command-line forms, the extension
// rule, the samples rule, the end for a missing script, a head that selects no pipeline,
// an error during start-up.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Runs on: a valid head and no form item, so the host window waits for the user.
const char* const Waits = "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n$VAR {\r\nvar a=1;\r\n}\r\n";
// Ends at once: a head whose version selects no pipeline.
const char* const Ends = "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"7.7\"\r\n";
// Fails during start-up: a window width that is not a number.
const char* const Fails =
    "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n$ITEMS {\r\ncreate form [Form1];\r\n}\r\n"
    "$OBJECTS {\r\nForm1 {\r\nproperty width=abc;\r\n}\r\n}\r\n$SHOWFORM;\r\n!script;\r\n";

// A copy of the program with its own samples folder, and a working folder.
class Sandbox {
public:
    Sandbox() {
        const char* bin = std::getenv("TOVAK_BIN");
        if (!bin) return;
        fs::create_directories(root_.path() + "/bin/samples");
        fs::create_directories(root_.path() + "/work");
        fs::create_directories(root_.path() + "/temp");
        program_ = root_.path() + "/bin/tovak";
        fs::copy_file(bin, program_);
    }
    bool Ready() const { return !program_.empty(); }
    void Sample(const std::string& name, const std::string& text) { root_.write("bin/samples/" + name, text); }
    void Local(const std::string& name, const std::string& text) { root_.write("work/" + name, text); }
    std::string Work() const { return root_.path() + "/work"; }
    // A temporary folder of its own: runs in parallel do not share the native-code file.
    EnvChanges Env(EnvChanges more = {}) const {
        more.emplace_back("TEMP", root_.path() + "/temp");
        return more;
    }
    std::vector<std::string> Args(const std::vector<std::string>& args) const {
        std::vector<std::string> all{program_};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

private:
    TempDir root_;
    std::string program_;
};

// EndsAtOnce: exit code 0 and the places looked at on standard error; Refused: exit code 1
// and the reason on standard error.
enum class Outcome { EndsAtOnce, Refused, KeepsRunning };

// The program waits for the user: its window appears on the X server and its loop serves
// it; closing the window then ends the program normally.
void ExpectWaitsForTheUser(Process& p) {
    const std::string display = Xvfb::Shared().Display();
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == p.Pid(); }, 20000);
    ASSERT_TRUE(window) << p.Wait(0).err;
    EXPECT_TRUE(LoopServes(display, window->id, 20000));
    EXPECT_TRUE(p.Running());
    ASSERT_TRUE(CloseWindow(display, window->id));
    const ProcessResult r = p.Wait(20000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

#define SKIP_WITHOUT_X_SERVER() \
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error()

struct StartCase {
    const char* name;
    std::vector<std::pair<std::string, const char*>> local;    // files in the working folder
    std::vector<std::pair<std::string, const char*>> samples;  // files in samples/
    std::vector<std::string> args;
    Outcome outcome;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class Startup : public ::testing::TestWithParam<StartCase> {};

TEST_P(Startup, FindsTheScriptByTheRules) {
    const StartCase& c = GetParam();
    Sandbox box;
    ASSERT_TRUE(box.Ready()) << "TOVAK_BIN is not set";
    for (const auto& [name, text] : c.local) box.Local(name, text);
    for (const auto& [name, text] : c.samples) box.Sample(name, text);
    if (c.outcome == Outcome::KeepsRunning) {
        SKIP_WITHOUT_X_SERVER();
        Process p(box.Args(c.args), box.Env(Xvfb::Shared().QtEnv()), box.Work());
        ASSERT_TRUE(p.Started());
        ExpectWaitsForTheUser(p);
    } else {
        Process p(box.Args(c.args), box.Env(), box.Work());
        ASSERT_TRUE(p.Started());
        ProcessResult r = p.Wait(20000);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.out, "");
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("\" refused: "), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err.rfind("Tovak Script Window: script not found: looked for \"", 0), 0u) << r.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Startup,
    ::testing::Values(
        StartCase{"NoArgument", {}, {}, {}, Outcome::EndsAtOnce},
        StartCase{"NoArgumentRunsDotTvo", {{".tvo", Waits}}, {}, {}, Outcome::KeepsRunning},
        StartCase{"RunAlone", {}, {}, {"-run"}, Outcome::EndsAtOnce},
        StartCase{"RunForm", {{"s.tvo", Waits}}, {}, {"-run", "s.tvo"}, Outcome::KeepsRunning},
        StartCase{"RunIsCaseSensitive", {{"s.tvo", Waits}}, {}, {"-RUN", "s.tvo"}, Outcome::EndsAtOnce},
        StartCase{"RunPathUpToTheBlank", {{"my.tvo", Waits}, {"my script.tvo", Ends}}, {}, {"-run", "my", "script.tvo"},
                  Outcome::KeepsRunning},
        StartCase{"FurtherArgumentsIgnored", {{"s.tvo", Waits}}, {}, {"s.tvo", "other.tvo"}, Outcome::KeepsRunning},
        StartCase{"MissingScript", {}, {}, {"missing"}, Outcome::EndsAtOnce},
        StartCase{"ExtensionAppended", {{"s.tvo", Waits}}, {}, {"s"}, Outcome::KeepsRunning},
        StartCase{"OtherExtensionKept", {{"notes.txt", Ends}, {"notes.txt.tvo", Waits}}, {}, {"notes.txt"},
                  Outcome::KeepsRunning},
        StartCase{"ExtensionIsCaseSensitive", {{"h.TVO", Ends}, {"h.TVO.tvo", Waits}}, {}, {"h.TVO"},
                  Outcome::KeepsRunning},
        StartCase{"SamplesCopyWins", {{"x.tvo", Waits}}, {{"x.tvo", Ends}}, {"x.tvo"}, Outcome::Refused},
        StartCase{"OnlyInSamples", {}, {{"y.tvo", Waits}}, {"y"}, Outcome::KeepsRunning},
        StartCase{"HeadSelectsNoPipeline", {{"bad.tvo", Ends}}, {}, {"bad.tvo"}, Outcome::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupPaths, AbsolutePathRunsFromWhereItPoints) {
    Sandbox box;
    ASSERT_TRUE(box.Ready());
    box.Local("abs.tvo", Waits);
    box.Sample("abs.tvo", Ends);  // samples + an absolute path names nothing
    box.Sample(box.Work().substr(1) + "/abs.tvo", Ends);  // not even a copy of the whole tree
    SKIP_WITHOUT_X_SERVER();
    Process p(box.Args({box.Work() + "/abs.tvo"}), box.Env(Xvfb::Shared().QtEnv()), "/");
    ExpectWaitsForTheUser(p);
}

TEST(StartupPaths, FolderNamedLikeAScriptIsNoScript) {
    Sandbox box;
    ASSERT_TRUE(box.Ready());
    fs::create_directories(box.Work() + "/dir.tvo");
    ProcessResult r = RunProcess(box.Args({"dir.tvo"}), box.Env(), 10000, box.Work());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Tovak Script Window: script not found: looked for \"" + box.Work() + "/dir.tvo\" and \"" +
                         fs::path(box.Args({})[0]).parent_path().string() + "/samples/dir.tvo\"\n");
}

TEST(StartupPaths, AMissingAbsolutePathNamesOnlyItself) {
    Sandbox box;
    ASSERT_TRUE(box.Ready());
    ProcessResult r = RunProcess(box.Args({box.Work() + "/none"}), box.Env(), 10000, box.Work());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Tovak Script Window: script not found: looked for \"" + box.Work() + "/none.tvo\"\n");
}

// The lines of both message channels reach standard error in the order they were sent.
TEST(StartupMessages, ChannelLinesGoToStandardErrorInOrder) {
    struct Case {
        const char* what;
        std::string script;
        int exitCode;
        std::vector<std::string> lines;  // expected in this order
    };
    const std::string head = "#PROJECT kind=TVK_SCRIPT; version=\"1.1\"\r\n";
    const Case cases[] = {
        {"a VAR line of no kind after the link",
         head + "$VAR {\r\nnumber n=1;\r\n}\r\n$ITEMS {\r\ncreate form [Form1];\r\n}\r\n$CODE {\r\nstopexecute;\r\n}\r\n",
         0,
         {"linker: [Linker Information] Prepair for linking code\n", "linker: [Linker Information] LINKING DONE\n",
          "script: [Tovalis Error] Variable type no found, will be ignore\n"}},
        {"an include block that is never closed",
         head + "$INCLUDE {\r\n(Lib in \"lib.tvo\");\r\n", 1,
         {"linker: [Linker Information]     Including external files\n",
          "linker: [Linker Error] Include block without closing line \"}\" in "}},
    };
    for (const Case& c : cases) {
        Sandbox box;
        ASSERT_TRUE(box.Ready());
        box.Local("m.tvo", c.script);
        ProcessResult r = RunProcess(box.Args({"m.tvo"}), box.Env(), 10000, box.Work());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = r.err.find(line, at);
            ASSERT_NE(found, std::string::npos) << c.what << ": " << line << "\n" << r.err;
            at = found + line.size();
        }
    }
}

// A head that selects nothing: the reason on standard error, exit code 1, no window.
TEST(StartupErrors, RefusedHeadSaysWhy) {
    struct Case {
        const char* head;
        const char* channel;  // the script channel's line, "" for none
        const char* reason;
    };
    const Case cases[] = {
        {"no head here", "script: [Tovalis Warning] Head is not defined!", "it has no \"#PROJECT\" head line"},
        {"#PROJECT kind=XXX_SCRIPT; version=\"1.1\"", "script: [Tovalis Error] Compile cannot continous, bad script!",
         "the head's kind \"XXX_SCRIPT\" is not run (kinds TVK_SCRIPT and TVK_SCBETA are)"},
        {"#PROJECT kind=TVK_SCRIPT; version=\"2.0\"",
         "script: [Tovalis Warning] Compiler found unsupported version of compilator!",
         "the head's version \"2.0\" is not run (versions 1.1, 1.1.1 and 1.1.9 are)"},
        {"#PROJECT kind=TVK_SCRIPT; version=\"1.0\"", "",
         "the head's version \"1.0\" is not run (versions 1.1, 1.1.1 and 1.1.9 are)"},
        {"#PROJECT kind=TVK_SCPNATIVE; version=\"1.1\"", "",
         "the head's kind \"TVK_SCPNATIVE\" is not run (kinds TVK_SCRIPT and TVK_SCBETA are)"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        ASSERT_TRUE(box.Ready());
        box.Local("h.tvo", std::string(c.head) + "\r\n$ITEMS {\r\ncreate form [Form1];\r\n}\r\n");
        ProcessResult r = RunProcess(box.Args({"h.tvo"}), box.Env(), 10000, box.Work());
        EXPECT_EQ(r.exitCode, 1) << c.head;
        std::string expected = *c.channel ? std::string(c.channel) + "\n" : std::string();
        expected += "Tovak Script Window: script \"h.tvo\" refused: " + std::string(c.reason) + "\n";
        EXPECT_EQ(r.err, expected) << c.head;
    }
}

TEST(StartupErrors, ErrorDuringStartupGivesExitCodeOneAndTheMessage) {
    Sandbox box;
    ASSERT_TRUE(box.Ready());
    box.Local("fails.tvo", Fails);
    ProcessResult r = RunProcess(box.Args({"fails.tvo"}), box.Env(), 10000, box.Work());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Tovak Script Window: 'abc' is not a valid integer value."), std::string::npos) << r.err;
}

TEST(StartupErrors, NoDisplayIsAClearError) {
    Sandbox box;
    ASSERT_TRUE(box.Ready());
    box.Local("s.tvo", Waits);
    EnvChanges env = {{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    ProcessResult r = RunProcess(box.Args({"s.tvo"}), box.Env(env), 10000, box.Work());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
}

}  // namespace

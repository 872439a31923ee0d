// Hostile scripts, files and environments through the real program: none may hang it,
// crash it, make it allocate without bound or steer its writes into another's file.
#include "ProgramTest.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A version "1.1" or "1.1.9" script named `name` with form members, extra object lines
// and CODE lines.
std::string Script(const std::string& version, const std::string& name, const std::string& members,
                   const std::string& objects, const std::string& code) {
    return "#PROJECT kind=TVK_SCRIPT; version=\"" + version + "\"\r\nscript " + name +
           ";\r\n$ITEMS {\r\ncreate form [Form1];\r\n}\r\n$OBJECTS {\r\nForm1 {\r\nproperty title=Hostile;\r\n" +
           members + "}\r\n" + objects + "}\r\n$CODE {\r\n" + code + "}\r\n!script;\r\n";
}

class Hostile : public ProgramTest {
protected:
    ProcessResult Run(const std::vector<std::string>& args, const std::string& cwd = "") {
        ProcessResult r = RunProcess(args, env_, 20000, cwd);
        EXPECT_FALSE(r.timedOut);
        return r;
    }
};

const char* const HugeForm = "property width=100000;\r\nproperty height=100000;\r\n";

TEST_F(Hostile, HugeFormEndsNormally) {
    for (const char* version : {"1.1", "1.1.9"}) {
        SCOPED_TRACE(version);
        std::string path = dir_.write("huge.tvo", Script(version, "huge", HugeForm, "", "stopexecute;\r\n"));
        ProcessResult r = Run({program_, path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

TEST_F(Hostile, HugeFormIsHeldToTheScreenOnXvfb) {
    ASSERT_TRUE(Xvfb::Shared().Running()) << Xvfb::Shared().Error();
    const std::string display = Xvfb::Shared().Display();
    EnvChanges env = Xvfb::Shared().QtEnv();
    env.emplace_back("TEMP", dir_.path());
    std::string path = dir_.write("huge.tvo", Script("1.1", "huge", HugeForm, "", ""));
    Process p({program_, path}, env);
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == p.Pid(); });
    ASSERT_TRUE(window.has_value()) << p.Wait(0).err;
    // the client area of a window as large as the desktop allows: the screen itself
    EXPECT_EQ(window->width, 1280);
    EXPECT_EQ(window->height, 1024);
    ASSERT_TRUE(CloseWindow(display, window->id));
    ProcessResult r = p.Wait(10000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A file planted where the native code goes (a second name of the user's own file, or
// another user's file) is refused and left as it was; the script window is never built.
TEST_F(Hostile, PlantedNativeCodeFileIsRefused) {
    const std::string script = dir_.write("s.tvo", Script("1.1", "s", "", "", "stopexecute;\r\n"));
    const std::string folder = dir_.path() + "/TVKSCRIPT";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string victim = dir_.write("victim", "precious");
    ASSERT_EQ(::link(victim.c_str(), (folder + "/TVKNATCODE_").c_str()), 0);
    ProcessResult r = Run({program_, script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("File access denied"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(victim), "precious");

    if (::geteuid() != 0) return;  // giving a file away needs root
    ASSERT_EQ(::unlink((folder + "/TVKNATCODE_").c_str()), 0);
    const std::string theirs = dir_.write("TVKSCRIPT/TVKNATCODE_", "theirs");
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
    r = Run({program_, script});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("File access denied"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(theirs), "theirs");
}

// An include entry or a script that names a pipe: nothing waits for a writer.
TEST_F(Hostile, PipesAreNeverRead) {
    const std::string pipe = dir_.path() + "/pipe.tvo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string include = "$INCLUDE {\r\n(P in \"pipe.tvo\");\r\n}\r\n";
    for (const char* version : {"1.1", "1.1.9"}) {
        SCOPED_TRACE(version);
        std::string path = dir_.write("inc.tvo", Script(version, "inc", "", include, "stopexecute;\r\n"));
        ProcessResult r = Run({program_, path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    ProcessResult r = Run({program_, pipe});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The script path is read before the window system starts: a path that looks like one
// of its options is a script like any other.
TEST_F(Hostile, ScriptPathThatLooksLikeAQtOption) {
    dir_.write("-platform.tvo", Script("1.1", "p", "", "", "stopexecute;\r\n"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{program_, "-platform", "bogus"}, {program_, "-run", "-platform"}}) {
        ProcessResult r = Run(args, dir_.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// Without TEMP and TMPDIR the native code goes to the user's private runtime folder.
TEST_F(Hostile, NativeCodeGoesToTheRuntimeFolderWithoutTemp) {
    TempDir runtime;
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    env_ = {{"TEMP", std::nullopt}, {"TMPDIR", std::nullopt}, {"XDG_RUNTIME_DIR", runtime.path()}};
    std::string path = dir_.write("s.tvo", Script("1.1", "s", "", "", "stopexecute;\r\n"));
    ProcessResult r = Run({program_, path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadFileBytes(runtime.path() + "/TVKSCRIPT/TVKNATCODE_").find("stopexecute;\r\n"), std::string::npos);
}

}  // namespace

// Version 1.1.9 scripts run by the tovak program.
#include "SysUtils.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Starts the tovak program on version 1.1.9 scripts and checks how it ends: exit code, standard
// error and the windows it shows. Script and WindowFile make a main script and its include file,
// which a test writes into one temporary folder before the start. Runs that need no visible window
// use Qt's offscreen platform; the others need the shared X server and are skipped without it.
// Program and sample folder come from environment variables, with paths relative to the build or
// to this source as fallback.
std::string Bin() {
    std::string bin = GetEnvironmentVariable("TOVAK_BIN");
    return bin.empty() ? ProgramFolder() + "../bin/tovak" : bin;
}

std::string SourceDir() {
    std::string dir = GetEnvironmentVariable("TOVAK_SOURCE_DIR");
    return dir.empty() ? ExtractFilePath(__FILE__) + "../.." : dir;
}

const EnvChanges Offscreen = {{"QT_QPA_PLATFORM", "offscreen"}};

// A version 1.1.9 script named S, its window built from an object that an include file
// brings in.
std::string Script(const std::string& code) {
    // The include names s_window.tvo without a folder, so that file belongs beside the main
    // script. The code lands inside main as one line.
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1.9\"\r\n"
           "script S;\r\n"
           "$ITEMS {\r\n    create form [Form1];\r\n}\r\n"
           "$OBJECTS {\r\n    $INCLUDE {\r\n        (Window in \"s_window.tvo\");\r\n    }\r\n}\r\n"
           "$CODE {\r\n    main {\r\n        " + code + "\r\n    }\r\n}\r\n"
           "$SHOWFORM;\r\n!script;\r\n";
}

// It declares S as the main script does, because an include file that declares another name
// contributes nothing. An empty member leaves just a blank line.
std::string WindowFile(const std::string& member) {
    return "script S;\r\nForm1 {\r\n    property title=From the include file;\r\n    " + member + "\r\n}\r\n";
}

TEST(Project119Binary, StartUpEndings) {
    struct Case {
        const char* what;
        std::string member;
        std::string code;
        int exitCode;
        // An empty text means that standard error is not checked.
        const char* stderrText;
    };
    const Case cases[] = {
        // The included object reaches the window builder: its bad number ends the start-up.
        {"bad number in an included member", "property width=abc;", "draw new workspace;", 1,
         "'abc' is not a valid integer value"},
        // A statement inside a code block runs.
        {"statement in a code block", "property width=200;", "stopexecute;", 0, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Both files are written anew for each case, under the same names.
        dir.write("s_window.tvo", WindowFile(c.member));
        const std::string path = dir.write("S.tvo", Script(c.code));
        const ProcessResult r = RunProcess({Bin(), path}, Offscreen, 10000);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
        if (*c.stderrText) {
            EXPECT_NE(r.err.find(c.stderrText), std::string::npos) << c.what << "\n" << r.err;
        }
    }
}

// The script declares S but is saved as Other.tvo, which makes the name check fail.
TEST(Project119Binary, NameCheckFailureShowsItsMessageAndLeavesTheHostWindow) {
    TempDir dir;
    dir.write("s_window.tvo", WindowFile(""));
    const std::string path = dir.write("Other.tvo", Script("stopexecute;"));
    {
        // The inner block destroys this process object before the second start of the same script.
        Process tovak({Bin(), path}, Offscreen);
        ASSERT_TRUE(tovak.Started());
        EXPECT_TRUE(tovak.WaitForError("Namespace is no same name as filename without extension!", 20000))
            << tovak.Wait(0).err;
    }
    // Nothing of the script runs, so its stopexecute does not end the program: on an X
    // server the host window follows the message's box and serves the user.
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
    const std::string display = Xvfb::Shared().Display();
    Process tovak({Bin(), path}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    auto box = WaitForWindow(
        display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() && w.title == "Tovak Script Window"; },
        20000);
    ASSERT_TRUE(box) << tovak.Wait(0).err;
    // The box has to be closed first: the host window is looked for only after it.
    ASSERT_TRUE(CloseWindow(display, box->id));
    // Leaving out the box's id keeps a box that is still listed from being taken for the host
    // window.
    auto host = WaitForWindow(
        display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid() && w.id != box->id; }, 20000);
    ASSERT_TRUE(host) << tovak.Wait(0).err;
    EXPECT_TRUE(LoopServes(display, host->id, 20000));
    EXPECT_TRUE(tovak.Running());
    // Closing the host window is what ends the program, with exit code 0.
    ASSERT_TRUE(CloseWindow(display, host->id));
    const ProcessResult r = tovak.Wait(20000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Project119Binary, SampleWindowOnAnXServer) {
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
    const std::string display = Xvfb::Shared().Display();
    Process tovak({Bin(), SourceDir() + "/samples/p119_demo.tvo"}, Xvfb::Shared().QtEnv());
    ASSERT_TRUE(tovak.Started());
    // Either the process id or the title is enough here. A window of this process with a wrong
    // title is therefore found at once, and the title check below reports what it says instead of
    // a wait running out.
    auto window = WaitForWindow(display, [&](const XWindowInfo& w) {
        return w.pid == tovak.Pid() || w.title == "Project demo";
    });
    ASSERT_TRUE(window) << tovak.Wait(1000).err;
    EXPECT_EQ(window->title, "Project demo");
    ASSERT_TRUE(CloseWindow(display, window->id));
    const ProcessResult r = tovak.Wait(10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

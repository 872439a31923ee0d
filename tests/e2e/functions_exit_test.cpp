// Built-in functions through the tovak program: errors end start-up, hostile values do not
// crash it.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// By default the code is a lone stopexecute, so the program ends by itself once its members are
// set. The test on the X server passes an empty code instead, which keeps the window open long
// enough to read its title.
std::string Script(const std::string& members, const std::string& code = "stopexecute;\r\n",
                   const std::string& items = "", const std::string& objects = "") {
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\nscript S;\r\n$VAR {\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n" + items + "}\r\n"
           "$OBJECTS {\r\nForm1 {\r\n" + members + "}\r\n" + objects + "}\r\n"
           "$CODE {\r\n" + code + "}\r\n!script;\r\n";
}

TEST(FunctionsExit, ErrorsAndHostileValues) {
    // The loop stops at 1048577 characters: the @ and 524288 prefixes of two characters each.
    // Handling them with one nested call per prefix would need half a million stack frames, which
    // is what the case is after.
    std::string chain = "@";
    while (chain.size() < (1u << 20)) chain += "S:";
    struct Case {
        const char* what;
        std::string script;
        int exitCode;
        std::string stderrText;  // expected in the error output, "" for none
    };
    // Random results differ from run to run, so those cases check only that the start-up succeeds.
    // The lowest 32-bit number is accepted as a bound, while an empty bound and one beyond 32 bits
    // are errors. For parentcolor, 0 and TRUE convert to a truth value and yes does not.
    const Case cases[] = {
        {"bound that is no number", Script("property width=@I:random(x);\r\n"), 1, "'x' is not a valid integer value"},
        {"bound beyond 32 bits", Script("property width=@I:random(99999999999);\r\n"), 1,
         "'99999999999' is not a valid integer value"},
        {"bound that is empty", Script("property height=@I:random();\r\n"), 1, "'' is not a valid integer value"},
        {"random number as a size", Script("property width=@I:random(300);\r\nproperty top=@I:random;\r\n"), 0, ""},
        {"negative bound", Script("property width=@I:random(-2147483648);\r\n"), 0, ""},
        {"1 MB of nested prefixes", Script("property title=" + chain + "ver_tvk_studio;\r\n"), 0, ""},
        {"label colour that is no truth value",
         Script("", "stopexecute;\r\n", "create label [Label1];\r\n", "Label1 {\r\nproperty parentcolor=yes;\r\n}\r\n"), 1,
         "Could not convert variant of type (String) into type (Boolean)"},
        {"label colour from a number", Script("", "stopexecute;\r\n", "create label [Label1];\r\n",
                                              "Label1 {\r\nproperty parentcolor=0;\r\nproperty parentcolor=TRUE;\r\n}\r\n"),
         0, ""},
        {"random bound in a button's size",
         Script("", "stopexecute;\r\n", "create button [B];\r\n", "B {\r\nproperty width=@I:random(12x);\r\n}\r\n"), 1,
         "'12x' is not a valid integer value"},
        {"text function as a number", Script("property width=@copyright;\r\n"), 1,
         "'Copyright (c) 2008-2026 the Tovak developers' is not a valid integer value"},
    };
    // Checked before the loop, because a null pointer in the argument list would be turned into a
    // std::string, which is undefined.
    const char* bin = std::getenv("TOVAK_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("s.tvo", c.script);
        const ProcessResult r = RunProcess({bin, path}, {}, 60000);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err.substr(0, 300);
        // An empty text is found at any position, so the check for a single occurrence below would
        // make no sense for the cases without a message.
        if (!c.stderrText.empty()) {
            // Once: the box's text goes to standard error a single time.
            const size_t first = r.err.find(c.stderrText);
            EXPECT_NE(first, std::string::npos) << c.what << "\n" << r.err.substr(0, 300);
            EXPECT_EQ(r.err.find(c.stderrText, first + 1), std::string::npos) << c.what << "\n" << r.err.substr(0, 300);
        }
    }
}

TEST(FunctionsOnXServer, WindowTitlesFromFunctions) {
    if (!Xvfb::Shared().Running()) GTEST_SKIP() << "no X server: " << Xvfb::Shared().Error();
    const char* bin = std::getenv("TOVAK_BIN");
    ASSERT_NE(bin, nullptr);
    const std::string display = Xvfb::Shared().Display();
    // random(1) can only give 0, which makes its title predictable. The doubled S: shows that
    // prefixes may be nested, and the last entry that an unknown name gives a title text and does
    // not end the start-up.
    const std::pair<const char*, const char*> cases[] = {
        {"@windowsversion", "Unknown Microsoft Windows version"},  // no version record on this system
        {"@S:S:ver_tvk_compilator", "version 0.5.1"},
        {"@I:random(1)", "0"},
        {"@B:gettrue", "True"},
        {"@nothing", "Uknown function"},
    };
    TempDir dir;
    for (const auto& [function, title] : cases) {
        const std::string path = dir.write("t.tvo", Script(std::string("property title=") + function + ";\r\n", ""));
        Process tovak({bin, path}, Xvfb::Shared().QtEnv());
        ASSERT_TRUE(tovak.Started());
        // Only the process id is matched. With the title in the condition, a wrong one would end
        // as a timeout instead of a comparison that shows the text found.
        auto window = WaitForWindow(display, [&](const XWindowInfo& w) { return w.pid == tovak.Pid(); });
        ASSERT_TRUE(window) << function << tovak.Wait(1000).err;
        // The title is set before the window is shown.
        EXPECT_EQ(window->title, title) << function;
        // Each program is closed and waited for before the next starts, so one window at a time is
        // open and a bad exit code is reported with its function.
        ASSERT_TRUE(CloseWindow(display, window->id));
        const ProcessResult r = tovak.Wait(10000);
        EXPECT_EQ(r.exitCode, 0) << function << r.err;
    }
}

}  // namespace

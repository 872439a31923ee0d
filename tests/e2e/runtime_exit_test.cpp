// How a script's start-up ends the tovak program: errors, closing and destroying the window.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Each argument is placed inside its block as it is, so it must end its own lines with \r\n. An
// empty one leaves the block without those lines.
std::string Script(const std::string& vars, const std::string& members, const std::string& code) {
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
           "script S;\r\n"
           "$VAR {\r\n" + vars + "}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty title=Exit test;\r\n" + members + "}\r\n}\r\n"
           "$CODE {\r\n" + code + "}\r\n"
           "!script;\r\n";
}

// Runs each script to its end without anybody closing a window. A script that fails to end by
// itself therefore shows up as a timeout.
TEST(RuntimeExit, StartUpEndings) {
    struct Case {
        const char* what;
        std::string script;
        int exitCode;
        const char* stderrText;  // expected in the error output, "" for none
    };
    // In the second case $FF is taken as a variable, not a hexadecimal number. No such variable
    // exists, so the value is empty and the message quotes ''. The last three cases have lines
    // after the one that ends the script, and these must not turn the exit code into an error.
    const Case cases[] = {
        {"number row", Script("", "property width=abc;\r\n", ""), 1, "'abc' is not a valid integer value"},
        {"missing variable in a number row", Script("", "property color.i=$FF;\r\n", ""), 1,
         "'' is not a valid integer value"},
        {"system variable", Script("sysvar __HINTTIME__=long;\r\n", "", ""), 1, "'long' is not a valid integer value"},
        {"stopexecute", Script("", "", "stopexecute;\r\nenable escape_close;\r\n"), 0, ""},
        {"destroy form", Script("", "", "destroy form;\r\nenable escape_close;\r\ndraw new workspace;\r\n"), 0, ""},
        {"destroy form of a window freed on close",
         Script("", "event onclick=vm_close_win;\r\n", "destroy form;\r\nstopexecute;\r\n"), 0, ""},
    };
    const char* bin = std::getenv("TOVAK_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("s.tvo", c.script);
        const ProcessResult r = RunProcess({bin, path}, {}, 10000);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
        // For the cases with exit code 0 the error output is not compared, only printed if the
        // code is wrong.
        if (*c.stderrText) {
            EXPECT_NE(r.err.find(c.stderrText), std::string::npos) << c.what << "\n" << r.err;
        }
    }
}

}  // namespace

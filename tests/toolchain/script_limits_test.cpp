// Scripts past the text bound and runs side by side, through the real program (offscreen).
#include "ProgramTest.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Head(const std::string& version) { return "#PROJECT kind=TVK_SCRIPT; version=\"" + version + "\"\r\n"; }

// A file of `bytes` zero bytes that takes no room on disk.
void WriteSparse(const std::string& path, off_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
}

// The largest resident size of the children waited for so far, in MB.
long ChildrenPeakMB() {
    struct rusage ru {};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    return ru.ru_maxrss / 1024;
}

using ScriptLimits = ProgramTest;

const off_t Bound = off_t(256) << 20;

// A main script or an include file past what is left of the bound ends the run with the
// bound's message and exit code 1, before the file is read: no run comes near its size.
TEST_F(ScriptLimits, TextPastTheBoundIsRefusedUnread) {
    struct Case {
        const char* name;
        std::string version;
        bool mainScript;     // else the second of two include files is past the bound
        std::string message;  // {dir} stands for the folder
    };
    const Case cases[] = {
        {"main script, 1.1", "1.1", true, "More than 256 MB of included text: {dir}/big.tvo"},
        {"main script, 1.1.9", "1.1.9", true, "More than 256 MB of included text: {dir}/big.tvo"},
        {"include, 1.1", "1.1", false, "More than 256 MB of included text: {dir}/huge.tvo"},
        {"include, 1.1.9", "1.1.9", false, "Include file {dir}/big.tvo needs more than 256 MB of included text!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string main = dir_.path() + "/big.tvo";
        if (c.mainScript) {
            WriteSparse(main, Bound + 1);
        } else {
            // the first file leaves less than the bound; the second one alone would fit it
            dir_.write("small.tvo", Head(c.version) + "script big;\r\nsmall {\r\nproperty title=x;\r\n}\r\n");
            WriteSparse(dir_.path() + "/huge.tvo", Bound);
            dir_.write("big.tvo", Head(c.version) +
                                      "script big;\r\n$ITEMS {\r\ncreate form [F];\r\n}\r\n$OBJECTS {\r\n"
                                      "$INCLUDE {\r\n(Lib in \"small.tvo\");\r\n(Lib in \"huge.tvo\");\r\n}\r\n"
                                      "F {\r\nproperty title=x;\r\n}\r\n}\r\n$CODE {\r\nstopexecute;\r\n}\r\n");
        }
        ProcessResult r = RunProcess({program_, main}, env_, 30000);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        std::string message = c.message;
        message.replace(message.find("{dir}"), 5, dir_.path());
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_LT(ChildrenPeakMB(), 200) << "a refused file was read";
    }
}

// Runs of one script started together share the native-code file: each waits for the
// others' writes, and every run ends normally.
TEST_F(ScriptLimits, RunsSideBySideAllEndNormally) {
    const std::string script = dir_.write(
        "s.tvo", Head("1.1") + "script s;\r\n$ITEMS {\r\ncreate form [Form1];\r\n}\r\n$OBJECTS {\r\nForm1 {\r\n"
                               "property title=Together;\r\n}\r\n}\r\n$CODE {\r\nstopexecute;\r\n}\r\n!script;\r\n");
    const int runs = 8;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::unique_ptr<Process>> started;
        for (int i = 0; i < runs; ++i) started.push_back(std::make_unique<Process>(std::vector<std::string>{program_, script}, env_));
        for (int i = 0; i < runs; ++i) {
            ProcessResult r = started[i]->Wait(60000);
            ASSERT_FALSE(r.timedOut) << "round " << round << " run " << i;
            ASSERT_EQ(r.exitCode, 0) << "round " << round << " run " << i << ": " << r.err;
        }
    }
}

}  // namespace

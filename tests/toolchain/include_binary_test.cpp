// Include problems run by the tovak program: after the box the program ends with exit
// code 1, on both pipelines, without a window left open.
#include "SysUtils.h"
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::string Bin() {
    // TOVAK_BIN chooses the program to run; when it comes back empty, the path is built from
    // ProgramFolder instead.
    std::string bin = GetEnvironmentVariable("TOVAK_BIN");
    return bin.empty() ? ProgramFolder() + "../bin/tovak" : bin;
}

struct Case {
    const char* what;
    std::string block;                         // the main script's include block
    std::map<std::string, std::string> files;  // beside it; "%" stands for the script line
    std::string message;                       // "%" stands for the folder
};

// Every file of the tree but the last includes the next one ten times.
std::map<std::string, std::string> FanOutTree() {
    // The main script reads fan1 once, fan1 reads fan2 10 times, and so on: 1 + 10 + 100 + 1000 +
    // 10000 = 11111 reads from five small files, which passes the limit of 10000.
    std::map<std::string, std::string> tree;
    for (int i = 1; i <= 5; ++i) {
        std::string text = "%\r\nlevel" + std::to_string(i) + ";\r\n";
        if (i < 5) {
            text += "$INCLUDE {\r\n";
            for (int k = 0; k < 10; ++k) text += "(F in \"fan" + std::to_string(i + 1) + ".tvo\");\r\n";
            text += "}\r\n";
        }
        tree["fan" + std::to_string(i) + ".tvo"] = text;
    }
    return tree;
}

void Expect(const std::string& version, const Case& c) {
    SCOPED_TRACE(version + ": " + c.what);
    TempDir dir;
    // The pair is a copy and not a reference, because the map is const and the text is changed
    // before it is written.
    for (auto [name, text] : c.files) {
        const size_t at = text.find('%');
        if (at != std::string::npos) text.replace(at, 1, "script S;");
        dir.write(name, text);
    }
    const std::string path =
        dir.write("S.tvo", "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"" + version +
                               "\"\r\nscript S;\r\n$ITEMS {\r\ncreate form [Form1];\r\n}\r\n" + c.block +
                               "$SHOWFORM;\r\n!script;\r\n");
    std::string message = c.message;
    // The fan-out message of 1.1.9 holds no "%", and replace would throw std::out_of_range when
    // given npos as its position.
    if (message.find('%') != std::string::npos) message.replace(message.find('%'), 1, dir.path());
    // The offscreen platform lets Qt run without a display, and TEMP keeps the temporary files of
    // the run in this case's own folder. A program that hangs is killed after 60 seconds; timedOut
    // is then true and exitCode stays -1.
    const ProcessResult r = RunProcess({Bin(), path}, {{"QT_QPA_PLATFORM", "offscreen"}, {"TEMP", dir.path()}}, 60000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
}

const std::string FanOutBlock = "$INCLUDE {\r\n(F in \"fan1.tvo\");\r\n}\r\n";
const std::string SelfBlock = "$INCLUDE {\r\n(L in \"loop.tvo\");\r\n}\r\n";
const std::map<std::string, std::string> SelfFile = {{"loop.tvo", "%\r\n$INCLUDE {\r\n(L in \"loop.tvo\");\r\n}\r\n"}};
const std::string UnclosedBlock = "$INCLUDE {\r\n(L in \"open.tvo\");\r\n}\r\n";
// The opening line is the last line of the file, so no closing line can follow it.
const std::map<std::string, std::string> UnclosedFile = {{"open.tvo", "%\r\nx;\r\n$INCLUDE {\r\n"}};

TEST(IncludeBinary, Version11ProblemsEndWithExitCode1) {
    const Case cases[] = {
        {"fan-out tree", FanOutBlock, FanOutTree(), "More than 10000 include files: %/fan5.tvo"},
        {"file that includes itself", SelfBlock, SelfFile, "Include file includes itself: %/loop.tvo"},
        {"unclosed block", UnclosedBlock, UnclosedFile, "Include block without closing line \"}\" in %/open.tvo"},
    };
    for (const Case& c : cases) Expect("1.1", c);
}

TEST(IncludeBinary, Version119ProblemsEndWithExitCode1) {
    // The same scripts give other texts here than in 1.1. For the fan-out tree, 1.1 names the file
    // whose reading passes the limit (fan5), while 1.1.9 names the file whose entries would pass
    // it (fan4).
    const Case cases[] = {
        {"fan-out tree", FanOutBlock, FanOutTree(), "/fan4.tvo needs more than 10000 include files!"},
        {"file that includes itself", SelfBlock, SelfFile,
         "Include file %/loop.tvo includes itself or nests include blocks more than 64 levels deep!"},
        {"unclosed block", UnclosedBlock, UnclosedFile, "Include block in %/open.tvo has no closing line!"},
    };
    for (const Case& c : cases) Expect("1.1.9", c);
}

}  // namespace

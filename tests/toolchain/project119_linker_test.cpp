// Project compiler: line reductions and include blocks, checked on the native code that
// reaches the runtime.
#include "Dialogs.h"
#include "HandOver.h"
#include "RunState.h"
#include "SysUtils.h"
#include "MainCore12.h"
#include "ModalBoxes.h"
#include "TestSupport.h"
#include "ValueText.h"
#include "linker12.h"
#include "preproc12.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using Lines = TFILELOADED;

// Feeds scripts to the project compiler and checks the lines that arrive at the runtime.
// TakeNativeCode is registered as the receiver before main and appends each hand-over to Captured;
// Reduce and Compile empty that list first, so a finished run leaves one entry and a stopped one
// leaves none. Reduce enters at the first reduction with lines in memory, while the IncludeTest
// fixture writes real files and compiles them whole. The loader keeps state between files, such as
// whether the script name was declared, so ResetLoaderState goes before a case that must not
// inherit it.
std::vector<Lines> Captured;
// Stack in use between the test and the runtime call.
const char* StackBase = nullptr;
// In bytes. It is written only while StackBase is set and keeps its last value afterwards.
size_t StackUsed = 0;

// A # line in the first column, which CompileProject drops, so it does not show up in the expected
// code.
const std::string Head = "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1.9\"\n";

std::string JoinLines(const Lines& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

void TakeNativeCode(TNativeCode nativeCode) {
    const char here = 0;
    if (StackBase) StackUsed = static_cast<size_t>(StackBase - &here);
    Captured.push_back(LinesOf(nativeCode.lines));
}
// Set before main: a plain pointer.
const TNativeCodeReceiver ReceiverBefore = SetNativeCodeReceiver(TakeNativeCode);

// Runs lines through the three reductions and whatever follows them.
Lines Reduce(Lines lines) {
    Captured.clear();
    // The first reduction passes its result on to the next step, and so on to the receiver, so
    // this one call fills Captured.
    TrimLeadingBlanks(lines);
    EXPECT_EQ(Captured.size(), 1u);
    return Captured.empty() ? Lines{"<not run>"} : Captured.back();
}

struct ReduceCase {
    const char* name;
    Lines input;
    Lines expected;
};

TEST(Reductions, Table) {
    const ReduceCase cases[] = {
        {"blank lines of any mix go", {"a;", " ", "  ", "\t\t", " \t ", "\r", "b;"}, {"a;", "b;"}},
        {"leading blanks and tabs go, inner and trailing ones stay",
         {"   x;", "\t \tproperty a=1;", "a  b\t "},
         {"x;", "property a=1;", "a  b\t "}},
        {"an indented # line is an ordinary line", {"  # note"}, {"# note"}},
        {"cut after the first ; or {",
         {"main { x", "x = 1;;", "property title=\"a;b\";", "a{b;c", "no terminator"},
         {"main {", "x = 1;", "property title=\"a;", "a{", "no terminator"}},
        {"three-line comment", {"a;", "/*", "text", "*/", "b;"}, {"a;", "b;"}},
        {"text and closing mark on one line", {"/*", "text */", "b;"}, {"b;"}},
        {"one-line comment stays open up to a line ending in the mark",
         {"/* one */", "a;", "b */", "c;"},
         {"c;"}},
        {"a line beginning with the closing mark closes", {"/* c */", "a;", "*/ still", "d;"}, {"d;"}},
        {"closing mark outside a comment is dropped", {"x */", "y;"}, {"y;"}},
        {"lines beginning with * go everywhere", {"* framed", "a;", "**", "*"}, {"a;"}},
        {"closing mark after a ; is cut away and closes nothing", {"/*", "done; */", "y;"}, {}},
        {"opening mark cut before its closing still opens", {"/* x; */", "a;", "*/", "b;"}, {"b;"}},
        {"an indented closing mark closes after trimming", {"/*", "   */", "z;"}, {"z;"}},
        {"marks inside a line are text", {"/", "a/*", "a */b"}, {"/", "a/*", "a */b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Reduce(c.input), c.expected) << c.name;
}

// A main script Main.tvo with include files beside it, compiled whole.
class IncludeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes go to standard error and are answered at once.
        SetUnattendedBoxes(true);
        ResetRunState();
    }
    void TearDown() override { ResetRunState(); }

    // The files lie beside Main.tvo and stay in the folder for later compiles of the same test.
    // The script line is added here, so expected results begin with "script Main;" though no body
    // contains it. The result is a copy of Captured and is empty when the compile stopped.
    std::vector<Lines> Compile(const Lines& body, const std::map<std::string, std::string>& files) {
        for (const auto& [name, text] : files) dir.write(name, text);
        // The file name has to match the declared name, or the compiler's name check would end the
        // run.
        const std::string main = dir.write("Main.tvo", Head + "script Main;\n" + JoinLines(body));
        Captured.clear();
        CompileProject(main);
        return Captured;
    }

    // Compiles and returns the texts of the message boxes shown meanwhile.
    std::vector<std::string> CompileForMessages(const Lines& body, const std::map<std::string, std::string>& files) {
        ModalBoxes boxes;
        // Boxes are recorded only while the unattended mode is off. It is switched on again after
        // the compile, so that later compiles in the same test do not wait for an answer.
        SetUnattendedBoxes(false);
        Compile(body, files);
        SetUnattendedBoxes(true);
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
        return texts;
    }

    // Each test has its own fixture object and with it a folder of its own.
    TempDir dir;
};

struct IncludeCase {
    const char* name;
    Lines body;
    // Keys are paths below the test folder and may contain a subfolder, as in "sub/outer.tvo".
    std::map<std::string, std::string> files;
    Lines expected;
};

// Adds just "lib;" to the result: the indent is trimmed and both script lines are left out.
const std::string LibFile = "script Main;\n  lib;\n!script;\n";

TEST_F(IncludeTest, Table) {
    const IncludeCase cases[] = {
        {"block replaced by the file's lines; its head, # lines and script lines go",
         {"$INCLUDE {", "(Lib in \"lib.tvo\");", "}", "after;"},
         {{"lib.tvo", Head + "script Main;\n# c\n  lib;\n!script;\n"}},
         {"script Main;", "lib;", "after;"}},
        {"opening line in lower case", {"$include {", "(Lib in \"lib.tvo\");", "}"}, {{"lib.tvo", LibFile}},
         {"script Main;", "lib;"}},
        {"empty label", {"$INCLUDE {", "(in \"lib.tvo\");", "}"}, {{"lib.tvo", LibFile}}, {"script Main;", "lib;"}},
        {"label containing \"in\"", {"$INCLUDE {", "(main in \"lib.tvo\");", "}"}, {{"lib.tvo", LibFile}},
         {"script Main;", "lib;"}},
        {"entry without parentheses loses the file name's last character",
         {"$INCLUDE {", "Lib in \"lib.tvo\";", "}"},
         {{"lib.tvo", LibFile}, {"lib.tv", "script Main;\ncut;\n"}},
         {"script Main;", "cut;"}},
        {"entry without the quote marker, and a file found nowhere",
         {"$INCLUDE {", "(Lib lib.tvo);", "(Lib in \"nope.tvo\");", "}", "after;"},
         {{"lib.tvo", LibFile}},
         {"script Main;", "after;"}},
        {"block without entries", {"a;", "$INCLUDE {", "}", "b;"}, {}, {"script Main;", "a;", "b;"}},
        {"a file declaring another name contributes nothing",
         {"$INCLUDE {", "(Lib in \"lib.tvo\");", "}"},
         {{"lib.tvo", "script main;\nlib;\n"}},
         {"script Main;"}},
        {"only first-column script and !script lines are left out",
         {"$INCLUDE {", "(Lib in \"lib.tvo\");", "}"},
         {{"lib.tvo", "script Main;\nScript Main;\n script Main;\n!script;\n!scripts x;\nx;\n"}},
         {"script Main;", "Script Main;", "script Main;", "x;"}},
        {"entries fill in order",
         {"$INCLUDE {", "(a in \"a.tvo\");", "(b in \"b.tvo\");", "}"},
         {{"a.tvo", "script Main;\nA;\n"}, {"b.tvo", "script Main;\nB;\n"}},
         {"script Main;", "A;", "B;"}},
        {"two blocks",
         {"$INCLUDE {", "(a in \"a.tvo\");", "}", "mid;", "$INCLUDE {", "(b in \"b.tvo\");", "}"},
         {{"a.tvo", "script Main;\nA;\n"}, {"b.tvo", "script Main;\nB;\n"}},
         {"script Main;", "A;", "mid;", "B;"}},
        {"an included block is looked up beside the main script first",
         {"$INCLUDE {", "(o in \"sub\\outer.tvo\");", "}"},
         {{"sub/outer.tvo", "script Main;\n$INCLUDE {\n(x in \"inner.tvo\");\n}\nouter;\n"},
          {"inner.tvo", "script Main;\nmain-inner;\n"},
          {"sub/inner.tvo", "script Main;\nsub-inner;\n"}},
         {"script Main;", "main-inner;", "outer;"}},
        {"an indented block in an included file is expanded after trimming",
         {"$INCLUDE {", "(a in \"a.tvo\");", "}"},
         {{"a.tvo", "script Main;\n  $INCLUDE {\n\t(b in \"b.tvo\");\n  }\n"}, {"b.tvo", "script Main;\nB;\n"}},
         {"script Main;", "B;"}},
        {"a } line before the opening line is no closing",
         {"$VAR {", "var a=1;", "}", "$INCLUDE {", "(a in \"a.tvo\");", "}"},
         {{"a.tvo", "script Main;\nA;\n"}},
         {"script Main;", "BEGIN VAR", "var a=1;", "END VAR", "A;"}},
        {"two opening lines: the second opens, the first swallows what follows up to the next }",
         {"$INCLUDE {", "x;", "$INCLUDE {", "(a in \"a.tvo\");", "}", "y;", "}", "z;"},
         {{"a.tvo", "script Main;\nA;\n"}},
         {"script Main;", "z;"}},
        {"included lines land inside the container holding the block",
         {"$ITEMS {", "create form [Form1];", "}", "$OBJECTS {", "$INCLUDE {", "(o in \"objs.tvo\");", "}", "}"},
         {{"objs.tvo", "script Main;\nForm1 {\n  property width=1;\n}\n"}},
         {"script Main;", "BEGIN ITEMS", "create form [Form1];", "END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START",
          "property width=1;", "OBJFORM1 END", "END OBJECTS"}},
        {"a comment left open in an included file hides the rest: the main script's own closing "
         "marks went in the first pass",
         {"before;", "$INCLUDE {", "(a in \"a.tvo\");", "}", "hidden;", "*/", "also hidden;"},
         {{"a.tvo", "script Main;\n/*\nA;\n"}},
         {"script Main;", "before;"}},
        {"a file without a script line counts after one that declared the name",
         {"$INCLUDE {", "(d in \"decl.tvo\");", "(p in \"plain.tvo\");", "}"},
         {{"decl.tvo", "script Main;\nD;\n"}, {"plain.tvo", "P;\n"}},
         {"script Main;", "D;", "P;"}},
        {"a file without a script line read first contributes nothing",
         {"$INCLUDE {", "(p in \"plain.tvo\");", "(d in \"decl.tvo\");", "}"},
         {{"decl.tvo", "script Main;\nD;\n"}, {"plain.tvo", "P;\n"}},
         {"script Main;", "D;"}},
    };
    for (const auto& c : cases) {
        ResetRunState();
        const auto runs = Compile(c.body, c.files);
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(runs[0], c.expected) << c.name;
    }
}

// The # test comes before trimming, so "  #indented;" passes it and then loses only its blanks.
TEST_F(IncludeTest, CompileProjectDropsOnlyFirstColumnHashLinesAndBlankLines) {
    const auto runs = Compile({"# comment", "  #indented;", " ", "\t", "", "x;"}, {});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (Lines{"script Main;", "#indented;", "x;"}));
}

TEST_F(IncludeTest, BlocksDoNotPileUpOnTheStack) {
    // Each block is its own pass of the reductions; the stack in use when the native code
    // arrives must not grow with the number of blocks.
    auto stackFor = [&](int blocks) {
        Lines body;
        for (int i = 0; i < blocks; ++i) {
            body.push_back("$INCLUDE {");
            body.push_back("(a in \"a.tvo\");");
            body.push_back("}");
        }
        // Its address is the upper end of the measured stretch of stack.
        const char base = 0;
        StackBase = &base;
        const auto runs = Compile(body, {{"a.tvo", "script Main;\nA;\n"}});
        // The local goes out of scope on return, so its address must not stay behind for the next
        // hand-over.
        StackBase = nullptr;
        EXPECT_EQ(runs.size(), 1u);
        if (!runs.empty()) {
            // One "A;" for each block, and the script line.
            EXPECT_EQ(runs[0].size(), static_cast<size_t>(blocks) + 1);
        }
        return StackUsed;
    };
    const size_t one = stackFor(1);
    const size_t many = stackFor(500);
    // The allowance covers all 499 extra blocks together, about two bytes each, so even one small
    // stack frame left per block would exceed it.
    EXPECT_LT(many, one + 1024) << one << " bytes for one block, " << many << " for 500";
}

// The main script's block is level 1 and the block in chain1 is level 2. The last file holds none,
// so the number of nested blocks equals MaxIncludeDepth exactly.
TEST_F(IncludeTest, NestingUpToTheLimitIsExpanded) {
    // chain1 includes chain2 ... up to the limit; the deepest holds no block.
    std::map<std::string, std::string> files;
    for (int i = 1; i <= MaxIncludeDepth; ++i) {
        std::string text = "script Main;\nlevel" + std::to_string(i) + ";\n";
        if (i < MaxIncludeDepth) text += "$INCLUDE {\n(c in \"chain" + std::to_string(i + 1) + ".tvo\");\n}\n";
        files["chain" + std::to_string(i) + ".tvo"] = text;
    }
    const auto runs = Compile({"$INCLUDE {", "(c in \"chain1.tvo\");", "}"}, files);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), static_cast<size_t>(MaxIncludeDepth) + 1);
    // Each file writes its level line before its block, so the deepest file's line comes last.
    EXPECT_EQ(runs[0].back(), "level" + std::to_string(MaxIncludeDepth) + ";");
}

struct StopCase {
    const char* name;
    Lines body;
    std::map<std::string, std::string> files;
    std::string file;  // named by the message, below the test folder
    bool unclosed;     // else too deep
};

// The message of a block that has no closing line, or that nests too deep.
std::string StopMessage(const std::string& file, bool unclosed) {
    // The texts are compared whole. The depth is written out as 64 here, while the chain tests
    // build their files from MaxIncludeDepth, so the two have to agree.
    return unclosed ? "Include block in " + file + " has no closing line!"
                    : "Include file " + file + " includes itself or nests include blocks more than 64 levels deep!";
}

TEST_F(IncludeTest, BlocksThatCannotBeExpandedStopWithAMessage) {
    const StopCase cases[] = {
        {"opening line without closing line in the main script",
         {"$INCLUDE {", "(a in \"a.tvo\");"}, {{"a.tvo", "script Main;\nA;\n"}}, "Main.tvo", true},
        {"opening line without closing line in an include file",
         {"$INCLUDE {", "(a in \"a.tvo\");", "}", "tail;"}, {{"a.tvo", "script Main;\n$INCLUDE {\n"}}, "a.tvo", true},
        {"a file that includes itself",
         {"$INCLUDE {", "(a in \"a.tvo\");", "}"},
         {{"a.tvo", "script Main;\nA;\n$INCLUDE {\n(a in \"a.tvo\");\n}\n"}}, "a.tvo", false},
        {"two files that include each other",
         {"$INCLUDE {", "(a in \"a.tvo\");", "}"},
         {{"a.tvo", "script Main;\n$INCLUDE {\n(b in \"b.tvo\");\n}\n"},
          {"b.tvo", "script Main;\n$INCLUDE {\n(a in \"a.tvo\");\n}\n"}},
         "b.tvo", false},
    };
    for (const auto& c : cases) {
        ResetRunState();
        EXPECT_EQ(CompileForMessages(c.body, c.files),
                  std::vector<std::string>{StopMessage(dir.path() + "/" + c.file, c.unclosed)})
            << c.name;
        EXPECT_TRUE(Captured.empty()) << c.name;
    }
}

TEST_F(IncludeTest, NestingOneBeyondTheLimitStops) {
    std::map<std::string, std::string> files;
    // One file more than the limit gives the file numbered MaxIncludeDepth a block of its own, and
    // that block is one level too deep. Hence the message names this file and not the last one.
    const int files_ = MaxIncludeDepth + 1;
    for (int i = 1; i <= files_; ++i) {
        std::string text = "script Main;\nlevel" + std::to_string(i) + ";\n";
        if (i < files_) text += "$INCLUDE {\n(c in \"chain" + std::to_string(i + 1) + ".tvo\");\n}\n";
        files["chain" + std::to_string(i) + ".tvo"] = text;
    }
    EXPECT_EQ(CompileForMessages({"$INCLUDE {", "(c in \"chain1.tvo\");", "}"}, files),
              std::vector<std::string>{
                  StopMessage(dir.path() + "/chain" + std::to_string(MaxIncludeDepth) + ".tvo", false)});
    EXPECT_TRUE(Captured.empty());
}

// The nesting is only five files deep, far from the depth limit, so the number of reads is what
// stops it: 1 + 10 + 100 + 1000 + 10000.
TEST_F(IncludeTest, IncludeFilesThatFanOutStopAtTheFileLimit) {
    // Each file includes the next one ten times: 11,111 reads for five files.
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 5; ++i) {
        std::string text = "script Main;\nlevel" + std::to_string(i) + ";\n";
        if (i < 5) {
            text += "$INCLUDE {\n";
            for (int k = 0; k < 10; ++k) text += "(c in \"fan" + std::to_string(i + 1) + ".tvo\");\n";
            text += "}\n";
        }
        files["fan" + std::to_string(i) + ".tvo"] = text;
    }
    const auto messages = CompileForMessages({"$INCLUDE {", "(c in \"fan1.tvo\");", "}"}, files);
    ASSERT_EQ(messages.size(), 1u);
    // The test leaves open which of the fan files is being expanded when the limit is hit, so
    // start and end of the message are checked apart. rfind with position 0 tests for a prefix.
    EXPECT_EQ(messages[0].rfind("Include file " + dir.path() + "/fan", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(" needs more than 10000 include files!"), std::string::npos) << messages[0];
    EXPECT_TRUE(Captured.empty());
}

TEST_F(IncludeTest, IncludedLinesGetTheSameReductionsAsAWholeText) {
    // Around the block the main script holds only lines that the reductions leave as they
    // are, so expanding the block must give what one pass over the spliced text gives.
    const Lines before = {"first;", "$ITEMS {", "create form [F];", "}"};
    const Lines after = {"after {", "after;", "}"};
    const std::vector<Lines> includes = {
        {"  a;  tail", "\tb { x", "/* c", "hidden;", "*/ still a mark", "d;"},
        {"x;", "/*", "hidden;"},
        {"*star", "e */", "f;", "   ", "g */ h;"},
        {"/* one */", "in;", "out */", "k;", " * framed", "l; */", "m;"},
    };
    for (const Lines& inc : includes) {
        ResetRunState();
        Lines body = before;
        body.insert(body.end(), {"$INCLUDE {", "(a in \"a.tvo\");", "}"});
        body.insert(body.end(), after.begin(), after.end());
        const auto runs = Compile(body, {{"a.tvo", "script Main;\n" + JoinLines(inc)}});
        ASSERT_EQ(runs.size(), 1u);

        Lines whole = {"script Main;"};
        whole.insert(whole.end(), before.begin(), before.end());
        whole.insert(whole.end(), inc.begin(), inc.end());
        whole.insert(whole.end(), after.begin(), after.end());
        EXPECT_EQ(runs[0], Reduce(whole)) << JoinLines(inc);
    }
}

TEST_F(IncludeTest, OneBlockOfMoreEntriesThanTheFileLimitStops) {
    // Every file counts, not every block.
    Lines body = {"$INCLUDE {"};
    for (int k = 0; k <= MaxIncludeFiles; ++k) body.push_back("(c in \"one.tvo\");");
    body.push_back("}");
    const auto messages = CompileForMessages(body, {{"one.tvo", "script Main;\none;\n"}});
    EXPECT_EQ(messages, std::vector<std::string>{"Include file " + dir.path() + "/Main.tvo needs more than " +
                                                 IntToStr(MaxIncludeFiles) + " include files!"});
    EXPECT_TRUE(Captured.empty());
    // one file fewer is read whole
    ResetRunState();
    body.erase(body.begin() + 1);
    const auto runs = Compile(body, {{"one.tvo", "script Main;\none;\n"}});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].size(), static_cast<size_t>(MaxIncludeFiles) + 1);
}

TEST_F(IncludeTest, IncludedTextHasABound) {
    // A fan-out tree of a few small files that brings in more than the bound: each file
    // is one long line, included 20 times by the middle file, which the main script
    // includes 14 times: 280 reads of 1 MB.
    const std::string big = "script Main;\nbig;" + std::string(1 << 20, 'x') + "\n";
    std::string mid = "script Main;\n$INCLUDE {\n";
    for (int k = 0; k < 20; ++k) mid += "(b in \"big.tvo\");\n";
    mid += "}\n";
    Lines body = {"$INCLUDE {"};
    for (int k = 0; k < 14; ++k) body.push_back("(m in \"mid.tvo\");");
    body.push_back("}");
    const auto messages = CompileForMessages(body, {{"big.tvo", big}, {"mid.tvo", mid}});
    EXPECT_EQ(messages, std::vector<std::string>{"Include file " + dir.path() +
                                                 "/mid.tvo needs more than 256 MB of included text!"});
    EXPECT_TRUE(Captured.empty());
    // under the bound the tree is read whole
    ResetRunState();
    body.resize(11);
    body.push_back("}");
    const auto runs = Compile(body, {{"big.tvo", big}, {"mid.tvo", mid}});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].size(), 10u * 20u + 1u);
}

// Expanding all blocks in one pass must give what the per-block model gives: expand the
// first block, clean the text, run the three reductions over all of it again.
TEST_F(IncludeTest, OnePassMatchesAReRunPerBlock) {
    auto blank = [](const std::string& l) { return l.empty() || l == "\r" || l == "\t"; };
    auto dropBlank = [&](Lines& lines) { lines.erase(std::remove_if(lines.begin(), lines.end(), blank), lines.end()); };
    auto reduce = [&](Lines lines) {
        for (std::string& l : lines) l.erase(0, std::min(l.find_first_not_of(" \t"), l.size()));
        dropBlank(lines);
        for (std::string& l : lines)
            if (l.find_first_of(";{") != std::string::npos) l.resize(l.find_first_of(";{") + 1);
        bool in = false;
        Lines kept;
        for (const std::string& l : lines) {
            bool endMark = l.size() >= 2 && l.compare(l.size() - 2, 2, "*/") == 0;
            if (l.rfind("/*", 0) == 0)
                in = true;
            else if (l.rfind("*/", 0) == 0 || endMark)
                in = false;
            else if (l[0] != '*' && !in)
                kept.push_back(l);
        }
        return kept;
    };
    auto isOpening = [](const std::string& l) { return UpperCase(l.substr(0, 8)) == "$INCLUDE"; };
    auto model = [&](const std::string& path, int& expansions) {
        ResetRunState();
        Lines text = LoadScript(path);
        text.erase(std::remove_if(text.begin(), text.end(), [](const std::string& l) {
                       return l.empty() || l == "\r" || l[0] == '#' || l == " " || l == "\t";
                   }), text.end());
        text = reduce(text);
        expansions = 0;
        while (std::any_of(text.begin(), text.end(), isOpening)) {
            if (++expansions > 40) return Lines{"too deep"};
            int64_t open = -1, close = -1;
            for (size_t i = 0; i < text.size() && close < 0; ++i) {
                if (isOpening(text[i]))
                    open = static_cast<int64_t>(i);
                else if (open >= 0 && text[i][0] == '}')
                    close = static_cast<int64_t>(i);
            }
            if (close < 0) return Lines{"unclosed"};
            Lines spliced(text.begin(), text.begin() + open);
            for (int64_t i = open + 1; i < close; ++i) {
                const std::string entry = Copy(text[i], 2, Length(text[i]) - 3);
                const int64_t marker = Pos("in \"", entry);
                if (marker == 0 || !ResolveIncludePath(Unquote(Copy(entry, marker + 3, Length(entry))))) continue;
                for (const std::string& l : DropBlankLines(ReadScriptLines(GetIncludePath())))
                    if (l.rfind("script", 0) && l.rfind("!script", 0)) spliced.push_back(l);
            }
            spliced.insert(spliced.end(), text.begin() + close + 1, text.end());
            dropBlank(spliced);
            text = reduce(spliced);
        }
        dropBlank(text);
        return text;
    };
    const std::vector<std::string> words = {
        "a;", "b{ c", "  d;", "\t#h", "/*", "*/", "e */", "/* f */", "* g", "   ", "}", "};", "} x",
        "$VAR {", "$ITEMS {", "create form [F];", "F {", "$INCLUDE {", "$include {", "(A in \"a.tvo\");",
        "(B in \"b.tvo\");", "(Gone in \"none.tvo\");", "(C in \"c.tvo\");", "script Main;", "x = 1;;"};
    int compared = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        unsigned s = seed;
        auto pick = [&](bool allowA, bool allowB) {
            for (;;) {
                s = s * 1103515245u + 12345u;
                const std::string& w = words[(s >> 16) % words.size()];
                if (!allowA && w.find("a.tvo") != std::string::npos) continue;
                if (!allowB && (w.find("b.tvo") != std::string::npos || isOpening(w))) continue;
                return w;
            }
        };
        auto fill = [&](int count, bool allowA, bool allowB) {
            std::string text;
            for (int i = 0; i < count; ++i) {
                if (allowB && pick(allowA, allowB).size() % 3 == 0)
                    text += std::string("$INCLUDE {\n") + (allowA && i % 2 ? "(A in \"a.tvo\");" : "(B in \"b.tvo\");") +
                            "\n}\n";
                else
                    text += pick(allowA, allowB) + "\n";
            }
            return text;
        };
        TempDir scripts;
        // a may include b; b and c include nothing; c declares another name
        scripts.write("a.tvo", "script Main;\n" + fill(5, false, true));
        scripts.write("b.tvo", (s % 4 ? "script Main;\n" : "") + fill(4, false, false));
        scripts.write("c.tvo", "script Other;\n" + fill(3, false, false));
        const std::string path = scripts.write("Main.tvo", Head + "script Main;\n" + fill(10, true, true));
        int expansions = 0;
        Lines reduced = model(path, expansions);
        if (reduced == Lines{"unclosed"} || reduced == Lines{"too deep"}) continue;
        Captured.clear();
        WrapContainers(reduced);
        ASSERT_EQ(Captured.size(), 1u);
        const Lines expected = Captured[0];
        ResetRunState();
        Captured.clear();
        CompileProject(path);
        ASSERT_EQ(Captured.size(), 1u) << "seed " << seed;
        EXPECT_EQ(Captured[0], expected) << "seed " << seed;
        compared += expansions > 0;
    }
    EXPECT_GT(compared, 100);
}

}  // namespace

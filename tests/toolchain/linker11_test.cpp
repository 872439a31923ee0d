// The version 1.1 linker, stage by stage and on whole scripts.
#include "CMessages.h"
#include "Dialogs.h"
#include "LinkerTest.h"
#include "NativeCodeCapture.h"
#include "NativeCodeFile.h"
#include "ScriptCompiler.h"
#include "ScriptLinker.h"
#include "ScriptText.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <pthread.h>
#include <sstream>
#include <unistd.h>

namespace {

// The list lives as long as the process and gets an entry for each link that reaches the runtime.
// Tests clear it before a link and then expect exactly one entry; an empty list means that the
// link stopped earlier.
std::vector<TLineArray>& Runs = CapturedNativeCode();

// " kind=" fills the six free positions 9 to 14 and "version=" the eight after the blank, so this
// line reads as kind TVK_SCRIPT, version 1.1. It starts with # in the first column, so the
// reductions drop it and it does not show up in the native code.
const std::string Head = "#PROJECT kind=TVK_SCRIPT; version=\"1.1\"";

// The line end follows the last line too, as in the native-code file, so the result can be
// compared with that file's bytes directly. No lines give an empty text.
std::string Join(const TLineArray& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

// A file that cannot be opened gives an empty text, which then fails the comparison with the
// expected native code instead of ending the test with an exception.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// These texts are compared with the linker list character for character, so they have to change
// together with the linker's own.
const TLineArray ReductionMessages = {
    "[Linker Information] Prepair for linking code",
    "[Linker Information]     Reducing tab and spacebar chars",
    "[Linker Information]     Reducing chars over ;",
    "[Linker Information]     Reducing all comments",
};

// The linker list of a link through every object stage.
TLineArray LinkMessages(int includes, const TLineArray& linked) {
    // The list has ten fixed lines, one more for each include block that is expanded and one for
    // each object head in the source, whether or not that object is kept. Two blocks and two heads
    // make 14 lines. The reduction lines come once, however many blocks follow.
    TLineArray m = ReductionMessages;
    for (int i = 0; i < includes; ++i) m.push_back("[Linker Information]     Including external files");
    m.push_back("[Linker Information]    Prepiring containers");
    m.push_back("[Linker Information] Prepairing objects");
    for (const std::string& name : linked) m.push_back("[Linker Information]     Linking object " + name);
    m.push_back("[Linker Information]     Deleting unsed objects ");
    m.push_back("[Linker Information] Expanding code back");
    m.push_back("[Linker Information] Finallize linking code ");
    m.push_back("[Linker Information] LINKING DONE");
    return m;
}

class Linker11 : public LinkerTest {
protected:
    void SetUp() override {
        // The captured runs outlive a single test, so what the test before left behind is dropped
        // first.
        Runs.clear();
        LinkerTest::SetUp();
    }

    // Links the lines and returns the native code that reached the runtime.
    TLineArray Link(const TLineArray& lines) {
        Runs.clear();
        StartLinking(lines);
        // This is EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a
        // value. After a failure the code goes on, so the next line must not call back() on an
        // empty list.
        EXPECT_EQ(Runs.size(), 1u);
        return Runs.empty() ? TLineArray{} : Runs.back();
    }
    // Starts from a file instead of lines, which the include tests need, because include files are
    // looked up beside the main script.
    TLineArray LinkFile(const std::string& path) {
        Runs.clear();
        LoadAndLink(path);
        EXPECT_EQ(Runs.size(), 1u);
        return Runs.empty() ? TLineArray{} : Runs.back();
    }
    int Count(const std::string& message) const {
        int n = 0;
        for (const std::string& m : Messages()) n += m == message;
        return n;
    }
};

// ---- reductions ----

struct ReductionCase {
    const char* name;
    TLineArray in, out;
};

TEST(Linker11Reductions, Rules) {
    const ReductionCase cases[] = {
        {"hash in the first column only", {Head, "#note", "  #note", "a;"}, {"#note", "a;"}},
        {"leading blanks and tabs", {"  \t x = 1;", "\t \t", "a b \t", "\xA0x"}, {"x = 1;", "a b \t", "\xA0x"}},
        {"cut after the first ; or {", {"main { x", "x = 1;;", "property t=\"a;b\";", "a{;"}, {"main {", "x = 1;", "property t=\"a;", "a{"}},
        {"cut in long lines",
         {"0123456789abcde{", "0123456789abcdef;x", "property title=\"Button 12\"; free", "0123456789abcdefghijklmnopqrstuvwxyz",
          "abcdefghijklmnopqrstuvwxyz{0123456789;", "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEF;;"},
         {"0123456789abcde{", "0123456789abcdef;", "property title=\"Button 12\";", "0123456789abcdefghijklmnopqrstuvwxyz",
          "abcdefghijklmnopqrstuvwxyz{", "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEF;"}},
        {"three-line comment", {"/*", "text", "*/", "a;"}, {"a;"}},
        {"closing mark ends a text line", {"/*", "text */", "a;"}, {"a;"}},
        {"one-line comment stays open", {"/* c */", "b;", "c;", "d */", "e;"}, {"e;"}},
        {"closing mark outside a comment", {"x */", "*/", "a;"}, {"a;"}},
        {"star lines everywhere", {"* framed", "a;", "/*", "* inner", "*/", "*"}, {"a;"}},
        {"closing mark cut away", {"/*", "done; */", "a;"}, {}},
        {"opening mark after the cut", {"a; /*", "b;"}, {"a;", "b;"}},
        {"only hash lines", {Head}, {}},
        {"short lines", {"/", "*", "}", "$"}, {"/", "}", "$"}},
    };
    for (const ReductionCase& c : cases) EXPECT_EQ(ReduceLines(c.in), c.out) << c.name;
}

// The pipeline's lines are views split from the whole file: they must be the lines that
// the text-file reader gives.
TEST(ScriptText, ViewsSplitLikeTheTextFileReader) {
    std::vector<std::string> texts = {"", "a", "a\n", "a\r\nb", "\r\n\r\n", "a\rb\r\r\nc\r", "x\x1ay\nz",
                                      "\x1a", "\n\n\n", "ab\r", std::string("a\0b\n", 4)};
    const std::string alphabet("ab \r\n\x1a;\0", 8);
    unsigned seed = 7;
    for (int i = 0; i < 300; ++i) {
        std::string t;
        for (int k = 0; k < 40; ++k) {
            seed = seed * 1103515245u + 12345u;
            t += alphabet[(seed >> 16) % alphabet.size()];
        }
        texts.push_back(t);
    }
    // lengths around the splitter's 16-byte steps, with breaks few or many
    for (int length = 0; length < 200; ++length) {
        std::string t;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            const unsigned r = (seed >> 16) % 64;
            t += r < 3 ? '\n' : r < 5 ? '\r' : r == 5 ? '\x1a' : static_cast<char>('a' + r % 26);
        }
        texts.push_back(t);
    }
    for (const std::string& text : texts) {
        std::string copy = text;
        EXPECT_EQ(LinesOf(SplitTextViews(copy)), SplitTextLines(text)) << text;
    }
}

TEST_F(Linker11, ReductionMessagesComeOnceAtTheStart) {
    TLineArray native = Link({Head, "  a;", "b; c"});
    EXPECT_EQ(native, (TLineArray{"a;", "b;"}));
    EXPECT_EQ(Messages(), LinkMessages(0, {}));
}

TEST_F(Linker11, LinkerListIsClearedWhenLinkingStarts) {
    // Planted before the link; the list can only begin with the first reduction message if this
    // line has been removed.
    list_.Items().Add("old line");
    Link({"a;"});
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().front(), ReductionMessages.front());
}

// ---- include entries and blocks ----

TEST(Linker11Includes, EntryFile) {
    // The expected names start four characters after the first lower-case "in" and leave out the
    // last three characters of the entry. In (Main in "lib.tvo"); that "in" sits inside the label
    // at position 4, so the name starts at position 8, the n of the real "in". Without a
    // lower-case "in" the name is empty.
    const struct {
        const char* entry;
        const char* file;
    } cases[] = {
        {"(Lib in \"lib.tvo\");", "lib.tvo"},
        {"(in \"lib.tvo\");", "lib.tvo"},
        {"(Lib in \"sub\\lib.tvo\");", "sub\\lib.tvo"},
        // the "in" of the label is found first
        {"(Main in \"lib.tvo\");", "n \"lib.tvo"},
        {"(Lib IN \"LIB.TVO\");", ""},
        {"();", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(IncludeEntryFile(c.entry), c.file) << c.entry;
}

struct IncludeCase {
    const char* name;
    TLineArray main;
    std::map<std::string, TLineArray> files;  // beside the main script
    TLineArray native;
    // Counts the blocks that are replaced, not the files read: one block with three entries counts
    // 1, while an empty block, or one whose file is missing, counts as well.
    int expansions;
    const char* scriptName;  // nullptr: not checked
};

TEST_F(Linker11, IncludeBlocks) {
    const IncludeCase cases[] = {
        {"lower-case opening, file beside the script",
         {"script Main;", "a;", "$include {", "(Lib in \"lib.tvo\");", "}", "b;"},
         {{"lib.tvo", {"c;"}}},
         {"script Main;", "a;", "c;", "b;"},
         1,
         "Main"},
        {"empty label", {"a;", "$INCLUDE {", "(in \"lib.tvo\");", "}"}, {{"lib.tvo", {"c;"}}}, {"a;", "c;"}, 1, nullptr},
        {"label holding \"in\" names no file",
         {"a;", "$INCLUDE {", "(Main in \"lib.tvo\");", "}", "b;"},
         {{"lib.tvo", {"c;"}}},
         {"a;", "b;"},
         1,
         nullptr},
        {"lines left out of an include file, reductions on the rest",
         {"script Main;", "a;", "$INCLUDE {", "(Lib in \"lib.tvo\");", "}", "b;"},
         {{"lib.tvo",
           {Head, "script Lib;", "!script;", "Script Lib;", "  script Inner;", "  #kept", "#dropped", "", "\t c;  d",
            "/* x", "*/"}}},
         {"script Main;", "a;", "Script Lib;", "script Inner;", "#kept", "c;", "b;"},
         1,
         "Main"},
        {"the last script line of the text names the script",
         {"script Main;", "$INCLUDE {", "(A in \"a.tvo\");", "}", "$INCLUDE {", "(B in \"b.tvo\");", "}"},
         {{"a.tvo", {"  script Inner;"}}, {"b.tvo", {"b;"}}},
         {"script Main;", "script Inner;", "b;"},
         2,
         "Inner"},
        {"entries in order, several per block",
         {"$INCLUDE {", "(B in \"b.tvo\");", "(A in \"a.tvo\");", "(B in \"b.tvo\");", "}"},
         {{"a.tvo", {"a;"}}, {"b.tvo", {"b1;", "b2;"}}},
         {"b1;", "b2;", "a;", "b1;", "b2;"},
         1,
         nullptr},
        {"a block closed by }; runs to the next }",
         {"a;", "$INCLUDE {", "(Lib in \"lib.tvo\");", "};", "x;", "}", "b;"},
         {{"lib.tvo", {"c;"}}},
         {"a;", "c;", "b;"},
         1,
         nullptr},
        {"a } before the opening line is not its closing",
         {"$VAR {", "}", "$INCLUDE {", "(Lib in \"lib.tvo\");", "}"},
         {{"lib.tvo", {"c;"}}},
         {"BEGIN VAR", "END VAR", "c;"},
         1,
         nullptr},
        {"two openings before one closing",
         {"$INCLUDE {", "x;", "$INCLUDE {", "(Lib in \"lib.tvo\");", "}", "y;", "}", "b;"},
         {{"lib.tvo", {"c;"}}},
         {"b;"},
         2,
         nullptr},
        {"missing file, empty block",
         {"a;", "$INCLUDE {", "(Gone in \"missing.tvo\");", "}", "$INCLUDE {", "}", "b;"},
         {},
         {"a;", "b;"},
         2,
         nullptr},
        {"a folder is no include file",
         {"a;", "$INCLUDE {", "(Dir in \"lib.tvo\");", "}"},
         {{"lib.tvo/x.tvo", {"c;"}}},
         {"a;"},
         1,
         nullptr},
        {"nested block looked up beside the main script",
         {"a;", "$INCLUDE {", "(Sub in \"sub\\outer.tvo\");", "}"},
         {{"sub/outer.tvo", {"o;", "$INCLUDE {", "(Deep in \"inner.tvo\");", "}"}},
          {"inner.tvo", {"main folder;"}},
          {"sub/inner.tvo", {"sub folder;"}}},
         {"a;", "o;", "main folder;"},
         2,
         nullptr},
        {"file name matched without regard to case",
         {"a;", "$INCLUDE {", "(Lib in \"SUB\\Lib.TVO\");", "}"},
         {{"sub/lib.tvo", {"c;"}}},
         {"a;", "c;"},
         1,
         nullptr},
        {"an open comment in an include file hides the rest",
         {"a;", "$INCLUDE {", "(Lib in \"lib.tvo\");", "}", "b;", "c;"},
         {{"lib.tvo", {"/* never closed"}}},
         {"a;"},
         1,
         nullptr},
        {"indented # line goes in the second pass", {"  #note", "$INCLUDE {", "}", "b;"}, {}, {"b;"}, 1, nullptr},
        {"indented # line stays without include blocks", {"  #note", "b;"}, {}, {"#note", "b;"}, 0, nullptr},
        {"indented # line after the block goes too", {"$INCLUDE {", "}", "  #note", "b;"}, {}, {"b;"}, 1, nullptr},
        {"indented # line of an include file stays when no block follows",
         {"a;", "$INCLUDE {", "(Lib in \"lib.tvo\");", "}"},
         {{"lib.tvo", {"  #kept", "c;"}}},
         {"a;", "#kept", "c;"},
         1,
         nullptr},
        {"indented # line of an include file goes when a later block runs",
         {"$INCLUDE {", "(Lib in \"lib.tvo\");", "}", "$INCLUDE {", "}", "b;"},
         {{"lib.tvo", {"  #gone", "c;"}}},
         {"c;", "b;"},
         2,
         nullptr},
        {"included lines land inside the container",
         {"$ITEMS {", "create form [F];", "}", "$OBJECTS {", "$INCLUDE {", "(Lib in \"lib.tvo\");", "}", "}"},
         {{"lib.tvo", {"F {", "  property a=1;", "}"}}},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "property a=1;", "OBJF END",
          "END OBJECTS"},
         1,
         nullptr},
    };
    for (const IncludeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, lines] : c.files) dir.write(name, Join(lines));
        TLineArray main = c.main;
        main.insert(main.begin(), Head);
        TLineArray native = LinkFile(dir.write("main.tvo", Join(main)));
        EXPECT_EQ(native, c.native);
        EXPECT_EQ(Count("[Linker Information]     Including external files"), c.expansions);
        for (const std::string& m : ReductionMessages) EXPECT_EQ(Count(m), 1) << m;
        if (c.scriptName) {
            EXPECT_EQ(GetLinkedScriptName(), c.scriptName);
        }
    }
}

TEST_F(Linker11, ScriptNameStaysWithoutIncludeBlocks) {
    TempDir dir;
    dir.write("lib.tvo", "c;\r\n");
    LinkFile(dir.write("a.tvo", Join({Head, "script First;", "$INCLUDE {", "(L in \"lib.tvo\");", "}"})));
    ASSERT_EQ(GetLinkedScriptName(), "First");
    // This script has no include block, so its own name is not taken over and the name of the link
    // before stays. The assertion above makes sure that there was a name to keep.
    LinkFile(dir.write("b.tvo", Join({Head, "script Second;", "a;"})));
    EXPECT_EQ(GetLinkedScriptName(), "First");
}

TEST_F(Linker11, IncludeFileInCurrentFolderComesFirst) {
    TempDir work, scripts;
    work.write("lib.tvo", "current;\r\n");
    scripts.write("lib.tvo", "beside;\r\n");
    std::string main = scripts.write("main.tvo", Join({Head, "$INCLUDE {", "(L in \"lib.tvo\");", "}"}));
    std::string old = GetCurrentDir();
    // The current folder belongs to the whole process. It is changed just around the link and set
    // back before the result is checked, so that a failing comparison cannot leave later tests in
    // a folder that is about to go.
    ASSERT_EQ(::chdir(work.path().c_str()), 0);
    TLineArray native = LinkFile(main);
    ASSERT_EQ(::chdir(old.c_str()), 0);
    EXPECT_EQ(native, (TLineArray{"current;"}));
}

// Many include blocks are expanded by a loop, not by ever deeper calls.
TEST_F(Linker11, ThousandsOfIncludeBlocksOnASmallStack) {
    TempDir dir;
    dir.write("one.tvo", "x;\r\n");
    TLineArray main = {Head};
    // One entry per block keeps the total at 3000 files, below the limit of 10000, so the number
    // of blocks is the only thing put to the test.
    const int blocks = 3000;
    for (int i = 0; i < blocks; ++i) {
        main.push_back("$INCLUDE {");
        main.push_back("(One in \"one.tvo\");");
        main.push_back("}");
    }
    struct Job {
        std::string path;
        size_t lines = 0;
    } job{dir.write("main.tvo", Join(main))};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // With 256 KB for 3000 blocks, a call per block would have about 87 bytes of stack for its
    // frame, so a recursive expansion would overflow here.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes;
    // the job therefore travels through the void pointer.
    auto run = [](void* arg) -> void* {
        Job* j = static_cast<Job*>(arg);
        Runs.clear();
        LoadAndLink(j->path);
        // 0 stands for anything other than exactly one run and makes the comparison after the join
        // fail. No gtest check is needed inside the thread.
        j->lines = Runs.size() == 1 ? Runs[0].size() : 0;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
    // The join has to come before job.lines is read and before job goes out of scope, since the
    // thread works on it through a pointer.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.lines, static_cast<size_t>(blocks));
    EXPECT_EQ(Count("[Linker Information]     Including external files"), blocks);
}

// Include problems end the link with an error and a box naming the file.
struct IncludeErrorCase {
    const char* name;
    TLineArray main;
    std::map<std::string, TLineArray> files;
    const char* message;  // "%" stands for the folder of the scripts
};

// Builds d1.tvo to dN.tvo, where each file but the last has a line of its own followed by a block
// for the next. For 2 files, d1 holds "l1;" and a block naming d2, and d2 holds "end;".
std::map<std::string, TLineArray> IncludeChain(int files) {
    std::map<std::string, TLineArray> chain;
    for (int i = 1; i < files; ++i)
        chain["d" + std::to_string(i) + ".tvo"] = {"l" + std::to_string(i) + ";", "$INCLUDE {",
                                                   "(D in \"d" + std::to_string(i + 1) + ".tvo\");", "}"};
    chain["d" + std::to_string(files) + ".tvo"] = {"end;"};
    return chain;
}

// Every file but the last includes the next one `width` times.
std::map<std::string, TLineArray> IncludeFanOut(int files, int width) {
    // The files on disk stay few while the reads multiply. With 5 files and a width of 10, the
    // last file alone is asked for 10000 times, after 1111 reads of the four files above it.
    std::map<std::string, TLineArray> tree;
    for (int i = 1; i < files; ++i) {
        TLineArray& lines = tree["w" + std::to_string(i) + ".tvo"];
        lines.push_back("$INCLUDE {");
        for (int k = 0; k < width; ++k) lines.push_back("(W in \"w" + std::to_string(i + 1) + ".tvo\");");
        lines.push_back("}");
    }
    tree["w" + std::to_string(files) + ".tvo"] = {"end;"};
    return tree;
}

// A file of one long line, included `width` times by a middle file that the main script
// includes `blocks` times.
std::map<std::string, TLineArray> IncludeBigFanOut() {
    TLineArray mid = {"$INCLUDE {"};
    for (int k = 0; k < 20; ++k) mid.push_back("(B in \"big.tvo\");");
    mid.push_back("}");
    // 14 entries for mid.tvo with 20 entries each make 280 reads of a text of 1 MB, which passes
    // 256 MB with just 294 files at depth two, so neither of the other limits steps in. Everything
    // after "big;" is cut by the reductions, so the bound has to count the text as it is read, not
    // what is kept.
    return {{"big.tvo", {"big;" + std::string(1 << 20, 'x')}}, {"mid.tvo", mid}};
}

// The entries stand in one single block, so the file count can be passed without any nesting.
TLineArray IncludeMany(const std::string& entry, int count) {
    TLineArray lines = {"a;", "$INCLUDE {"};
    for (int k = 0; k < count; ++k) lines.push_back(entry);
    lines.push_back("}");
    return lines;
}

TEST_F(Linker11, IncludeProblemsStopTheLink) {
    // Lets the box be checked without a user: its text is found in the captured standard error
    // further down.
    SetUnattendedBoxes(true);
    // Each limit is passed by the smallest step where that is cheap: 65 files in a chain, 10001
    // entries in a block. In the case of two files including each other, the entry A.TVO is
    // recognised as a.tvo, already open, and the message keeps the spelling of the entry.
    const IncludeErrorCase cases[] = {
        {"opening line without closing line",
         {"a;", "$INCLUDE {", "(Lib in \"lib.tvo\");", "};"},
         {{"lib.tvo", {"c;"}}},
         "Include block without closing line \"}\" in %/main.tvo"},
        {"unclosed block brought in by an include file",
         {"a;", "$INCLUDE {", "(Lib in \"lib.tvo\");", "}", "b;"},
         {{"lib.tvo", {"c;", "$INCLUDE {", "(Lib2 in \"lib2.tvo\");"}}},
         "Include block without closing line \"}\" in %/lib.tvo"},
        {"script includes itself",
         {"a;", "$INCLUDE {", "(Me in \"main.tvo\");", "}"},
         {},
         "Include file includes itself: %/main.tvo"},
        {"include files include each other",
         {"a;", "$INCLUDE {", "(A in \"a.tvo\");", "}"},
         {{"a.tvo", {"x;", "$INCLUDE {", "(B in \"b.tvo\");", "}"}},
          {"b.tvo", {"y;", "$INCLUDE {", "(A in \"A.TVO\");", "}"}}},
         "Include file includes itself: %/A.TVO"},
        {"include files nested too deep",
         {"a;", "$INCLUDE {", "(D in \"d1.tvo\");", "}"},
         IncludeChain(MaxIncludeDepth + 1),
         "Include files nested deeper than 64 levels: %/d65.tvo"},
        {"include files that include others many times",
         {"a;", "$INCLUDE {", "(W in \"w1.tvo\");", "}"},
         IncludeFanOut(5, 10),
         "More than 10000 include files: %/w5.tvo"},
        {"one block of more entries than the file limit",
         IncludeMany("(W in \"w.tvo\");", MaxIncludeFiles + 1),
         {{"w.tvo", {"w;"}}},
         "More than 10000 include files: %/w.tvo"},
        {"include files that bring in more text than the bound",
         IncludeMany("(M in \"mid.tvo\");", 14),
         IncludeBigFanOut(),
         "More than 256 MB of included text: %/big.tvo"},
    };
    for (const IncludeErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, lines] : c.files) dir.write(name, Join(lines));
        TLineArray main = c.main;
        main.insert(main.begin(), Head);
        std::string path = dir.write("main.tvo", Join(main));
        std::string message = c.message;
        // Each message of the table holds one "%". A new case without it would make replace throw,
        // because find would give npos.
        message.replace(message.find('%'), 1, dir.path());
        Runs.clear();
        ::testing::internal::CaptureStderr();
        LoadAndLink(path);
        std::string box = ::testing::internal::GetCapturedStderr();
        // The problem is reported in the list and in the box, LoadAndLink returns normally, and
        // nothing reaches the runtime, not even the lines before the faulty block.
        EXPECT_TRUE(Runs.empty());
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back(), "[Linker Error] " + message);
        EXPECT_NE(box.find(message), std::string::npos) << box;
    }
}

TEST_F(Linker11, DeepestIncludeChainIsExpanded) {
    TempDir dir;
    // This is the other side of the depth limit: a chain of exactly MaxIncludeDepth files passes,
    // while one file more is refused in the test above.
    for (const auto& [name, lines] : IncludeChain(MaxIncludeDepth)) dir.write(name, Join(lines));
    TLineArray native = LinkFile(dir.write("main.tvo", Join({Head, "$INCLUDE {", "(D in \"d1.tvo\");", "}"})));
    TLineArray expected;
    // Each file has its own line in front of its block, so the lines come out from the outermost
    // file inwards: l1; to l63; and then end; from the 64th file.
    for (int i = 1; i < MaxIncludeDepth; ++i) expected.push_back("l" + std::to_string(i) + ";");
    expected.push_back("end;");
    EXPECT_EQ(native, expected);
}

// The expansion reduces only the included lines; the result must be that of the
// four reductions run over the whole spliced text, as a plain model does it.
TEST_F(Linker11, IncludeExpansionMatchesFullReductions) {
    // Mixes plain lines with those that the reductions and the include stage treat specially:
    // comment marks, star and hash lines, cut lines, blocks, entries and script lines. The include
    // files have names of their own because a file in the current folder would be taken before the
    // one beside the script.
    const std::vector<std::string> words = {
        "a;", "b{ c", "  d;", "\t#h", "#x", "/*", "*/", "e */", "/* f */", "* g", "", "   ", "}", "};",
        "$VAR {", "$INCLUDE {", "$include {", "(A in \"l11diff_a.tvo\");", "(B in \"l11diff_b.tvo\");",
        "(Gone in \"none.tvo\");", "script S;", "  script T;", "x = 1;;"};
    // a may include b, b includes nothing: every chain ends
    auto pick = [&](unsigned& seed, bool allowA, bool allowB) {
        // Draws again until a permitted word comes up. The seed is a reference, so each draw moves
        // the sequence on. Without allowB the opening lines are refused too, which keeps b.tvo
        // free of blocks.
        for (;;) {
            seed = seed * 1103515245u + 12345u;
            const std::string& w = words[(seed >> 16) % words.size()];
            if (!allowA && w.find("l11diff_a") != std::string::npos) continue;
            if (!allowB && w.find("l11diff_b") != std::string::npos) continue;
            if (!allowB && (w == "$INCLUDE {" || w == "$include {")) continue;
            return w;
        }
    };
    // The plain version of the include stage: reduce everything, replace one block, reduce
    // everything again, until no block is left. It is slow but easy to check, and it counts the
    // blocks in expansions for the comparison with the linker list.
    auto model = [&](const TempDir& dir, TLineArray text, int& expansions) {
        text = ReduceLines(text);
        expansions = 0;
        while (HasIncludeDirective(text)) {
            ++expansions;
            int64_t open = -1, close = -1;
            // Finds the first closing line behind an opening and the last opening in front of it.
            // For }, $INCLUDE {, $INCLUDE {, entry, } this gives open = 2 and close = 4: the
            // leading } is ignored because open is still -1, and once close is set neither index
            // moves again.
            for (size_t i = 0; i < text.size(); ++i) {
                std::string head = UpperCase(text[i].substr(0, 8));
                if (head == "$INCLUDE" && close < 0) open = static_cast<int64_t>(i);
                if (text[i] == "}" && open >= 0 && close < 0) close = static_cast<int64_t>(i);
            }
            // A marker for a script that the linker refuses with an error. None of the words can
            // produce this line, so it cannot be mistaken for a real result.
            if (close < 0) return TLineArray{"unclosed"};
            TLineArray spliced(text.begin(), text.begin() + open);
            for (int64_t i = open + 1; i < close; ++i) {
                std::string file = dir.path() + "/" + IncludeEntryFile(text[i]);
                // An entry without a file name or with a missing file adds nothing, but its line
                // disappears with the block all the same.
                if (IncludeEntryFile(text[i]).empty() || !FileExists(file)) continue;
                // rfind with position 0 gives 0 when the line starts with the text and something
                // else when it does not. A line is thus kept when it starts with none of the
                // three, compared with case and before any trimming, so "  script T;" stays in.
                for (const std::string& l : ReadTextLines(file))
                    if (l.rfind("#PROJECT", 0) && l.rfind("script", 0) && l.rfind("!script", 0)) spliced.push_back(l);
            }
            spliced.insert(spliced.end(), text.begin() + close + 1, text.end());
            // Here the reductions run again over the old and the new lines together. An unclosed
            // comment from an include file therefore also hides the lines that follow the block in
            // the including file.
            text = ReduceLines(spliced);
        }
        return text;
    };
    SetUnattendedBoxes(true);
    int compared = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        unsigned s = seed;
        TempDir dir;
        TLineArray a, b, main = {Head};
        // mostly whole blocks, with stray lines of every kind between them
        auto fill = [&](TLineArray& lines, int count, bool allowA, bool allowB) {
            for (int i = 0; i < count; ++i) {
                // The length of a drawn word serves as a coin: a length divisible by three adds a
                // whole block, any other adds a single drawn word. Stray opening and closing lines
                // from the words can still break up a block, which is wanted.
                if (allowB && pick(s, allowA, allowB).size() % 3 == 0) {
                    lines.push_back("$INCLUDE {");
                    lines.push_back(allowA && i % 2 ? "(A in \"l11diff_a.tvo\");" : "(B in \"l11diff_b.tvo\");");
                    lines.push_back("}");
                } else {
                    lines.push_back(pick(s, allowA, allowB));
                }
            }
        };
        fill(a, 5, false, true);
        fill(b, 4, false, false);
        fill(main, 10, true, true);
        dir.write("l11diff_a.tvo", Join(a));
        dir.write("l11diff_b.tvo", Join(b));
        std::string path = dir.write("main.tvo", Join(main));
        int expansions = 0;
        TLineArray reduced = model(dir, main, expansions);
        // Scripts with an unclosed block stop the link before the runtime, so there would be no
        // native code to compare; the error itself has its own test.
        if (reduced == TLineArray{"unclosed"}) continue;
        Runs.clear();
        // The stages after the includes are run on the model's lines, so both sides are compared
        // as native code and a difference can only come from the include stage.
        PrepareContainers(reduced);
        ASSERT_EQ(Runs.size(), 1u);
        // Copied, because the list is cleared before the real link runs.
        TLineArray expected = Runs[0];
        ::testing::internal::CaptureStderr();
        Runs.clear();
        LoadAndLink(path);
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(Runs.size(), 1u) << "seed " << seed;
        EXPECT_EQ(Runs[0], expected) << "seed " << seed;
        EXPECT_EQ(Count("[Linker Information]     Including external files"), expansions) << "seed " << seed;
        // Counts the rounds in which at least one block was expanded. The final check on this
        // number keeps the test from passing when the generated scripts hardly ever hold a
        // complete block.
        compared += expansions > 0;
    }
    EXPECT_GT(compared, 100);
}

// ---- containers ----

TEST(Linker11Containers, Tags) {
    // A container line gives its text without the $ and the last two characters: "$VAR {" gives
    // VAR, but "$VAR{" gives VA. A closing line repeats the name opened last, so the } of main
    // inside $CODE also becomes END CODE. Lines from upper-case ITEMS, OBJECT and OBJECTS
    // containers are wrapped in a tag and a final %, by which the later stages know them.
    const ReductionCase cases[] = {
        {"items container", {"$ITEMS {", "create form [Form1];", "}"},
         {"ITEMS%BEGIN ITEMS%", "ITEMS%create form [Form1];%", "ITEMS%END ITEMS%"}},
        {"untagged containers", {"$VAR {", "var x=1;", "}", "$CODE {", "main {", "x;", "}", "}"},
         {"BEGIN VAR", "var x=1;", "END VAR", "BEGIN CODE", "main {", "x;", "END CODE", "END CODE"}},
        {"objects container and its definitions",
         {"$OBJECTS {", "F {", "property a=1;", "}", "}"},
         {"OBJECT%BEGIN OBJECTS%", "OBJECT%F {%", "OBJECT%property a=1;%", "OBJECT%END OBJECTS%",
          "OBJECT%END OBJECTS%"}},
        {"object container", {"$OBJECT {", "}", "x;"}, {"OBJECT%BEGIN OBJECT%", "OBJECT%END OBJECT%", "OBJECT%x;%"}},
        {"show line keeps the container open", {"$VAR {", "$SHOWFORM;", "}", "$SHOWFORM!"},
         {"BEGIN VAR", "BEGIN SHOWFORM END", "END VAR", "BEGIN SHOWFORM END"}},
        {"names are cut unchecked", {"$SHOWFORM", "$showform;", "$VAR{", "$", "}"},
         {"BEGIN SHOWFO", "BEGIN showfor", "BEGIN VA", "BEGIN ", "END "}},
        {"lower-case names are not tagged", {"$objects {", "F {", "}", "$items {", "x;"},
         {"BEGIN objects", "F {", "END objects", "BEGIN items", "x;"}},
        {"the items tag runs on to the next $ line", {"$ITEMS {", "}", "x;", "!y", "z;", "$CODE {", "w;"},
         {"ITEMS%BEGIN ITEMS%", "ITEMS%END ITEMS%", "ITEMS%x;%", "!y", "z;", "BEGIN CODE", "w;"}},
        {"after the objects, ! and the show line end the tag for themselves",
         {"$OBJECTS {", "}", "!script;", "x;", "$SHOWFORM;", "y;"},
         {"OBJECT%BEGIN OBJECTS%", "OBJECT%END OBJECTS%", "!script;", "OBJECT%x;%", "BEGIN SHOWFORM END",
          "OBJECT%y;%"}},
        {"lines before the first container", {"script Hello;", "}", "x;"}, {"script Hello;", "END ", "x;"}},
        {"no lines", {}, {}},
    };
    for (const ReductionCase& c : cases) EXPECT_EQ(TagContainers(c.in), c.out) << c.name;
}

// ---- object linking ----

struct ObjectCase {
    const char* name;
    TLineArray source;  // reduced lines, no head
    TLineArray native;
    TLineArray linked;  // names of the "Linking object" messages
};

TEST_F(Linker11, ObjectStages) {
    const TLineArray twoObjects = {"$OBJECTS {", "Form1 {", "property a=1;", "property b=2;", "}",
                                   "Button1 {", "property c=3;", "event onclick=onclose;", "}", "}"};
    auto with = [](TLineArray a, const TLineArray& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const ObjectCase cases[] = {
        {"every object created",
         with({"$ITEMS {", "create form [Form1];", "create button [Button1];", "}"}, twoObjects),
         {"BEGIN ITEMS", "create form [Form1];", "create button [Button1];", "END ITEMS", "BEGIN OBJECTS",
          "OBJFORM1 START", "property a=1;", "property b=2;", "OBJFORM1 END", "OBJBUTTON1 START", "property c=3;",
          "event onclick=onclose;", "OBJBUTTON1 END", "END OBJECTS"},
         {"Form1", "Button1"}},
        {"an object nothing creates",
         with({"$ITEMS {", "create form [Form1];", "}"}, twoObjects),
         {"BEGIN ITEMS", "create form [Form1];", "END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START", "property a=1;",
          "property b=2;", "OBJFORM1 END", "END OBJECTS"},
         {"Form1", "Button1"}},
        {"the order of the definitions counts, not that of the items",
         with({"$ITEMS {", "create button [Button1];", "create form [form1];", "create label [FORM1];", "}"},
              twoObjects),
         {"BEGIN ITEMS", "create button [Button1];", "create form [form1];", "create label [FORM1];", "END ITEMS",
          "BEGIN OBJECTS", "OBJFORM1 START", "property a=1;", "property b=2;", "OBJFORM1 END", "OBJBUTTON1 START",
          "property c=3;", "event onclick=onclose;", "OBJBUTTON1 END", "END OBJECTS"},
         {"Form1", "Button1"}},
        {"names compared without regard to case",
         {"$ITEMS {", "create button [mybutton];", "}", "$OBJECTS {", "MyButton {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create button [mybutton];", "END ITEMS", "BEGIN OBJECTS", "OBJMYBUTTON START",
          "property a=1;", "OBJMYBUTTON END", "END OBJECTS"},
         {"MyButton"}},
        {"the item word is not looked at",
         {"$ITEMS {", "add label [L1];", "}", "$OBJECTS {", "L1 {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "add label [L1];", "END ITEMS", "BEGIN OBJECTS", "OBJL1 START", "property a=1;",
          "OBJL1 END", "END OBJECTS"},
         {"L1"}},
        {"a head without its blank loses a letter",
         {"$ITEMS {", "create form [Form1];", "}", "$OBJECTS {", "Form1{", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [Form1];", "END ITEMS", "BEGIN OBJECTS", "END OBJECTS"},
         {"Form"}},
        {"a blank in an object name ends its key",
         {"$ITEMS {", "create form [My Form];", "}", "$OBJECTS {", "My Form {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [My Form];", "END ITEMS", "BEGIN OBJECTS", "END OBJECTS"},
         {"My Form"}},
        {"an item naming the part before the blank keeps the rest of every line",
         {"$ITEMS {", "create form [my];", "}", "$OBJECTS {", "My Form {", "property a=1;", "START", "}", "}"},
         {"BEGIN ITEMS", "create form [my];", "END ITEMS", "BEGIN OBJECTS", "Form START", "Form%property a=1;",
          "Form%START", "Form END", "END OBJECTS"},
         {"My Form"}},
        {"a % in an object name ends its key",
         {"$ITEMS {", "create form [A];", "}", "$OBJECTS {", "A%B {", "property a=1;", "}", "B {",
          "property b=2;", "}", "}"},
         {"BEGIN ITEMS", "create form [A];", "END ITEMS", "BEGIN OBJECTS", "B START", "B%property a=1;", "B END",
          "END OBJECTS"},
         {"A%B", "B"}},
        {"objects that share a key are kept together",
         {"$ITEMS {", "create form [X];", "}", "$OBJECTS {", "X a {", "property a=1;", "}", "Y {",
          "property y=1;", "}", "X b {", "property b=2;", "}", "}"},
         {"BEGIN ITEMS", "create form [X];", "END ITEMS", "BEGIN OBJECTS", "a START", "a%property a=1;", "a END",
          "b START", "b%property b=2;", "b END", "END OBJECTS"},
         {"X a", "Y", "X b"}},
        {"a head of a brace alone names the empty object",
         {"$ITEMS {", "create form;", "create form [F];", "}", "$OBJECTS {", "{", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form;", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJ START",
          "property a=1;", "OBJ END", "END OBJECTS"},
         {""}},
        {"member lines START and END are markers",
         {"$ITEMS {", "create form [F];", "}", "$OBJECTS {", "F {", "START", "END", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "OBJF START", "OBJF END",
          "OBJF END", "END OBJECTS"},
         {"F"}},
        {"a line before the first head belongs to no object",
         {"$ITEMS {", "create form [F];", "}", "$OBJECTS {", "stray;", "F {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "property a=1;", "OBJF END",
          "END OBJECTS"},
         {"F"}},
        {"an item without [ keeps the lines of no object",
         {"$ITEMS {", "create form;", "create form [F];", "}", "$OBJECTS {", "stray;", "F {", "property a=1;", "}",
          "}"},
         {"BEGIN ITEMS", "create form;", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "stray;", "OBJF START",
          "property a=1;", "OBJF END", "END OBJECTS"},
         {"F"}},
        {"a line after the items closing joins the items",
         {"$ITEMS {", "create form [F];", "}", "after;", "$OBJECTS {", "stray;", "F {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "after;", "BEGIN OBJECTS", "stray;", "OBJF START",
          "property a=1;", "OBJF END", "END OBJECTS"},
         {"F"}},
        {"two objects containers fill each other's places",
         {"$ITEMS {", "create form [A];", "create form [B];", "}", "$OBJECTS {", "A {", "property a=1;", "}", "}",
          "$OBJECTS {", "B {", "property b=2;", "}", "}"},
         {"BEGIN ITEMS", "create form [A];", "create form [B];", "END ITEMS", "BEGIN OBJECTS", "OBJA START",
          "property a=1;", "BEGIN OBJECTS", "OBJA END", "OBJB START", "property b=2;", "OBJB END", "END OBJECTS"},
         {"A", "B"}},
        {"a missing } drops the closing marker",
         {"$ITEMS {", "create form [A];", "create form [B];", "}", "$OBJECTS {", "A {", "property a=1;", "B {",
          "property b=2;", "}", "}"},
         {"BEGIN ITEMS", "create form [A];", "create form [B];", "END ITEMS", "BEGIN OBJECTS", "OBJA START",
          "property a=1;", "OBJA END", "OBJB START", "property b=2;", "OBJB END"},
         {"A", "B"}},
        {"object container",
         {"$ITEMS {", "create form [F];", "}", "$OBJECT {", "F {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECT", "OBJF START", "property a=1;", "OBJF END",
          "END OBJECT"},
         {"F"}},
        {"no objects container",
         {"$ITEMS {", "create form [F];", "}", "$CODE {", "x;", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN CODE", "x;", "END CODE"},
         {}},
        {"no items container", {"$OBJECTS {", "F {", "property a=1;", "}", "}"}, {"BEGIN OBJECTS", "END OBJECTS"}, {"F"}},
        {"items container left open",
         {"$ITEMS {", "create form [F];", "$OBJECTS {", "F {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "BEGIN OBJECTS", "END OBJECTS"},
         {"F"}},
        {"lines that read like tagged lines are taken for them",
         {"$ITEMS {", "create form [F];", "}", "$OBJECTS {", "F {", "property a=1;", "}", "}", "$VAR {",
          "OBJECT%END OBJECTX", "ITEMS%y%", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "property a=1;",
          "END OBJECT", "OBJF END", "BEGIN VAR", "END OBJECTS", "y", "END VAR"},
         {"F"}},
        {"a closing line that reads like a tagged one counts as the last",
         {"$ITEMS {", "create form [F];", "}", "$OBJECTS {", "F {", "property a=1;", "}", "}", "$VAR {",
          "OBJECT%END OBJECT%", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "property a=1;", "OBJF END",
          "END OBJECT", "BEGIN VAR", "END VAR"},
         {"F"}},
        {"placeholder texts in the script go", {"NULL_ITEM", "a;", "NULL_OBJECT", "NULL_ITEMS"},
         {"a;", "NULL_ITEMS"}, {}},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Link(c.source), c.native);
        EXPECT_EQ(Messages(), LinkMessages(0, c.linked));
    }
}

// The object stages of a script of one ITEMS and one OBJECTS container, literally: every
// linked line carries "OBJ" + its object's name + "%" (or " START" / " END"), and the key
// and the rest are cut from that text. `objectLines` are the reduced lines between the
// container's opening and closing lines.
TLineArray PrefixedObjectStages(const TLineArray& itemLines, const TLineArray& objectLines) {
    TLineArray items = {"BEGIN ITEMS"};
    items.insert(items.end(), itemLines.begin(), itemLines.end());
    items.push_back("END ITEMS");
    TLineArray objects = {"BEGIN OBJECTS"};
    // Closing lines are left out because an object ends where the next head begins or the
    // container ends. Missing or surplus ones do not change the grouping; they count again further
    // down, for the number of places.
    for (const std::string& l : objectLines)
        if (l != "}") objects.push_back(l);
    objects.push_back("END OBJECTS");

    TLineArray linked = {objects[0]};
    std::string open;
    bool isOpen = false;
    for (size_t i = 1; i + 1 < objects.size(); ++i) {
        const std::string& l = objects[i];
        // back() needs a line that is not empty, which holds because the lines passed in are
        // already reduced and blank lines are gone by then.
        if (l.back() == '{') {
            if (isOpen) linked.push_back("OBJ" + open + " END");
            // Copy counts from 1. "My Form {" has 9 characters, so the first 7 give My Form. A
            // head that is a brace alone asks for a length of -1 and gives the empty name.
            open = Copy(l, 1, Length(l) - 2);
            isOpen = true;
            linked.push_back("OBJ" + open + " START");
        } else {
            // Before the first head the open name is still empty, so a stray line gets the bare
            // prefix OBJ% and shares its key with an object that has no name.
            linked.push_back("OBJ" + open + "%" + l);
        }
    }
    if (isOpen) linked.push_back("OBJ" + open + " END");
    linked.push_back(objects.back());

    std::set<std::string> names;
    for (size_t k = 1; k + 1 < items.size(); ++k) {
        const std::string& item = items[k];
        // Pos counts from 1 and gives 0 when there is no bracket. For "create form [Form1];" p is
        // 13 and the length 20, so 5 characters from position 14 on give Form1. Without a bracket
        // p moves behind the end and the name becomes empty, which leaves the key OBJ and so keeps
        // the stray lines.
        int64_t p = Pos("[", item);
        if (p == 0) p = Length(item) + 1;
        names.insert("OBJ" + UpperCase(Copy(item, p + 1, Length(item) - 2 - p)));
    }
    TLineArray native = items;
    TLineArray kept = {linked[0]};
    for (size_t i = 1; i + 1 < linked.size(); ++i) {
        const std::string& l = linked[i];
        // min turns npos into the length when there is neither a blank nor a %. "OBJForm1%property
        // a=1;" splits into the key OBJFORM1 and the property line, while "OBJMy Form%START"
        // splits at the blank into OBJMY and "Form%START".
        const size_t end = std::min(l.find_first_of(" %"), l.size());
        const std::string key = UpperCase(l.substr(0, end));
        const std::string rest = end < l.size() ? l.substr(end + 1) : std::string();
        if (!names.count(key)) continue;
        // A marker gets its key back in upper case, while other lines lose key and prefix. A
        // member line that reads START or END looks the same as a real marker at this point and
        // comes out as one.
        kept.push_back(rest == "START" || rest == "END" ? key + " " + rest : rest);
    }
    kept.push_back(linked.back());
    // the kept lines fill the container's places from the first on
    const size_t places = objectLines.size() + 2;
    native.insert(native.end(), kept.begin(), kept.begin() + static_cast<ptrdiff_t>(std::min(places, kept.size())));
    return native;
}

TEST_F(Linker11, ObjectStagesOnRandomObjectsMatchThePrefixedLines) {
    // Names with blanks, "%" and case differences, member lines that read as markers,
    // lines before the first head, missing and surplus closing lines.
    const std::string names[] = {"A", "a", "My Form", "My", "X%Y", "X", "", "B c%d"};
    const std::string members[] = {"property p=1;", "START", "END", "stray;", "event onclick=onclose;"};
    // The standard fixes the numbers that mt19937 gives for a seed, and they are used directly
    // with %, so the same 1500 scripts are built in each run and on each platform.
    std::mt19937 random(11);
    for (int round = 0; round < 1500; ++round) {
        TLineArray itemLines;
        for (int i = static_cast<int>(random() % 5); i > 0; --i)
            itemLines.push_back(random() % 6 ? "create form [" + names[random() % 8] + "];" : "create form;");
        TLineArray objectLines;
        TLineArray heads;
        for (int i = static_cast<int>(random() % 12); i > 0; --i) {
            // One draw in four adds a head, one a closing line and two a member line. Closing
            // lines are not paired with heads, which brings in the missing and the surplus ones.
            switch (random() % 4) {
            case 0: {
                const std::string& name = names[random() % 8];
                // The empty name gives a brace without a blank before it, since the reductions
                // would trim that blank and the model expects lines that are already reduced.
                objectLines.push_back(name.empty() ? "{" : name + " {");
                heads.push_back(name.empty() ? "" : name);
                break;
            }
            case 1: objectLines.push_back("}"); break;
            default: objectLines.push_back(members[random() % 5]); break;
            }
        }
        TLineArray script = {"$ITEMS {"};
        script.insert(script.end(), itemLines.begin(), itemLines.end());
        script.push_back("}");
        script.push_back("$OBJECTS {");
        script.insert(script.end(), objectLines.begin(), objectLines.end());
        script.push_back("}");
        // Stops at the first difference and prints the script line by line, ready to be copied
        // into the table of the stage test.
        ASSERT_EQ(Link(script), PrefixedObjectStages(itemLines, objectLines)) << Join(script, "\n");
        ASSERT_EQ(Messages(), LinkMessages(0, heads)) << Join(script, "\n");
    }
}

// ---- whole scripts ----

TEST_F(Linker11, ExampleScript) {
    const TLineArray script = {
        "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"",
        "script Hello;",
        "$VAR {",
        "var greeting=\"Hello\";",
        "sysvar __WIDGETSYSDISABLE__=true;",
        "}",
        "$ITEMS {",
        "create form [Form1];",
        "create button [Button1];",
        "}",
        "$OBJECTS {",
        "Form1 {",
        "property title=$greeting;",
        "property width=300;",
        "}",
        "Button1 {",
        "property title=\"Close\";",
        "event onclick=onclose;",
        "}",
        "}",
        "$CODE {",
        "main {",
        "draw new workspace;",
        "draw new ellipse (10,10,50,50);",
        "}",
        "}",
        "$SHOWFORM;",
        "!script;",
    };
    // The } of main and the } of the container both become END CODE, so it stands there twice.
    // References such as $greeting pass through as written, and the object names turn to upper
    // case in their markers.
    const TLineArray native = {
        "script Hello;",
        "BEGIN VAR",
        "var greeting=\"Hello\";",
        "sysvar __WIDGETSYSDISABLE__=true;",
        "END VAR",
        "BEGIN ITEMS",
        "create form [Form1];",
        "create button [Button1];",
        "END ITEMS",
        "BEGIN OBJECTS",
        "OBJFORM1 START",
        "property title=$greeting;",
        "property width=300;",
        "OBJFORM1 END",
        "OBJBUTTON1 START",
        "property title=\"Close\";",
        "event onclick=onclose;",
        "OBJBUTTON1 END",
        "END OBJECTS",
        "BEGIN CODE",
        "main {",
        "draw new workspace;",
        "draw new ellipse (10,10,50,50);",
        "END CODE",
        "END CODE",
        "BEGIN SHOWFORM END",
        "!script;",
    };
    TempDir dir;
    std::string path = dir.write("Hello.tvo", Join(script));
    // Code 3 belongs to version 1.1. It is checked first so that a wrongly read head is not taken
    // for a fault of the linker.
    ASSERT_EQ(CheckScriptHead(ReadProjectHead(path)), 3);
    Runs.clear();
    CompileScript(path);
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0], native);
    EXPECT_EQ(Messages(), LinkMessages(0, {"Form1", "Button1"}));
    // The file has to hold the same lines that went to the runtime, each with CR LF.
    EXPECT_EQ(ReadBytes(NativeCodeFileName()), Join(native));
}

struct SampleCase {
    const char* file;
    TLineArray native;
    int expansions;
    TLineArray linked;
};

TEST_F(Linker11, Samples) {
    // The second sample defines four objects and creates two. The messages name the four, while
    // the native code holds just Window and Shown.
    const SampleCase cases[] = {
        {"l11_includes.tvo",
         {"script Includes;",
          "BEGIN VAR",
          "var caption=\"Included widgets\";",
          "END VAR",
          "BEGIN ITEMS",
          "create form [MainWindow];",
          "create label [Note];",
          "create button [Quit];",
          "END ITEMS",
          "BEGIN OBJECTS",
          "OBJMAINWINDOW START",
          "property title=$caption;",
          "property width=320;",
          "property height=120;",
          "OBJMAINWINDOW END",
          "OBJNOTE START",
          "property title=\"Widgets come from an include file\";",
          "property left=10;",
          "property top=10;",
          "OBJNOTE END",
          "OBJQUIT START",
          "property title=\"Close\";",
          "property left=10;",
          "property top=60;",
          "event onclick=onclose;",
          "OBJQUIT END",
          "END OBJECTS",
          "BEGIN CODE",
          "main {",
          "draw new workspace;",
          "draw new rectangle (200,20,300,100);",
          "END CODE",
          "END CODE",
          "BEGIN SHOWFORM END",
          "!script;"},
         2,
         {"MainWindow", "Note", "Quit"}},
        {"l11_unused_objects.tvo",
         {"script Unused;",
          "BEGIN ITEMS",
          "create form [Window];",
          "create label [Shown];",
          "END ITEMS",
          "BEGIN OBJECTS",
          "OBJWINDOW START",
          "property title=\"Only two of four objects\";",
          "property width=260;",
          "OBJWINDOW END",
          "OBJSHOWN START",
          "property title=\"Created by an item\";",
          "OBJSHOWN END",
          "END OBJECTS",
          "BEGIN SHOWFORM END",
          "!script;"},
         0,
         {"Window", "Spare", "Shown", "Unnamed"}},
    };
    const char* source = std::getenv("TOVAK_SOURCE_DIR");
    // A missing variable ends the test here, because building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(source, nullptr);
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = std::string(source) + "/samples/" + c.file;
        ASSERT_EQ(CheckScriptHead(ReadProjectHead(path)), 3);
        Runs.clear();
        CompileScript(path);
        ASSERT_EQ(Runs.size(), 1u);
        EXPECT_EQ(Runs[0], c.native);
        EXPECT_EQ(Messages(), LinkMessages(c.expansions, c.linked));
        EXPECT_EQ(ReadBytes(NativeCodeFileName()), Join(c.native));
    }
}

TEST_F(Linker11, NativeCodeFileFailureStopsTheLink) {
    setenv("TEMP", (temp_.path() + "/missing").c_str(), 1);
    Runs.clear();
    try {
        StartLinking({"a;"});
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Path not found: folder \"" + temp_.path() + "/missing/TVKSCRIPT\"");
    }
    EXPECT_TRUE(Runs.empty());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "[Linker Information] Finallize linking code ");
}

}  // namespace

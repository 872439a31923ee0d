// Script loading of the project compiler: declared names, include-file rules, look-up order.
#include "Dialogs.h"
#include "MainCore12.h"
#include "RunState.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Lines = TFILELOADED;

// A file in the test program's own folder (the program folder) or its samples folder,
// removed again with the object.
class ProgramFile {
public:
    // Writes the content at once: the temporary stream closes at the end of its statement, so the
    // file is complete when the constructor returns. Missing parent folders such as samples are
    // made first, since opening a stream does not create them. Binary mode keeps line ends as
    // given. A file already at that path is overwritten, and the destructor later removes it, so
    // names must not clash with real files; hence the p119t_ prefix.
    ProgramFile(const std::string& relative, const std::string& content)
        : path_(std::filesystem::path(ProgramFolder()) / relative) {
        std::filesystem::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary) << content;
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor. Only the
    // file goes; a samples folder made by the constructor stays.
    ~ProgramFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }

private:
    std::filesystem::path path_;
};

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUnattendedBoxes(true);
        ResetRunState();
    }
    void TearDown() override { ResetRunState(); }

    // Loads a main script with the given text from a file of the given name.
    Lines LoadMain(const std::string& fileName, const std::string& text) {
        return LoadScript(dir.write(fileName, text));
    }
    // The result depends on what was loaded before: the main script's name must already be
    // declared, and names declared by earlier include files still count.
    Lines ReadInclude(const std::string& fileName, const std::string& text) {
        return ReadScriptLines(dir.write(fileName, text));
    }

    TempDir dir;
};

struct DeclaredCase {
    const char* text;
    const char* declared;
};

TEST_F(LoaderTest, MainScriptDeclaresTheNameOfItsLastScriptLine) {
    const DeclaredCase cases[] = {
        {"script Hello;\n", "Hello"},
        {"Script Hello;\n", "Hello"},
        {"SCRIPT Hello;\n", "Hello"},
        {" script Hello;\n", ""},
        {"!script Hello;\n", ""},
        {"script Hello\n", "Hell"},
        {"script Hello; \n", "Hello;"},
        {"script  Hello;\n", " Hello"},
        {"script;\n", ""},
        {"script First;\nx;\nscript Second;\n", "Second"},
        {"scripting;\n", "ng"},
    };
    for (const auto& c : cases) {
        ResetRunState();
        LoadMain("Main.tvo", c.text);
        EXPECT_EQ(GetScriptName(), c.declared) << c.text;
    }
}

// Carriage returns vanish wherever they stand, so "a\rb;" becomes "ab;" and the tab line is left
// with one tab and dropped. A line of two blanks is not blank in this sense and stays. Lines
// starting with # stay too, unlike in include files, and the last line needs no line end.
TEST_F(LoaderTest, MainScriptKeepsEveryLineButBlankOnes) {
    const Lines lines = LoadMain("Main.tvo",
                                 "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1.9\"\r\n"
                                 "script Main;\r\n"
                                 "\r\n"
                                 "\t\r\n"
                                 "  \r\n"
                                 "# note\n"
                                 "a\rb;\n"
                                 "!script;");
    EXPECT_EQ(lines, (Lines{"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1.9\"", "script Main;", "  ", "# note", "ab;",
                            "!script;"}));
}

TEST_F(LoaderTest, SameTextWithCrLfAndLfReadsTheSame) {
    const Lines lf = LoadMain("Main.tvo", "script Main;\nx;\n\ny;\n");
    // Written over the first file and loaded without a reset, so equality also shows that a second
    // load does not add to the lines of the first.
    const Lines crlf = LoadMain("Main.tvo", "script Main;\r\nx;\r\n\r\ny;\r\n");
    EXPECT_EQ(lf, crlf);
    EXPECT_EQ(lf, (Lines{"script Main;", "x;", "y;"}));
}

// Each case is a run: a main script declaring "Hello", then include files read in order.
struct IncludeRun {
    const char* name;
    std::vector<std::string> files;
    // Entry i belongs to files[i]; the loop indexes both without a check, so the two lists must
    // have the same length.
    std::vector<Lines> expected;
};

TEST_F(LoaderTest, IncludeFilesContributeOnlyUnderTheMainScriptsName) {
    const IncludeRun runs[] = {
        {"declares the name: # lines go, script lines stay",
         {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1.9\"\nscript Hello;\n# c\n  # kept\nx;\n\n!script;\n"},
         {{"script Hello;", "  # kept", "x;", "!script;"}}},
        {"name differs in case", {"script hello;\nx;\n"}, {{}}},
        {"no script line before any other file", {"x;\n"}, {{}}},
        {"no script line after a file that declared the name", {"script Hello;\na;\n", "b;\n"}, {{"script Hello;", "a;"}, {"b;"}}},
        {"no script line after a file that declared another name", {"script Other;\na;\n", "b;\n"}, {{}, {}}},
        {"last script line counts", {"script Hello;\na;\nscript Other;\n"}, {{}}},
        {"a later script line can make it count", {"script Other;\na;\nscript Hello;\n"}, {{"script Other;", "a;", "script Hello;"}}},
        {"a # line declares nothing", {"script Hello;\n", "#script Other;\nb;\n"}, {{"script Hello;"}, {"b;"}}},
    };
    for (const auto& run : runs) {
        ResetRunState();
        LoadMain("Hello.tvo", "script Hello;\n");
        ASSERT_EQ(GetScriptName(), "Hello");
        for (size_t i = 0; i < run.files.size(); ++i)
            EXPECT_EQ(ReadInclude("inc" + std::to_string(i) + ".tvo", run.files[i]), run.expected[i])
                << run.name << ", file " << i;
    }
}

struct NamespaceCase {
    const char* fileName;
    const char* declared;
    bool matches;
};

TEST_F(LoaderTest, NamespaceMatchesFileNameIgnoringAsciiCase) {
    const NamespaceCase cases[] = {
        {"hello.tvo", "Hello", true},
        {"Demo.tvo", "demo", true},
        {"Hello.tvo", "HELLO", true},
        {"Demo.TVO", "Demo", true},
        {"Hello2.tvo", "Hello", false},
        {"Hello.tvo", "Hello.tvo", false},
        {"Hello.tvo", " Hello", false},
        {"Hello.tvo", "", false},
        // Only A to Z change case: Windows-1250 letters compare as they are.
        {"\xC8" "au.tvo", "\xE8" "au", false},
        {"\xC8" "au.tvo", "\xC8" "AU", true},
    };
    for (const auto& c : cases) {
        ResetRunState();
        LoadMain(c.fileName, std::string("script ") + c.declared + ";\n");
        EXPECT_EQ(NamespaceMatchesFileName(), c.matches) << c.fileName << " / " << c.declared;
    }
}

TEST_F(LoaderTest, NamespaceUsesTheFileNameAfterABackslashPath) {
    const std::string path = dir.write("sub/Demo.tvo", "script Demo;\n");
    // The script written with Windows separators is still found and its file name taken.
    std::string windows = path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    LoadScript(windows);
    EXPECT_EQ(GetScriptPath(), windows);
    EXPECT_TRUE(NamespaceMatchesFileName());
}

// The second script line tells which of the equally named files was read. A bare name is looked
// for in the program folder, then in samples.
TEST_F(LoaderTest, MainScriptLookUpPrefersProgramFolderThenSamples) {
    ProgramFile inProgram("p119t_order.tvo", "script p119t_order;\nprogram;\n");
    ProgramFile inSamples("samples/p119t_order.tvo", "script p119t_order;\nsamples;\n");
    ProgramFile onlySamples("samples/p119t_samples.tvo", "script p119t_samples;\nsamples;\n");

    EXPECT_EQ(LoadScript("p119t_order.tvo"), (Lines{"script p119t_order;", "program;"}));
    EXPECT_EQ(GetScriptPath(), ProgramFolder() + "p119t_order.tvo");

    EXPECT_EQ(LoadScript("p119t_samples.tvo"), (Lines{"script p119t_samples;", "samples;"}));
    // The samples part is joined with a backslash on every platform, although the file itself was
    // created with a slash.
    EXPECT_EQ(GetScriptPath(), ProgramFolder() + "samples\\p119t_samples.tvo");
    EXPECT_TRUE(NamespaceMatchesFileName());

    // A full path is taken as it is: the file of the same name in the program folder does not come
    // before it.
    const std::string elsewhere = dir.write("p119t_order.tvo", "script p119t_order;\nelsewhere;\n");
    EXPECT_EQ(LoadScript(elsewhere), (Lines{"script p119t_order;", "elsewhere;"}));
    EXPECT_EQ(GetScriptPath(), elsewhere);
}

TEST_F(LoaderTest, MainScriptLookUpSkipsFolders) {
    ProgramFile inSamples("samples/p119t_dir.tvo", "script p119t_dir;\n");
    // A folder of that name in the program folder does not count.
    std::filesystem::create_directories(ProgramFolder() + "p119t_dir.tvo");
    LoadScript("p119t_dir.tvo");
    // No ProgramFile owns this folder, so it is removed by hand, before the check, to keep it from
    // later runs.
    std::filesystem::remove(ProgramFolder() + "p119t_dir.tvo");
    EXPECT_EQ(GetScriptPath(), ProgramFolder() + "samples\\p119t_dir.tvo");
}

// The main script's own folder comes first, then the program folder, then samples. Two of the
// names exist in two of these places, so a changed order shows up as a different path.
TEST_F(LoaderTest, IncludeLookUpOrder) {
    const std::string main = dir.write("main/Main.tvo", "script Main;\n");
    const std::string other = dir.write("other/p119t_abs.tvo", "x;\n");
    dir.write("main/p119t_beside.tvo", "x;\n");
    ProgramFile besideToo("p119t_beside.tvo", "x;\n");
    ProgramFile inProgram("p119t_prog.tvo", "x;\n");
    ProgramFile inProgramSamples("samples/p119t_prog.tvo", "x;\n");
    ProgramFile inSamples("samples/p119t_samp.tvo", "x;\n");
    // Must come before the look-ups, because the folder of the loaded main script is the first
    // place searched.
    LoadScript(main);

    struct Case {
        std::string name;
        bool found;
        std::string path;
    };
    // The upper-case name finds the lower-case file, but the path keeps the spelling asked for.
    // This case has to stay last: the checks after the loop expect its path to be still in place.
    const Case cases[] = {
        {"p119t_beside.tvo", true, dir.path() + "/main/p119t_beside.tvo"},
        {"p119t_prog.tvo", true, ProgramFolder() + "p119t_prog.tvo"},
        {"p119t_samp.tvo", true, ProgramFolder() + "samples\\p119t_samp.tvo"},
        {other, true, other},
        {"P119T_BESIDE.TVO", true, dir.path() + "/main/P119T_BESIDE.TVO"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveIncludePath(c.name), c.found) << c.name;
        EXPECT_EQ(GetIncludePath(), c.path) << c.name;
    }
    // Not found: the last path stays.
    EXPECT_FALSE(ResolveIncludePath("p119t_missing.tvo"));
    EXPECT_FALSE(ResolveIncludePath(""));
    EXPECT_EQ(GetIncludePath(), dir.path() + "/main/P119T_BESIDE.TVO");
}

TEST(LineHelpers, CutAtDoubleColonAndDropBlankLines) {
    // The cut is at the first double colon and single colons do not count, so "a:b::c::d" gives
    // "a:b". Entries never disappear: one that starts with "::" becomes an empty string.
    EXPECT_EQ(CutAtDoubleColon({"MyButton::Tbutton", "a:b::c::d", "plain", "", "::Tform"}),
              (Lines{"MyButton", "a:b", "plain", "", ""}));
    // Only an empty line, a single carriage return and a single tab count as blank; one space or
    // two of the same control characters do not.
    const Lines mixed = {"a", "", "\r", "\t", " ", "\t\t", "\r\r"};
    EXPECT_EQ(DropBlankLines(mixed), (Lines{"a", " ", "\t\t", "\r\r"}));
    // The in-place filters of the pipeline drop exactly these lines.
    Lines kept;
    for (const auto& l : mixed)
        if (!IsBlankLine(l)) kept.push_back(l);
    EXPECT_EQ(kept, DropBlankLines(mixed));
}

}  // namespace

// Whole version 1.1.9 scripts from their files to the native code.
#include "Dialogs.h"
#include "MainCore12.h"
#include "ModalBoxes.h"
#include "NativeCodeCapture.h"
#include "RunState.h"
#include "ScriptCompiler.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "linker12.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Lines = TFILELOADED;

// Each compilation adds one entry of native lines. The list is shared by all tests, so it has to
// be cleared before entries are counted.
std::vector<Lines>& Captured = CapturedNativeCode();

// Declares Hello, so it compiles only from a file named Hello.tvo in some mix of case. Tests that
// vary the declaration replace the text "script Hello;", which must therefore stay in the script.
const std::string HelloScript = R"(#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx"1.1.9"
script Hello;
$VAR {
var greeting="Hello";
sysvar __WIDGETSYSDISABLE__=true;
}
$ITEMS {
create form [Form1];
create button [Button1];
}
$OBJECTS {
Form1 {
property title=$greeting;
property width=300;
}
Button1 {
property title="Close";
event onclick=onclose;
}
}
$CODE {
main {
draw new workspace;
draw new ellipse (10,10,50,50);
}
}
$SHOWFORM;
!script;
)";

// The #PROJECT line is gone. Each container's opening and closing become BEGIN and END lines with
// its name, while a block inside gets START and END lines with its name in upper case behind OBJ
// or CODE: "Form1 {" turns into "OBJFORM1 START". Members pass through unchanged, and "$SHOWFORM;"
// becomes one line.
const Lines HelloNative = {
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
    "CODEMAIN START",
    "draw new workspace;",
    "draw new ellipse (10,10,50,50);",
    "CODEMAIN END",
    "END CODE",
    "BEGIN SHOWFORM END",
    "!script;",
};

// Changes the first occurrence only, and returns the text unchanged when there is none, so a
// mistyped search text would quietly test the unaltered script.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t p = text.find(from);
    if (p != std::string::npos) text.replace(p, from.size(), to);
    return text;
}

// The source tree: from the environment, else from this file's place in it.
std::string SourceDir() {
    std::string dir = GetEnvironmentVariable("TOVAK_SOURCE_DIR");
    // This file lies two folders below the root. If the build passes a relative __FILE__, the
    // result depends on the working directory; setting the variable avoids that.
    if (dir.empty()) dir = ExtractFilePath(__FILE__) + "../..";
    return dir;
}

// Runs the pipeline and returns the texts of the message boxes shown meanwhile.
template <typename Run>
std::vector<std::string> BoxTexts(Run run) {
    // The recorder is in place before unattended mode ends, so boxes shown by the run are caught.
    // Unattended mode is switched on again afterwards, as SetUp left it, and the texts are copied
    // out before the recorder goes.
    ModalBoxes boxes;
    SetUnattendedBoxes(false);
    run();
    SetUnattendedBoxes(true);
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
}

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes go to standard error and are answered at once.
        SetUnattendedBoxes(true);
        ResetRunState();
        Captured.clear();
    }
    void TearDown() override { ResetRunState(); }

    TempDir dir;
};

TEST_F(PipelineTest, ExampleScriptThroughTheToolchainEntry) {
    CompileScript(dir.write("Hello.tvo", HelloScript));
    // Fatal on purpose: reading entry 0 of an empty list would be undefined.
    ASSERT_EQ(Captured.size(), 1u);
    EXPECT_EQ(Captured[0], HelloNative);
}

// Everything the compiler has to strip is compared with the native code of the plain script. For
// example "Form1 { the window" must still open the block Form1, and the text behind the semicolon
// of the greeting line must not reach the output.
TEST_F(PipelineTest, ExampleScriptIndentedWithCommentsAndCrLf) {
    // The same script as an author would write it: indentation, comments, free text after
    // the terminators, CR LF line ends.
    std::string text = R"(#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx"1.1.9"
# The example window.
script Hello;
/*
 * A framed comment.
 */
$VAR {
    var greeting="Hello";   the greeting
	sysvar __WIDGETSYSDISABLE__=true;
}
$ITEMS {
    create form [Form1];
    create button [Button1];
}

$OBJECTS {
    Form1 { the window
        property title=$greeting;
        property width=300;
    }
    Button1 {
        property title="Close";
        event onclick=onclose;
    }
}
$CODE {
    main {
        draw new workspace;
        draw new ellipse (10,10,50,50);
    }
}
$SHOWFORM;
!script;
)";
    std::string crlf;
    // The raw string holds bare line feeds, so the carriage returns are added here. Both branches
    // are made strings because the conditional needs a common type.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CompileScript(dir.write("Hello.tvo", crlf));
    ASSERT_EQ(Captured.size(), 1u);
    EXPECT_EQ(Captured[0], HelloNative);
}

// Case is ignored for the comparison only; the native code keeps the declared spelling, so just
// the first expected line differs.
TEST_F(PipelineTest, DeclaredNameMatchesFileNameWithoutRegardToCase) {
    CompileScript(dir.write("Hello.tvo", Replace(HelloScript, "script Hello;", "script HELLO;")));
    ASSERT_EQ(Captured.size(), 1u);
    Lines expected = HelloNative;
    expected[0] = "script HELLO;";
    EXPECT_EQ(Captured[0], expected);
}

// Reads the real files of the samples folder, so a change to the demo script or its include file
// needs the same change here. The parts from the include file end up in the same single entry as
// the main script's own lines, without a trace of where they came from.
TEST_F(PipelineTest, SampleScriptWithIncludes) {
    const std::string samples = SourceDir() + "/samples/";
    CompileProject(samples + "p119_demo.tvo");
    ASSERT_EQ(Captured.size(), 1u);
    EXPECT_EQ(Captured[0], (Lines{
                               "script p119_demo;",
                               "BEGIN VAR",
                               "var caption=\"Project demo\";",
                               "END VAR",
                               "BEGIN ITEMS",
                               "create form [DemoWindow];",
                               "create label [Note];",
                               "create button [Quit];",
                               "END ITEMS",
                               "BEGIN OBJECTS",
                               "OBJDEMOWINDOW START",
                               "property title=$caption;",
                               "property width=320;",
                               "property height=140;",
                               "OBJDEMOWINDOW END",
                               "OBJNOTE START",
                               "property title=\"Parts come from an include file\";",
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
                               "CODEMAIN START",
                               "draw new workspace;",
                               "draw new ellipse (200,20,280,100);",
                               "CODEMAIN END",
                               "END CODE",
                               "BEGIN SHOWFORM END",
                               "!script;",
                           }));
}

struct CodeCase {
    const char* name;
    std::string code;  // the script's text between its OBJECTS and SHOWFORM sections
    Lines native;      // the native code from "BEGIN CODE" on
};

TEST_F(PipelineTest, CodeLinesAroundBlocksComeOutInOrder) {
    const CodeCase cases[] = {
        {"blocks one after another", "$CODE {\nmain {\na;\n}\nsub {\nb;\n}\nlast {\n}\n}\n",
         {"BEGIN CODE", "CODEMAIN START", "a;", "CODEMAIN END", "CODESUB START", "b;", "CODESUB END", "CODELAST START",
          "CODELAST END", "END CODE", "BEGIN SHOWFORM END", "!script;"}},
        {"lines after the section", "$CODE {\nmain {\na;\n}\n}\nx\nx\nx\n",
         {"BEGIN CODE", "CODEMAIN START", "a;", "x", "x", "x", "CODEMAIN END", "END CODE", "BEGIN SHOWFORM END", "!script;"}},
        {"lines before the first block", "$CODE {\nx;\ny;\nmain {\na;\n}\n}\n",
         {"BEGIN CODE", "x;", "y;", "CODEMAIN START", "a;", "CODEMAIN END", "END CODE", "BEGIN SHOWFORM END", "!script;"}},
        {"no code lines", "$CODE {\n}\n", {"BEGIN CODE", "END CODE", "BEGIN SHOWFORM END", "!script;"}},
        {"a block name with a percent", "$CODE {\nm%n {\na;\n}\n}\n",
         {"BEGIN CODE", "n START", "n%a;", "n END", "END CODE", "BEGIN SHOWFORM END", "!script;"}},
    };
    for (const auto& c : cases) {
        ResetRunState();
        Captured.clear();
        const size_t from = HelloScript.find("$CODE"), to = HelloScript.find("$SHOWFORM");
        std::string text = HelloScript;
        text.replace(from, to - from, c.code);
        CompileScript(dir.write("Hello.tvo", text));
        ASSERT_EQ(Captured.size(), 1u) << c.name;
        const Lines& native = Captured[0];
        const auto begin = std::find(native.begin(), native.end(), "BEGIN CODE");
        EXPECT_EQ(Lines(begin, native.end()), c.native) << c.name;
    }
}

struct RefusedCase {
    const char* name;
    std::string fileName;
    // Takes the place of the line "script Hello;" in the example script.
    std::string declaration;
};

TEST_F(PipelineTest, DeclaredNameOtherThanFileNameStopsWithTheMessage) {
    const RefusedCase cases[] = {
        {"another name", "Hello.tvo", "script Hello2;"},
        {"file name with another extension", "Hello.tv", "script Hello;"},
        {"no script line", "Hello.tvo", "# no name"},
        {"indented script line declares nothing", "Hello.tvo", " script Hello;"},
    };
    for (const auto& c : cases) {
        ResetRunState();
        Captured.clear();
        const std::string path = dir.write(c.fileName, Replace(HelloScript, "script Hello;", c.declaration));
        EXPECT_EQ(BoxTexts([&] { CompileProject(path); }),
                  std::vector<std::string>{"Namespace is no same name as filename without extension!"})
            << c.name;
        EXPECT_TRUE(Captured.empty()) << c.name;
    }
}

// A missing file does not end the run by itself. It reads as no lines, so no name is declared and
// the name check then fails as well, which gives two boxes in this order and no native code.
TEST_F(PipelineTest, MainScriptFoundNowhereReadsAsNoLines) {
    const std::string missing = dir.path() + "/p119t_missing.tvo";
    EXPECT_EQ(BoxTexts([&] { CompileProject(missing); }),
              (std::vector<std::string>{"File " + missing + " was no found!",
                                        "Namespace is no same name as filename without extension!"}));
    EXPECT_TRUE(Captured.empty());
}

}  // namespace

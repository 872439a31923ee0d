// Container preprocessor of the project compiler: block marking, the create table, the
// selection of created objects, and the native code of whole texts.
#include "MainCore12.h"
#include "NativeCodeCapture.h"
#include "preproc12.h"

#include <gtest/gtest.h>

namespace {

using Lines = TFILELOADED;

// WrapContainers delivers its result here, one entry per call.
std::vector<Lines>& Captured = CapturedNativeCode();

struct MarkCase {
    const char* name;
    Lines input;
    const char* prefix;
    Lines expected;
};

// The first and last lines are the section's frame: they are upper-cased and never open a block. A
// block's name is its opener without the last two characters, upper-cased behind the prefix, so
// "main {" gives CODEMAIN, "loop BEGIN;" gives "CODELOOP BEGI" and a lone "{" gives the bare
// prefix. The input has no closing braces: a block ends at the next opener or at the last line.
TEST(MarkBlocks, Table) {
    const MarkCase cases[] = {
        {"empty", {}, "OBJ", {}},
        {"one line is only upper-cased", {"begin items%x"}, "ITEMS", {"BEGIN ITEMS%X"}},
        {"statement before the first block stays in place",
         {"BEGIN CODE", "x;", "main {", "a;", "b;", "END CODE"},
         "CODE",
         {"BEGIN CODE", "x;", "CODEMAIN START", "a;", "b;", "CODEMAIN END", "END CODE"}},
        {"each opener ends the block before it",
         {"BEGIN OBJECTS", "Form1 {", "property a=1;", "MyButton {", "event onclick=x;", "END OBJECTS"},
         "OBJ",
         {"BEGIN OBJECTS", "OBJFORM1 START", "property a=1;", "OBJFORM1 END", "OBJMYBUTTON START",
          "event onclick=x;", "OBJMYBUTTON END", "END OBJECTS"}},
        {"a line whose five characters before the last are BEGIN opens a block",
         {"BEGIN CODE", "loop BEGIN;", "a;", "END CODE"},
         "CODE",
         {"BEGIN CODE", "CODELOOP BEGI START", "a;", "CODELOOP BEGI END", "END CODE"}},
        {"member lines keep their case and their own %",
         {"BEGIN OBJECTS", "f {", "property Caption=50%;", "END OBJECTS"},
         "OBJ",
         {"BEGIN OBJECTS", "OBJF START", "property Caption=50%;", "OBJF END", "END OBJECTS"}},
        {"first and last lines come back upper-cased", {"begin x", "a;", "end x"}, "CODE", {"BEGIN X", "a;", "END X"}},
        {"an opener of one character has an empty name",
         {"B", "{", "a;", "E"},
         "CODE",
         {"B", "CODE START", "a;", "CODE END", "E"}},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkBlocks(c.input, c.prefix), c.expected) << c.name;
}

// Only a percent sign with text behind it separates: "p%q%r" gives "q%r" and "%%" gives "%". In
// "ab%" nothing follows, so the whole line is upper-cased and keeps its sign. Upper-casing touches
// ASCII letters only, which leaves the byte E8 as it is.
TEST(UnwrapMembers, TextAfterTheFirstPercentOrUpperCase) {
    EXPECT_EQ(UnwrapMembers({"a%b", "ab%", "x\xE8y", "p%q%r", "%", "%%", ""}),
              (Lines{"b", "AB%", "X\xE8Y", "q%r", "%", "%", ""}));
}

// An entry is the object's name, "::T" and its type. The type is read by position, from the eighth
// character up to the blank, so "createlabel [L];" loses its "l" and gives "L::Tabel". Without a
// blank before the bracket the name stays empty and the type takes in the rest, as in "::Tform[F".
// Other lines, such as the section's markers, add nothing.
TEST(BuildCreateTable, EntriesFromCreateLines) {
    BuildCreateTable({"BEGIN ITEMS", "create button [Button1];", "CREATE button [B1];", "Create form [Form1];",
                      "create form[F];", "createlabel [L];", "x;", "END ITEMS"});
    EXPECT_EQ(CreateTable, (Lines{"Button1::Tbutton", "B1::Tbutton", "Form1::Tform", "::Tform[F", "L::Tabel"}));
    // Rebuilt from scratch each time.
    BuildCreateTable({"create edit [E];"});
    EXPECT_EQ(CreateTable, (Lines{"E::Tedit"}));
}

// Blocks are chosen by the names in the table without regard to case, so "mybutton" selects
// OBJMYBUTTON. The result follows the order of the blocks, not that of the table: the doubled
// Form1 entry repeats nothing, while both Form1 blocks stay. The section's frame and lines outside
// a block, such as "stray;", are left out.
TEST(SelectCreatedObjects, CreatedBlocksOnceInDefinitionOrder) {
    // The table is a global that SelectCreatedObjects reads; setting it directly keeps this test
    // independent of BuildCreateTable.
    CreateTable = {"Form1::Tform", "Form1::Tform", "mybutton::Tbutton"};
    const Lines marked = {"BEGIN OBJECTS", "stray;",         "OBJFORM1 START",   "p1;",
                          "OBJFORM1 END",  "OBJBUTTON1 START", "p2;",             "OBJBUTTON1 END",
                          "OBJMYBUTTON START", "p3;",         "OBJMYBUTTON END", "OBJFORM1 START",
                          "p4;",           "OBJFORM1 END",   "END OBJECTS"};
    EXPECT_EQ(SelectCreatedObjects(marked),
              (Lines{"OBJFORM1 START", "p1;", "OBJFORM1 END", "OBJMYBUTTON START", "p3;", "OBJMYBUTTON END",
                     "OBJFORM1 START", "p4;", "OBJFORM1 END"}));
    // With nothing created, no block is selected.
    CreateTable.clear();
    EXPECT_EQ(SelectCreatedObjects(marked), Lines{});
}

struct TextCase {
    const char* name;
    Lines text;
    Lines native;
};

// Runs the steps tested above together, from container text to native code. A container's name is
// its opening line without the "$" and the last two characters, so "$VAR{" becomes "BEGIN VA" and
// "$SHOWFORM" without a semicolon becomes "BEGIN SHOWFO". Only upper-case object containers are
// processed; in "$objects {" the object's own closing brace also comes out as "END objects".
TEST(Preprocessor, NativeCodeOfWholeTexts) {
    // The cases run in this order in one process. The text without items comes after texts that
    // created F, so its empty result also shows that no create table is carried over.
    const TextCase cases[] = {
        {"objects that no item creates are dropped with their lines",
         {"$ITEMS {", "create form [Form1];", "}", "$OBJECTS {", "Form1 {", "property width=1;", "}", "Button1 {",
          "property title=\"x\";", "}", "}"},
         {"BEGIN ITEMS", "create form [Form1];", "END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START", "property width=1;",
          "OBJFORM1 END", "END OBJECTS"}},
        {"an object created twice, in another case, is kept once",
         {"$ITEMS {", "create button [mybutton];", "create button [MyButton];", "}", "$OBJECTS {", "MyButton {",
          "event onclick=onclose;", "}", "}"},
         {"BEGIN ITEMS", "create button [mybutton];", "create button [MyButton];", "END ITEMS", "BEGIN OBJECTS",
          "OBJMYBUTTON START", "event onclick=onclose;", "OBJMYBUTTON END", "END OBJECTS"}},
        {"an object defined twice keeps both blocks",
         {"$ITEMS {", "create form [F];", "}", "$OBJECTS {", "F {", "property a=1;", "}", "F {", "property a=2;", "}",
          "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "property a=1;", "OBJF END",
          "OBJF START", "property a=2;", "OBJF END", "END OBJECTS"}},
        {"code blocks are marked",
         {"$CODE {", "x;", "main {", "a;", "b;", "}", "}"},
         {"BEGIN CODE", "x;", "CODEMAIN START", "a;", "b;", "CODEMAIN END", "END CODE"}},
        {"a lower-case objects container is not processed",
         {"$ITEMS {", "create form [F];", "}", "$objects {", "F {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN objects", "F {", "property a=1;", "END objects",
          "END objects"}},
        {"a line after the items' closing goes back into its place",
         {"$ITEMS {", "create form [F];", "}", "stray;", "$VAR {", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "stray;", "BEGIN VAR", "END VAR"}},
        {"a line after !script joins the last object block",
         {"$ITEMS {", "create form [F];", "}", "$OBJECTS {", "F {", "property a=1;", "}", "}", "!script;", "late;"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "property a=1;", "late;",
          "OBJF END", "!script;", "END OBJECTS"}},
        {"show line, show line without ;, opening without blank",
         {"$VAR{", "var a=1;", "}", "$SHOWFORM;", "$SHOWFORM"},
         {"BEGIN VA", "var a=1;", "END VA", "BEGIN SHOWFORM END", "BEGIN SHOWFO"}},
        {"two objects containers: the second opening travels as a member",
         {"$ITEMS {", "create form [A];", "create form [B];", "}", "$OBJECTS {", "A {", "property a=1;", "}", "}",
          "$OBJECTS {", "B {", "property b=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [A];", "create form [B];", "END ITEMS", "BEGIN OBJECTS", "OBJA START",
          "property a=1;", "BEGIN OBJECTS", "OBJA END", "OBJB START", "property b=1;", "OBJB END", "END OBJECTS"}},
        {"an OBJECT container comes out as OBJECTS",
         {"$ITEMS {", "create form [F];", "}", "$OBJECT {", "F {", "p;", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "p;", "OBJF END",
          "END OBJECTS"}},
        {"without items no object is kept", {"$OBJECTS {", "F {", "p;", "}", "}"}, {"BEGIN OBJECTS", "END OBJECTS"}},
        {"a missing object closing costs the section's closing marker",
         {"$ITEMS {", "create form [F];", "create button [B];", "}", "$OBJECTS {", "F {", "p;", "B {", "q;", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "create button [B];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "p;",
          "OBJF END", "OBJB START", "q;", "OBJB END"}},
        {"a code container without closing", {"$CODE {", "a;"}, {"BEGIN CODE", "a;"}},
        {"lines outside containers pass unchanged", {"script X;", "!script;", "free;"}, {"script X;", "!script;", "free;"}},
    };
    for (const auto& c : cases) {
        Captured.clear();
        // The table is const, so WrapContainers gets a copy of its own.
        Lines text = c.text;
        WrapContainers(text);
        // WrapContainers returns nothing that is used here, so the captured entry is the only
        // result. A wrong count leaves the whole test, and the cases after it do not run.
        ASSERT_EQ(Captured.size(), 1u) << c.name;
        EXPECT_EQ(Captured[0], c.native) << c.name;
    }
}

}  // namespace

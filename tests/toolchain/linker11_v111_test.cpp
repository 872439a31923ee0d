// The version 1.1.1 variant of the linker: scripts without object lines skip the
// object stages. The mode stays on for the whole program, so it has a program of
// its own.
#include "CMessages.h"
#include "LinkerTest.h"
#include "NativeCodeCapture.h"
#include "NativeCodeFile.h"
#include "ScriptCompiler.h"
#include "ScriptLinker.h"
#include "StdCtrls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Links scripts with the version 1.1.1 mode on and checks two results of each run: the native code
// handed over and the progress messages. Runs refers to a list shared by the whole program, to
// which each link adds one entry, so it is emptied before a run and must hold one entry after it.
// One test feeds lines straight to the linker, the other compiles a sample file and also reads
// back the native code file.
std::vector<TLineArray>& Runs = CapturedNativeCode();

const TLineArray ShortLink = {
    "[Linker Information] Prepair for linking code",
    "[Linker Information]     Reducing tab and spacebar chars",
    "[Linker Information]     Reducing chars over ;",
    "[Linker Information]     Reducing all comments",
    "[Linker Information]    Prepiring containers",
    "[Linker Information] Finallize linking code ",
    "[Linker Information] LINKING DONE",
};

class Linker111 : public LinkerTest {
protected:
    void SetUp() override {
        LinkerTest::SetUp();
        SetVersion111Mode();
        Runs.clear();
    }
};

// objectStages tells whether the five object messages are expected on top of ShortLink.
struct Case {
    const char* name;
    TLineArray source;
    TLineArray native;
    bool objectStages;
};

// A lower-case $objects does not count as object lines: the container is only wrapped, so F's own
// closing brace also becomes "END objects". With $OBJECTS, F is kept because an item creates it,
// while G has no item and is dropped.
TEST_F(Linker111, ObjectLinesChooseTheRoute) {
    const Case cases[] = {
        {"items only: tags come off, no object stages",
         {"script S;", "$ITEMS {", "create form [F];", "}", "after;", "$CODE {", "x;", "}"},
         {"script S;", "BEGIN ITEMS", "create form [F];", "END ITEMS", "after;", "BEGIN CODE", "x;", "END CODE"},
         false},
        {"a lower-case objects container has no object lines",
         {"$ITEMS {", "create form [F];", "}", "$objects {", "F {", "property a=1;", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN objects", "F {", "property a=1;", "END objects",
          "END objects"},
         false},
        {"placeholder texts go on the short route too", {"NULL_ITEM", "a;"}, {"a;"}, false},
        {"with objects: linked as version 1.1",
         {"$ITEMS {", "create form [F];", "}", "$OBJECTS {", "F {", "property a=1;", "}", "G {", "}", "}"},
         {"BEGIN ITEMS", "create form [F];", "END ITEMS", "BEGIN OBJECTS", "OBJF START", "property a=1;", "OBJF END",
          "END OBJECTS"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runs.clear();
        StartLinking(c.source);
        ASSERT_EQ(Runs.size(), 1u);
        EXPECT_EQ(Runs[0], c.native);
        TLineArray expected = ShortLink;
        // Position 5 is the "Finallize" line, so the object messages land between the containers
        // and the ending.
        if (c.objectStages)
            expected.insert(expected.begin() + 5, {"[Linker Information] Prepairing objects",
                                                   "[Linker Information]     Linking object F",
                                                   "[Linker Information]     Linking object G",
                                                   "[Linker Information]     Deleting unsed objects ",
                                                   "[Linker Information] Expanding code back"});
        EXPECT_EQ(Messages(), expected);
    }
}

TEST_F(Linker111, Sample) {
    const char* source = std::getenv("TOVAK_SOURCE_DIR");
    // Stops here when the variable is unset, since a std::string must not be built from a null
    // pointer.
    ASSERT_NE(source, nullptr);
    std::string path = std::string(source) + "/samples/l11_v111_noobjects.tvo";
    ASSERT_EQ(CheckScriptHead(ReadProjectHead(path)), 4);
    CompileScript(path);
    const TLineArray native = {
        "script NoObjects;",
        "BEGIN VAR",
        "sysvar __APPLICATIONTITLE__=\"No objects\";",
        "END VAR",
        "BEGIN ITEMS",
        "create form [Plain];",
        "END ITEMS",
        "BEGIN CODE",
        "draw new workspace;",
        "draw new ellipse (20,20,120,80);",
        "END CODE",
        "BEGIN SHOWFORM END",
        "!script;",
    };
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0], native);
    EXPECT_EQ(Messages(), ShortLink);
    // Binary mode keeps the CR LF pairs as they are on disk. The last line ends in one too.
    std::ifstream in(NativeCodeFileName(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string expected;
    for (const std::string& l : native) expected += l + "\r\n";
    EXPECT_EQ(bytes.str(), expected);
}

}  // namespace

/*
 * Checks how a script's head line is found, judged and acted on. Head strings go straight into
 * CheckScriptHead, while written files go through ReadProjectHead and CompileScript. Messages are
 * read back from a list box that the fixture registers as the output list before each test, so
 * that step has to come before the call under test. Application outlives the single test, which is
 * why its terminate request is cleared afterwards.
 */
#include "CMessages.h"
#include "Forms.h"
#include "ScriptCompiler.h"
#include "StdCtrls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class HeadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        list = new TListBox(nullptr);
        SetOutputListBox(list);
    }
    void TearDown() override {
        // Unregistered before the delete, so that the output pointer never refers to a freed list
        // box.
        SetOutputListBox(nullptr);
        delete list;
        Application->ResetTerminate();  // a head that selects no pipeline asks to end
    }
    std::vector<std::string> Messages() const { return list->Items().Lines(); }
    TListBox* list = nullptr;
};

const std::string kWarnHead = "[Tovalis Warning] Head is not defined!";
const std::string kWarnVersion = "[Tovalis Warning] Compiler found unsupported version of compilator!";
const std::string kErrBad = "[Tovalis Error] Compile cannot continous, bad script!";

}  // namespace

TEST_F(HeadTest, CodesAndMessages) {
    struct Case { std::string head; int code; std::string message; };
    // In the accepted heads the kind starts at position 15 and ends two before the next blank; the
    // version starts after the ninth character behind that blank and loses the last character of
    // the line. So a line ending in "1.1" plus one more blank leaves 1.1" as the version, which
    // matches nothing.
    const Case cases[] = {
        {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"", 3, ""},
        {"#PROJECT xxxxxTVK_SCBETA; xxxxxxxx\"1.1.1\"", 4, ""},
        {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1.9\"", 5, ""},
        {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.0\"", 2, ""},
        {"#PROJECT xxxxxTVK_SCBETA; xxxxxxxx\"0.5\"", 2, ""},
        {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"0.1\"", 1, ""},
        {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"2.0\"", 0, kWarnVersion},
        {"#PROJECT xxxxxTVK_SCRIPT_V1; xxxxxxxx\"1.0\"", 1, ""},
        {"#PROJECT xxxxxTVK_SCRIPT_V1; xxxxxxxx\"1.1\"", 0, kWarnVersion},
        {"#PROJECT xxxxxTVK_SCPNATIVE; xxxxxxxx\"whatever\"", -877, ""},
        // without a blank the kind runs to the last but one character
        {"#PROJECT xxxxxTVK_SCPNATIVE", -1, kErrBad},
        // free positions 9..14 and the eight after the blank
        {"#PROJECT_abcdeTVK_SCRIPT: 12345678'1.1'", 3, ""},
        // kind runs to two before the blank: the character before the blank is dropped
        {"#PROJECT xxxxxTVK_SCRIPT xxxxxxxx\"1.1\"", -1, kErrBad},
        {"#PROJECT xxxxxtvk_script; xxxxxxxx\"1.1\"", -1, kErrBad},
        {"#PROJECT xxxxx", -1, kErrBad},
        {"#PROJECT", -1, kErrBad},
        // trailing text after the closing quote stays in the version
        {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\" ", 0, kWarnVersion},
        {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\";", 0, kWarnVersion},
        {"#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx", 0, kWarnVersion},
        {"#project xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"", 3, ""},
        {"", 0, kWarnHead},
        {"#PROJEC", 0, kWarnHead},
        {" #PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"", 0, kWarnHead},
    };
    for (const Case& c : cases) {
        // Emptied for each case, since the expected vector holds this case's message alone; an
        // empty message field means that the list must stay empty.
        list->Items().Clear();
        EXPECT_EQ(CheckScriptHead(c.head), c.code) << c.head;
        std::vector<std::string> expected;
        if (!c.message.empty()) expected.push_back(c.message);
        EXPECT_EQ(Messages(), expected) << c.head;
    }
}

TEST_F(HeadTest, ReadProjectHeadTakesFirstHeadLine) {
    TempDir dir;
    struct Case { std::string text; std::string head; };
    // The first line that starts with upper-case #PROJECT in column one wins. A lone carriage
    // return vanishes, so a\rb reads as ab, and character 0x1A ends the text, which hides a head
    // behind it.
    const Case cases[] = {
        {"script x;\r\n#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n#PROJECT second\r\n",
         "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\""},
        {"#project lower\n #PROJECT blank\n", ""},
        {"", ""},
        {"#PROJECT a\rb\n", "#PROJECT ab"},
        {"x\x1a\n#PROJECT after end of text\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadProjectHead(dir.write("s.tvo", c.text)), c.head);
    EXPECT_THROW(ReadProjectHead(dir.path() + "/missing.tvo"), EInOutError);
}

TEST_F(HeadTest, UnrunnableHeadRequestsTermination) {
    TempDir dir;
    // Must be clear beforehand, or the check after the compile would prove nothing.
    ASSERT_FALSE(Application->Terminated());
    CompileScript(dir.write("bad.tvo", "#PROJECT xxxxxTVK_SCPNATIVE; xxxxxxxx\"1.1\"\n"));
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(Messages().empty());
}

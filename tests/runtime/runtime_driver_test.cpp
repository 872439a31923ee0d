// Section driver, items and showing, code statements: native code run on the host window.
#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "HostWindowTest.h"
#include "QForm11.h"
#include "Q11Ctrls.h"
#include "SysUtils.h"
#include "Unit3.h"
#include "XEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <optional>

namespace {

// Puts sections together in the given order. Order matters to the callers, since several cases
// below are about markers that stand in an unusual place.
TLineArray Join(std::initializer_list<TLineArray> parts) {
    TLineArray all;
    for (const TLineArray& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A hosted run in English names, without an object path.
class OnHost : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        SetHostedRun(true);
    }
};

const TLineArray FormItem = {"BEGIN ITEMS", "create form [Form1];", "END ITEMS"};
// OBJFORM1 belongs to the item Form1 above. The title serves as a probe: a window with the caption
// "Configured" has received this block.
const TLineArray FormObject = {"BEGIN OBJECTS", "OBJFORM1 START", "property title=Configured;",
                               "OBJFORM1 END", "END OBJECTS"};

// ---- section driver ----

TEST_F(OnHost, SectionMarkers) {
    // The three results are independent: variables can load without a window, and a window can be
    // shown without having been configured.
    struct Case {
        const char* what;
        TLineArray code;
        const char* variableX;  // value of $x, "" when not found
        bool configured;        // the form object reached the window
        bool shown;
    };
    const TLineArray vars = {"BEGIN VAR", "var x=1;", "END VAR"};
    // Markers count only when they match exactly, so a lower-case or padded opening marker loses
    // the section. With two VAR sections only the last is loaded, which is why $x is not found.
    // OBJECT and OBJECTS may close each other. Whether the window is shown follows from the form
    // item alone: the SHOWFORM marker is neither needed nor sufficient.
    const Case cases[] = {
        {"all sections", Join({vars, FormItem, FormObject}), "1", true, true},
        {"lower-case marker", Join({{"begin var", "var x=1;", "END VAR"}, FormItem, FormObject}), "", true, true},
        {"marker with a trailing blank", Join({{"BEGIN VAR ", "var x=1;", "END VAR"}}), "", false, false},
        {"closing before opening", Join({{"END VAR", "var x=1;", "BEGIN VAR"}}), "", false, false},
        {"two VAR sections: the last counts",
         Join({vars, {"BEGIN VAR", "var y=2;", "END VAR"}}), "", false, false},
        {"OBJECT closed by OBJECTS",
         Join({FormItem, {"BEGIN OBJECT", "OBJFORM1 START", "property title=Configured;", "OBJFORM1 END",
                          "END OBJECTS"}}),
         "", true, true},
        {"OBJECTS closed by OBJECT",
         Join({FormItem, {"BEGIN OBJECTS", "OBJFORM1 START", "property title=Configured;", "OBJFORM1 END",
                          "END OBJECT"}}),
         "", true, true},
        {"missing closing marker: empty section",
         Join({FormItem, {"BEGIN OBJECTS", "OBJFORM1 START", "property title=Configured;", "OBJFORM1 END"}}),
         "", false, true},
        {"form item without show marker", Join({FormItem, FormObject}), "", true, true},
        {"show marker without form item", Join({FormObject, {"BEGIN SHOWFORM END"}}), "", false, false},
        {"no ITEMS section", Join({vars, FormObject, {"BEGIN SHOWFORM END"}}), "1", false, false},
        {"kind written FORM", Join({{"BEGIN ITEMS", "create FORM [Form1];", "END ITEMS"}, FormObject}), "", true,
         true},
        {"two blanks after create", Join({{"BEGIN ITEMS", "create  form [Form1];", "END ITEMS"}, FormObject}),
         "", false, false},
        {"lines outside sections are ignored",
         Join({{"script Hello;", "property title=Outside;"}, FormItem, FormObject, {"!script;"}}), "", true, true},
        {"unknown section", Join({{"BEGIN VA", "var x=1;", "END VA"}, FormItem}), "", false, true},
        {"a block left open ends with its section",
         Join({FormItem, {"BEGIN OBJECTS", "OBJFORM1 START", "END OBJECTS", "property title=Configured;"}}), "",
         false, true},
        {"blocks outside the section are not looked at",
         Join({{"OBJFORM1 START", "property title=Configured;", "OBJFORM1 END"}, FormItem,
               {"BEGIN OBJECTS", "END OBJECTS", "OBJFORM1 START", "property title=Configured;", "OBJFORM1 END"}}),
         "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each row a fresh host window; otherwise the caption and visibility from the row
        // before would decide the next result.
        TearDown();
        SetUp();
        // Loads from an empty range of lines, so that the x=1 of an earlier row cannot answer for
        // a row that should not find it.
        LoadVariables({}, 0, -1);
        RunNativeCode(c.code);
        EXPECT_EQ(GetVariable("$x").value_or(""), c.variableX);
        EXPECT_EQ(host_->Caption() == "Configured", c.configured);
        EXPECT_EQ(host_->Visible(), c.shown);
    }
}

// The run owns the native code and frees it before the window is shown: a large script's
// text is not held while its window lives.
TEST_F(OnHost, NativeCodeIsFreedBeforeTheWindowIsShown) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed blocks for a while";
#endif
    // Far above the allocator's largest mapping threshold: a mapping of its own, returned
    // to the system when freed.
    constexpr size_t Big = size_t(64) << 20;
    TLineArray lines = Join({FormItem, FormObject});
    lines.push_back(std::string(Big, 'x'));  // outside every section
    TNativeCode code = NativeCodeOf(lines);
    lines = TLineArray();
    static std::optional<size_t> mappedAtShow;
    mappedAtShow.reset();
    host_->OnShow = [](TComponent*) { mappedAtShow = ::mallinfo2().hblkhd; };
    const size_t mappedBefore = ::mallinfo2().hblkhd;
    RunNativeCode(std::move(code));
    ASSERT_TRUE(mappedAtShow.has_value());
    EXPECT_LT(*mappedAtShow + Big / 2, mappedBefore);
}

// The kind starts at the eighth character and ends two before the bracket, with nothing in front
// of it checked: "xxxxxx_form_[F];" therefore counts. In "create Form[Form1];" there is no blank
// before the bracket, so only "For" is left. Without a bracket the last character is dropped
// instead, which makes "create form;" match and "create forms;" fail.
TEST(HasFormItem, KindBetweenPositionsEightAndTheBracket) {
    const std::pair<const char*, bool> cases[] = {
        {"create form [Form1];", true},  {"create FORM [Form1];", true},  {"create Form[Form1];", false},
        {"create  form [F];", false},    {"create button [B];", false},   {"create form;", true},
        {"create forms;", false},         {"xxxxxx_form_[F];", true},      {"create", false},
        {"", false},
    };
    for (const auto& [line, result] : cases) {
        const TLineArray code = {"a", line, "b"};
        // The tested line has index 1 and both bounds are inclusive, so 1 to 1 looks at that line
        // alone, while 1 to 0 is an empty range and finds nothing.
        EXPECT_EQ(HasFormItem(code, 1, 1), result) << line;
        EXPECT_FALSE(HasFormItem(code, 1, 0)) << line;
    }
}

// ---- items ----

TEST(ItemEntry, SeventhCharacterKindAtName) {
    // The entry starts with the seventh character, normally the blank after "create", and drops
    // the character before the bracket. The name loses the last two characters of the line, meant
    // for "];": "L1]" leaves just "L". When nothing is left for the kind, a single blank takes its
    // place.
    const std::pair<const char*, const char*> cases[] = {
        {"create button [Button1];", " button@Button1"},
        {"create form [Form1];", " form@Form1"},
        {"create  form [F];", "  form@F"},      // the kind starts with a blank
        {"create label [L1]", " label@L"},      // no ";": the name loses a character
        {"create edit;", " edit@"},             // no "[": the kind runs to the last but one
        {"create form [];", " form@"},
        {"createXform [N];", "Xform@N"},
        {"create", " @"},
        {"", " @"},
        {"c[ab];", " @ab"},
    };
    for (const auto& [line, entry] : cases) EXPECT_EQ(ItemEntry(line), entry) << line;
}

// Both form items work on the same window. The second block appends to the title and sets the
// height, while the width from the first block stays.
TEST_F(OnHost, SeveralFormItemsConfigureTheHostInOrder) {
    RunNativeCode({"BEGIN ITEMS", "create form [Form1];", "create button [Button1];", "create form [Second];",
                   "END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START", "property title=One;", "property width=300;",
                   "OBJFORM1 END", "OBJSECOND START", "property +title= and two;", "property height=150;",
                   "OBJSECOND END", "END OBJECTS"});
    EXPECT_EQ(host_->Caption(), "One and two");
    EXPECT_EQ(host_->Width(), 300);
    EXPECT_EQ(host_->Height(), 150);
    EXPECT_TRUE(host_->Visible());
    // The script window and the widget parent must all refer to the host, as later items and
    // statements go through them.
    EXPECT_EQ(GetRuntimeForm(), host_);
    EXPECT_EQ(GetScriptForm(), host_);
    EXPECT_EQ(GetWidgetParent(), host_);
}

TEST_F(OnHost, WithoutHostModeAFormItemMakesANewWindow) {
    SetHostForm(false, nullptr);
    RunNativeCode({"BEGIN ITEMS", "create form [MyForm];", "END ITEMS", "BEGIN OBJECTS", "OBJMYFORM START",
                   "property width=320;", "OBJMYFORM END", "END OBJECTS"});
    TForm* made = GetRuntimeForm();
    // The new window has no owner that would free it, so it is handed to the fixture before an
    // assertion can end the test.
    extra_.emplace_back(made);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, host_);
    EXPECT_EQ(made->Name(), "MyForm");
    EXPECT_EQ(made->Caption(), "MyForm");
    EXPECT_EQ(made->Owner(), nullptr);
    EXPECT_EQ(made->Width(), 320);
    EXPECT_TRUE(made->Visible());
    EXPECT_FALSE(host_->Visible());
}

TEST_F(OnHost, WithoutHostModeAndWithAFormSectionTheFormItemGoesToTheWidgetBuilder) {
    SetHostForm(false, nullptr);
    // Starts from no window, so that a null result at the end means the form item created none.
    SetRuntimeForm(nullptr);
    RunNativeCode({"BEGIN FORM", "END FORM", "BEGIN ITEMS", "create form [MyForm];", "END ITEMS"});
    EXPECT_EQ(GetRuntimeForm(), nullptr);
}

TEST_F(OnHost, InvalidNameOfANewWindowRaisesThePlatformError) {
    SetHostForm(false, nullptr);
    try {
        // A component name must not start with a digit. The error of the platform has to come
        // through the run unchanged, including its doubled quotes.
        RunNativeCode({"BEGIN ITEMS", "create form [1st];", "END ITEMS"});
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "''1st'' is not a valid component name");
    }
}

TEST_F(OnHost, HostModeWithAHostThatIsGoneConfiguresNothing) {
    // Host mode stays on while its window is already gone. The form item, the object block and
    // both statements must then find nothing to work on.
    delete alive_.get();
    SetRuntimeForm(nullptr);
    RunNativeCode(Join({FormItem, FormObject, {"BEGIN CODE", "enable escape_close;", "stopexecute;", "END CODE"}}));
    EXPECT_EQ(GetRuntimeForm(), nullptr);
}

// ---- code statements ----

TEST(ParseCodeStatement, KeywordsAndOperands) {
    struct Case { const char* line; bool czech; TStatementKind kind; const char* operand; };
    // Keywords match by their leading letters in any case, and the one character after them is
    // skipped: "drawing x;" is "draw", a skipped "i" and the operand "ng x;". Canvas and enable
    // operands keep the closing semicolon, destroy drops its last character, and stopexecute has
    // no operand. The word "kresli" counts only when Czech is on, and a leading blank prevents a
    // match.
    const Case cases[] = {
        {"draw new ellipse (10,10,50,50);", false, skCanvas, "new ellipse (10,10,50,50);"},
        {"DRAW new workspace;", false, skCanvas, "new workspace;"},
        {"Draw new workspace;", false, skCanvas, "new workspace;"},
        {"draw_new workspace;", false, skCanvas, "new workspace;"},  // any separator
        {"drawing x;", false, skCanvas, "ng x;"},
        {"draw", false, skCanvas, ""},
        {"canvasobj use testpaintcanvas;", false, skCanvas, "use testpaintcanvas;"},
        {"kresli novy elipsa;", true, skCanvas, "novy elipsa;"},
        {"KRESLI novy elipsa;", true, skCanvas, "novy elipsa;"},
        {"kresli novy elipsa;", false, skNone, ""},
        {"destroy button Button1;", false, skDestroy, "button Button1"},
        {"destroy form;", false, skDestroy, "form"},
        {"destroy", false, skDestroy, ""},
        {"stopexecute;", false, skStopExecute, ""},
        {"StopExecute now;", false, skStopExecute, ""},
        {"enable escape_close;", false, skEnable, "escape_close;"},
        {"enable", false, skEnable, ""},
        {"CODEMAIN START", false, skNone, ""},
        {"main {", false, skNone, ""},
        {" draw x;", false, skNone, ""},
        {"", false, skNone, ""},
    };
    for (const Case& c : cases) {
        const TCodeStatement s = ParseCodeStatement(c.line, c.czech);
        EXPECT_EQ(s.Kind, c.kind) << c.line;
        EXPECT_EQ(s.Operand, c.operand) << c.line;
    }
}

// Shared by the tests of this file, so each one that uses it sets it to zero first.
int CloseCalls = 0;
void CountClose(TComponent*, TCloseAction&) { ++CloseCalls; }

// The close handler runs once, but the statement after it still binds the key handler and the
// window ends up visible. The statement closes the window without ending the run of the script.
TEST_F(OnHost, StopExecuteClosesAndTheLaterStatementsStillRun) {
    CloseCalls = 0;
    host_->OnClose = CountClose;
    RunNativeCode(Join({FormItem, FormObject, {"BEGIN CODE", "stopexecute;", "enable escape_close;", "END CODE"}}));
    EXPECT_EQ(CloseCalls, 1);
    EXPECT_EQ(host_->OnKeyPress, EscapeClose);
    EXPECT_TRUE(host_->Visible());
}

// The current window is set for any operand; only the key handler depends on it. The keyword may
// be in any case, the operand may not, and a second blank becomes part of the operand and spoils
// the match.
TEST_F(OnHost, EnableSetsTheCurrentWindowAndOnlyExactEscapeCloseBinds) {
    struct Case { const char* line; bool binds; };
    const Case cases[] = {
        {"enable escape_close;", true},
        {"enable escape_closer;", true},  // the first 12 characters count
        {"ENABLE escape_close;", true},
        {"enable ESCAPE_CLOSE;", false},
        {"enable  escape_close;", false},
        {"enable other;", false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Cleared so that finding the host afterwards must be the work of this run.
        SetCurrentForm(nullptr);
        RunNativeCode(Join({FormItem, {"BEGIN CODE", c.line, "END CODE"}}));
        EXPECT_EQ(GetCurrentForm(), host_) << c.line;
        EXPECT_EQ(host_->OnKeyPress == EscapeClose, c.binds) << c.line;
    }
}

// After "destroy form" nothing may reach the destroyed window: the later statements,
// the showing and the handlers all find no window.
TEST_F(OnHost, DestroyFormLeavesNoReferenceToTheWindow) {
    // The statements after the first "destroy form;" repeat the earlier ones on purpose: each has
    // to look the window up again and cope with finding none.
    RunNativeCode(Join({{"BEGIN ITEMS", "create form [Form1];", "END ITEMS"},
                        {"BEGIN OBJECTS", "OBJFORM1 START", "event onmousemove=vm_close_win;", "OBJFORM1 END",
                         "END OBJECTS"},
                        {"BEGIN CODE", "enable escape_close;", "destroy form;", "enable escape_close;",
                         "draw new workspace;", "stopexecute;", "destroy form;", "destroy button Button1;",
                         "END CODE"}}));
    EXPECT_FALSE(HostAlive());
    EXPECT_EQ(GetRuntimeForm(), nullptr);
    EXPECT_EQ(GetScriptForm(), nullptr);
    EXPECT_EQ(GetWidgetParent(), nullptr);
    EXPECT_EQ(GetCurrentForm(), nullptr);

    // The handlers bound earlier act on nothing now.
    char key = 27;
    EscapeClose(nullptr, key);
    EXPECT_EQ(key, 27);
    // The window can no longer raise these events, so the handlers are called directly. They pass
    // by returning without touching a window.
    CloseFormClick(nullptr);
    RepaintForm(nullptr);
    DragStart(nullptr, mbLeft, 0, 0, 0);
    DragMove(nullptr, 0, 0, 0);
    DragStop(nullptr, mbLeft, 0, 0, 0);
    SetEscapeClose();
    CloseScriptForm();
    ShowScriptForm();
}

TEST_F(OnHost, DestroyWithOtherKindsLeavesTheWindow) {
    // The operand must be exactly "form". A capital, an added digit or a second blank makes it
    // something else. The window has to survive each line, so the loop goes on with the same one.
    for (const char* line : {"destroy Form;", "destroy form1;", "destroy  form;"}) {
        RunNativeCode(Join({FormItem, {"BEGIN CODE", line, "END CODE"}}));
        EXPECT_TRUE(HostAlive()) << line;
        EXPECT_EQ(GetRuntimeForm(), host_) << line;
    }
}

TEST_F(OnHost, StatementsWithoutAScriptWindowDoNothing) {
    // The host itself still exists, but no script window points to it. The counter and the
    // untouched host show that the statements do not fall back on the host.
    SetRuntimeForm(nullptr);
    SetCurrentForm(nullptr);
    CloseCalls = 0;
    host_->OnClose = CountClose;
    RunNativeCode({"BEGIN CODE", "enable escape_close;", "stopexecute;", "destroy form;", "draw new workspace;",
                   "END CODE"});
    EXPECT_TRUE(HostAlive());
    EXPECT_EQ(CloseCalls, 0);
    EXPECT_EQ(GetCurrentForm(), nullptr);
    EXPECT_EQ(host_->OnKeyPress, nullptr);
    EXPECT_FALSE(host_->Visible());
}

}  // namespace

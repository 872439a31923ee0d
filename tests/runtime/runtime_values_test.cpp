// Value conversions, the variable table and the system variables.
#include "CMessages.h"
#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "MemberText.h"
#include "RunState.h"
#include "ScriptCompiler.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class RuntimeValues : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        ResetRunState();
    }
};

// Both functions cut by position and do not look for quotes: "Hello" becomes "ell", and a text of
// fewer than two characters becomes empty.
TEST(Unquote, DropsFirstAndLastCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"x", ""}, {"ab", ""}, {"abc", "b"}, {"\"Hello\"", "Hello"},
        {"\"a=b\"", "a=b"}, {"'x", ""}, {"Hello", "ell"},
    };
    for (const auto& [text, result] : cases) {
        EXPECT_EQ(Unquote(text), result) << text;
        EXPECT_EQ(StripEnds(text), result) << text;
    }
}

TEST(SplitMember, FinalCharacterDroppedSplitAtFirstEqualsNameLowered) {
    struct Case { const char* member; const char* name; const char* value; };
    const Case cases[] = {
        {"", "", ""},
        {";", "", ""},
        {"Title=\"A=B\";", "title", "\"A=B\""},
        {"LEFT=10;", "left", "10"},
        {"Hint=Ab", "hint", "A"},
        {"visible=;", "visible", ""},
        {"name=", "name", ""},
        {"=x;", "", "x"},
        {"NoEquals;", "noequals", ""},
        {"Font.Color.Name=Arial;", "font.color.name", "Arial"},
        {"a==b;", "a", "=b"},
    };
    for (const Case& c : cases) {
        const TMember m = SplitMember(c.member);
        EXPECT_EQ(m.name, c.name) << c.member;
        EXPECT_EQ(m.value, c.value) << c.member;
    }
}

// The two tests for truth must not be swapped. TextToBool takes "true", "yes" and "0", so "0"
// means true and "1" means false; IsTrue takes "true" and "true;" but not "yes". Case and
// surrounding blanks count for both.
TEST(TruthValues, TextToBoolAndIsTrueDiffer) {
    struct Case { const char* text; bool textToBool; bool isTrue; };
    const Case cases[] = {
        {"true", true, true},    {"yes", true, false},   {"0", true, false},
        {"true;", false, true},  {"True", false, false}, {"TRUE", false, false},
        {"1", false, false},     {"false", false, false}, {"no", false, false},
        {"", false, false},      {" true", false, false}, {"true ", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToBool(c.text), c.textToBool) << c.text;
        EXPECT_EQ(IsTrue(c.text), c.isTrue) << c.text;
    }
}

TEST(TextToInt, NumbersAndConversionError) {
    // Leading blanks are accepted, but a trailing one is an error, as "12 " below shows. Eight
    // hexadecimal digits fill all 32 bits, so 0xFFFFFFFF comes out as -1 instead of overflowing.
    const std::pair<const char*, int32_t> good[] = {
        {"0x10", 16}, {"  12", 12}, {"-5", -5}, {"$FF", 255}, {"0xFFFFFFFF", -1},
    };
    for (const auto& [text, value] : good) {
        EXPECT_EQ(TextToInt(text), value) << text;
        EXPECT_EQ(ParseInt(text), value) << text;
    }
    for (const char* bad : {"12 ", "", "long", "1.5", "$x"}) {
        try {
            TextToInt(bad);
            // Reached only when TextToInt returns normally; ADD_FAILURE records that and lets the
            // loop go on with the next text.
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' is not a valid integer value");
        }
        EXPECT_THROW(ParseInt(bad), EConvertError) << bad;
    }
}

TEST(ColorByName, NamesAnyCaseAndButtonFaceFallback) {
    // Colours hold blue in the high byte of the three and red in the low one, so blue is
    // 0x00FF0000. Quotes or a leading blank make a name unknown, and an unknown name gives the
    // button face value instead of an error.
    const std::pair<const char*, uint32_t> cases[] = {
        {"blue", 0x00FF0000},   {"red", 0x000000FF},   {"RED", 0x000000FF},
        {"Red", 0x000000FF},    {"green", 0x00008000}, {"yellow", 0x0000FFFF},
        {"Yellow", 0x0000FFFF}, {"white", 0x00FFFFFF}, {"black", 0x00000000},
        {"teal", 0x00808000},   {"purple", 0xFF00000F}, {"\"red\"", 0xFF00000F},
        {"", 0xFF00000F},       {" red", 0xFF00000F},
    };
    for (const auto& [name, color] : cases)
        EXPECT_EQ(static_cast<uint32_t>(ColorByName(name)), color) << name;
    EXPECT_EQ(ColorByName("purple"), clBtnFace);
}

TEST_F(RuntimeValues, VariableTableLookups) {
    const TLineArray var = {
        "var x=5;",
        "var x=7;",
        "var q=\"quoted text\";",
        "var plain=quoted text;",
        "var a=$b;",
        "var b=B;",
        "var sp = 5;",
        "var eq=\"a=b\";",
        "var f=@copyright;",
        "variables y=1;",
        "variable z=9;",
        "var noequals;",
        "var lower=x;",
        "var empty=;",
        "var q1=\";",
    };
    // The last index is inclusive, so 15 lines are passed as 0 to 14.
    LoadVariables(var, 0, static_cast<int>(var.size()) - 1);

    struct Case { const char* reference; std::optional<std::string> value; };
    const Case cases[] = {
        {"$x", "7"},                 // the later declaration wins
        {"$q", "quoted text"},       // quotes are dropped
        {"$plain", "quoted text"},
        {"$a", "$b"},                // not resolved again
        {"$sp", std::nullopt},       // the key is "$sp "
        {"$sp ", " 5"},
        {"$eq", "a=b"},              // only the first "=" separates
        {"$f", "@copyright"},
        {"$y", std::nullopt},        // "variables": the blank is part of the key
        {"$ y", "1"},
        {"$z", "9"},
        {"$noequals", ""},           // no "=": the whole entry is the key
        {"$X", std::nullopt},        // case-sensitive
        {"$LOWER", std::nullopt},
        {"$lower", "x"},
        {"$empty", ""},
        {"$q1", ""},                 // a lone quote unquotes to nothing
        {"$missing", std::nullopt},
        {"x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(GetVariable(c.reference), c.value) << c.reference;

    // Both declarations of x stay in the table, which is why 15 lines give 15 entries; the later
    // one wins at look-up, not at loading.
    ASSERT_EQ(GetVariableTable().size(), 15u);
    EXPECT_EQ(GetVariableTable()[0], "$x=5");
    // Entries keep the value as written, quotes included. Dropping the quotes is left to the
    // look-up, which returns the same entry as plain text.
    EXPECT_EQ(GetVariableTable()[2], "$q=\"quoted text\"");
    EXPECT_EQ(GetVariableTable()[9], "$ y=1");
}

TEST_F(RuntimeValues, LoadVariablesReadsOnlyItsBoundsAndReplacesTheTable) {
    const TLineArray code = {"var a=1;", "var b=2;", "var c=3;", "var d=4;"};
    // Indexes 1 and 2 cover b and c; a before them and d after them must stay unknown.
    LoadVariables(code, 1, 2);
    EXPECT_EQ(GetVariable("$a"), std::nullopt);
    EXPECT_EQ(GetVariable("$b"), "2");
    EXPECT_EQ(GetVariable("$c"), "3");
    EXPECT_EQ(GetVariable("$d"), std::nullopt);

    // A second load starts from an empty table, so b from the load before is gone.
    LoadVariables(code, 3, 3);
    EXPECT_EQ(GetVariable("$b"), std::nullopt);
    EXPECT_EQ(GetVariable("$d"), "4");

    LoadVariables(code, 2, 1);  // empty section
    EXPECT_TRUE(GetVariableTable().empty());
    EXPECT_EQ(GetVariable("$d"), std::nullopt);
}

TEST_F(RuntimeValues, UnknownVarLinesSendOneErrorEach) {
    TListBox list(nullptr);
    SetOutputListBox(&list);
    // The keywords are case-sensitive, so "VAR" and "Var" fail, as do "vars;" and the bare "var".
    // The sysvar line is accepted although its name changes nothing. Six lines less two accepted
    // ones leave the four errors counted below.
    const TLineArray code = {"VAR x=1;", "var ok=1;", "Var y=2;", "sysvar __VM__=true;", "vars;", "var"};
    LoadVariables(code, 0, static_cast<int>(code.size()) - 1);
    // The list box is a local object, so the output is detached from it before it goes out of
    // scope.
    SetOutputListBox(nullptr);

    const std::string error = "[Tovalis Error] Variable type no found, will be ignore";
    ASSERT_EQ(list.Items().Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Items()[i], error);
    EXPECT_EQ(GetVariable("$ok"), "1");
    EXPECT_EQ(GetVariable("$x"), std::nullopt);
    // A sysvar line adds no entry to the table, so "ok" stands alone.
    EXPECT_EQ(GetVariableTable().size(), 1u);
}

// A leading "$" means one look-up, with an unknown name giving an empty text; a leading quote
// means both ends are cut; other text is returned unchanged. The look-up is not repeated, so $w
// gives "$v" and not "quoted", and " $v" stays as it is because its first character is a blank.
TEST_F(RuntimeValues, EvaluateValueByFirstCharacter) {
    const TLineArray var = {"var v=\"quoted\";", "var w=$v;", "var t=plain;"};
    LoadVariables(var, 0, 2);
    const std::pair<const char*, const char*> cases[] = {
        {"$v", "quoted"}, {"$w", "$v"},       {"$t", "plain"},    {"$none", ""},
        {"\"abc\"", "abc"}, {"\"$v\"", "$v"}, {"\"", ""},         {"text", "text"},
        {"", ""},         {"$V", ""},         {" $v", " $v"},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(EvaluateValue(text), value) << text;
}

// ---- system variables ----

class SystemVariables : public RuntimeValues {
protected:
    void SetUp() override {
        RuntimeValues::SetUp();
        // The main form belongs to the application and outlives a test, so it is created once and
        // later tests pick up the same one.
        if (!Application->MainForm()) Application->CreateForm(main_);
        main_ = Application->MainForm();
        // The title is kept by the application between tests; TearDown writes this copy back.
        savedTitle_ = Application->Title();
    }
    void TearDown() override { Application->SetTitle(savedTitle_); }
    void Run(const TLineArray& lines) { LoadVariables(lines, 0, static_cast<int>(lines.size()) - 1); }

    TForm* main_ = nullptr;
    std::string savedTitle_;
};

TEST_F(SystemVariables, ApplicationAndMainWindowSettings) {
    // Each case lists the expected state of all five settings after a single line, so a line that
    // changes a neighbouring setting fails too.
    struct Case {
        const char* line;
        TColor hintColor;
        int hintTime;
        const char* title;
        bool ctl3D;
        TColor color;
    };
    // The title loses its first and last character with or without quotes: "My window" without
    // them becomes "y windo", and "$t" becomes empty instead of being looked up. The colour name
    // is not stripped, so a quoted "red" is unknown and gives the button face colour.
    const Case cases[] = {
        {"sysvar __HINTCOLOR__=Yellow;", TColorOf(0x0000FFFF), 2500, "T", true, clBtnFace},
        {"sysvar __HINTCOLOR__=\"red\";", clBtnFace, 2500, "T", true, clBtnFace},
        {"sysvar __HINTCOLORINT__=0x00FF00;", TColorOf(0x00FF00), 2500, "T", true, clBtnFace},
        {"sysvar __HINTTIME__=5000;", clInfoBk, 5000, "T", true, clBtnFace},
        {"sysvar __FORM3DSTYLE__=true;", clInfoBk, 2500, "T", true, clBtnFace},
        {"sysvar __FORM3DSTYLE__=yes;", clInfoBk, 2500, "T", false, clBtnFace},
        {"sysvar __FORMCOLOR__=255;", clInfoBk, 2500, "T", true, TColorOf(255)},
        {"sysvar __APPLICATIONTITLE__=\"My window\";", clInfoBk, 2500, "My window", true, clBtnFace},
        {"sysvar __APPLICATIONTITLE__=My window;", clInfoBk, 2500, "y windo", true, clBtnFace},
        {"sysvar __APPLICATIONTITLE__=$t;", clInfoBk, 2500, "", true, clBtnFace},
        // names are exact: these change nothing
        {"sysvar __hinttime__=100;", clInfoBk, 2500, "T", true, clBtnFace},
        {"sysvar __HINTTIME__ =100;", clInfoBk, 2500, "T", true, clBtnFace},
        {"sysvar __VM__=true;", clInfoBk, 2500, "T", true, clBtnFace},
        {"sysvar __FORMIMAGE__=x.bmp;", clInfoBk, 2500, "T", true, clBtnFace},
        {"sysvar __HINTTIME__", clInfoBk, 2500, "T", true, clBtnFace},
    };
    for (const Case& c : cases) {
        // The settings outlive a run, so each case starts again from the same five values.
        Application->SetHintColor(clInfoBk);
        Application->SetHintHidePause(2500);
        Application->SetTitle("T");
        main_->SetCtl3D(true);
        main_->SetColor(clBtnFace);
        Run({c.line});
        EXPECT_EQ(Application->HintColor(), c.hintColor) << c.line;
        EXPECT_EQ(Application->HintHidePause(), c.hintTime) << c.line;
        EXPECT_EQ(Application->Title(), c.title) << c.line;
        EXPECT_EQ(main_->Ctl3D(), c.ctl3D) << c.line;
        EXPECT_EQ(main_->Color(), c.color) << c.line;
    }
}

TEST_F(SystemVariables, RuntimeSwitches) {
    // The switches want exactly "true"; "yes", which TextToBool accepts, leaves them off.
    struct Case { const char* line; bool czech; bool badgeOff; };
    const Case cases[] = {
        {"sysvar __CZNAMES__=true;", true, false},
        {"sysvar __CZNAMES__=yes;", false, false},
        {"sysvar __CZNAMES__=True;", false, false},
        {"sysvar __WIDGETSYSDISABLE__=true;", false, true},
        {"sysvar __WIDGETSYSDISABLE__=yes;", false, false},
        {"sysvar __WIDGETSYSDISABLE__=1;", false, false},
        {"sysvar __widgetsysdisable__=true;", false, false},
    };
    for (const Case& c : cases) {
        SetCzechNames(false);
        SetAboutBadgeOff(false);
        Run({c.line});
        EXPECT_EQ(GetCzechNames(), c.czech) << c.line;
        EXPECT_EQ(GetAboutBadgeOff(), c.badgeOff) << c.line;
    }
    // a later line of the same name overrides the earlier
    Run({"sysvar __CZNAMES__=true;", "sysvar __CZNAMES__=false;"});
    EXPECT_FALSE(GetCzechNames());
}

// Lines take effect from top to bottom and the error leaves the load at once. The bad hint time
// therefore keeps 2500, and the switch on the second line is not set.
TEST_F(SystemVariables, ConversionErrorStopsTheLaterLines) {
    Application->SetHintHidePause(2500);
    SetCzechNames(false);
    const TLineArray lines = {"sysvar __HINTTIME__=long;", "sysvar __CZNAMES__=true;"};
    try {
        Run(lines);
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'long' is not a valid integer value");
    }
    EXPECT_EQ(Application->HintHidePause(), 2500);
    EXPECT_FALSE(GetCzechNames());
    // An empty value is no integer, and the integer colour setting does not accept a colour name.
    EXPECT_THROW(Run({"sysvar __FORMCOLOR__=;"}), EConvertError);
    EXPECT_THROW(Run({"sysvar __HINTCOLORINT__=red;"}), EConvertError);
}

TEST_F(SystemVariables, ObjectPathFromTheVarSection) {
    SetObjectPath("");
    Run({"sysvar __OBJECTPATH__=\"/pics/\";"});
    EXPECT_EQ(GetObjectPath(), "/pics/");
    Run({"sysvar __OBJECTPATH__=\"D:\\pics\\\";"});
    EXPECT_EQ(GetObjectPath(), "D:\\pics\\");
}

// The title fallback and the default object path come from the script the
// toolchain compiled: run real scripts through it.
class ScriptRun : public SystemVariables {
protected:
    // Writes the script and returns its path. varLines stand directly before the closing brace, so
    // each line must bring its own line break.
    std::string Script(const std::string& name, const std::string& varLines) {
        return dir_.write(name, "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
                                "script Named;\r\n"
                                // the include expansion records the script's name
                                "$INCLUDE {\r\n(x in \"missing.inc\");\r\n}\r\n"
                                "$VAR {\r\n" + varLines + "}\r\n"
                                "!script;\r\n");
    }
    TempDir dir_;
};

TEST_F(ScriptRun, DefaultObjectPathIsTheScriptFolder) {
    struct Case { const char* vars; std::string objectPath; };
    // The "/x" is a dummy file name: ExtractFilePath cuts it off and leaves the folder with its
    // trailing separator.
    const std::string folder = ExtractFilePath(dir_.path() + "/x");
    const Case cases[] = {
        {"sysvar __VM__=true;\r\n", folder},
        {"var a=1;\r\n", ""},  // no system variable line: stays empty
        {"sysvar __OBJECTPATH__=\"/pics/\";\r\n", "/pics/"},
        {"sysvar __VM__=true;\r\nsysvar __OBJECTPATH__=\"/pics/\";\r\n", "/pics/"},
        // an object path that strips to nothing is replaced by the default at once
        {"sysvar __OBJECTPATH__=\"\";\r\n", folder},
        {"sysvar __OBJECTPATH__=\"/pics/\";\r\nsysvar __OBJECTPATH__=\"\";\r\n", folder},
    };
    // This first write serves to get the path; the loop then overwrites the same file with the
    // lines of each case.
    const std::string path = Script("a.tvo", "");
    for (const Case& c : cases) {
        // Without this the path from the case before would hide whether the default was applied.
        SetObjectPath("");
        Script("a.tvo", c.vars);
        CompileScript(path);
        EXPECT_EQ(GetObjectPath(), c.objectPath) << c.vars;
    }
}

TEST_F(ScriptRun, EmptyTitleFallsBackToTheScriptNameOnlyWhenNotHosted) {
    const std::string path = Script("t.tvo", "sysvar __APPLICATIONTITLE__=;\r\n");
    struct Case { bool hosted; const char* title; };
    for (const Case& c : {Case{false, "Named"}, Case{true, ""}}) {
        SetHostedRun(c.hosted);
        // A title other than the two expected ones shows that the empty value took effect: a
        // hosted run ends with "" and not with "before".
        Application->SetTitle("before");
        CompileScript(path);
        EXPECT_EQ(Application->Title(), c.title) << "hosted " << c.hosted;
    }
    // The last turn leaves the hosted flag on, and tests outside this fixture do not clear it.
    SetHostedRun(false);
}

}  // namespace

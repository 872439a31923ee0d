// The widget builder frame and the label, button, speed button and edit kinds, built on
// the host window as a normal run builds them.
#include "Buttons.h"
#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "HostWindowTest.h"
#include "ClickActions.h"
#include "ObjectIndex.h"
#include "Q11Ctrls.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WidgetFrame.h"
#include "XEvents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

#include <unistd.h>

namespace {

class Widgets : public HostWindowTest {
protected:
    // Runs a script whose form item comes first, then the given widget items; objects
    // holds the OBJECTS section after the form's block.
    void Run(const TLineArray& items, const TLineArray& objects, const TLineArray& vars = {},
             const TLineArray& code = {}) {
        RunNativeCode(WidgetScript(items, objects, vars, code));
    }
    // One widget of the kind named `name` with the given member lines.
    void RunOne(const std::string& kind, const std::string& name, const TLineArray& members,
                const TLineArray& vars = {}) {
        TLineArray objects = {"OBJ" + UpperCase(name) + " START"};
        objects.insert(objects.end(), members.begin(), members.end());
        objects.push_back("OBJ" + UpperCase(name) + " END");
        Run({"create " + kind + " [" + name + "];"}, objects, vars);
    }
    template <class T>
    T* Find(const std::string& name) {
        return dynamic_cast<T*>(host_->FindComponent(name));
    }
    // The error text that running the script raises, or empty.
    template <class F>
    static std::string ErrorOf(F&& run) {
        try {
            run();
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string();
    }
};

std::string Describe(const TLineArray& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + " ";
    return s;
}

// ---- the object index ----

TEST(ObjectIndex, GivesTheLinesOfTheWalkForEveryName) {
    // Random lists of markers, member lines and other lines for a few names: the index
    // and the walk from the first line agree on every name. The same list inside a longer
    // array (a section of the native code, with markers before and after it) gives the
    // same blocks, moved by the lines before it.
    const std::string names[] = {"A", "B", "", "LONG_NAME"};
    std::mt19937 random(7);
    auto randomLines = [&](int count) {
        TLineArray lines;
        for (int i = 0; i < count; ++i) {
            const std::string& n = names[random() % 4];
            switch (random() % 4) {
            case 0: lines.push_back("OBJ" + n + " START"); break;
            case 1: lines.push_back("OBJ" + n + " END"); break;
            case 2: lines.push_back("property x=" + std::to_string(i) + ";"); break;
            default: lines.push_back("OBJ" + n + " START "); break;
            }
        }
        return lines;
    };
    for (int round = 0; round < 2000; ++round) {
        const TLineArray objects = randomLines(static_cast<int>(random() % 12));
        const TLineArray before = randomLines(static_cast<int>(random() % 4));
        TLineArray array = before;
        array.insert(array.end(), objects.begin(), objects.end());
        const TLineArray after = randomLines(static_cast<int>(random() % 4));
        array.insert(array.end(), after.begin(), after.end());

        const TLineViews objectViews = ViewsOf(objects), arrayViews = ViewsOf(array);
        const TObjectIndex index(objectViews);
        const TObjectIndex section(arrayViews, before.size(), before.size() + objects.size());
        for (const std::string& n : {std::string("a"), std::string("B"), std::string(), std::string("long_name"),
                                     std::string("none")}) {
            const TBlockLines walked = WalkForBlock(objectViews, n);
            const TBlockLines indexed = index.Block(n);
            const TBlockLines inSection = section.Block(n);
            ASSERT_EQ(walked.empty(), indexed.empty()) << Describe(objects) << " name " << n;
            ASSERT_EQ(walked.empty(), inSection.empty()) << Describe(array) << " name " << n;
            if (!walked.empty()) {
                EXPECT_EQ(walked.first, indexed.first) << Describe(objects) << " name " << n;
                EXPECT_EQ(walked.last, indexed.last) << Describe(objects) << " name " << n;
                EXPECT_EQ(walked.first + before.size(), inSection.first) << Describe(array) << " name " << n;
                EXPECT_EQ(walked.last + before.size(), inSection.last) << Describe(array) << " name " << n;
            }
        }
    }
}

TEST(ObjectIndex, ScopeAnswersOnlyForItsOwnList) {
    const TLineViews listed = {"OBJX START", "property a=1;", "OBJX END"};
    const TLineViews other = {"property b=2;", "OBJX START", "property c=3;"};
    const TObjectIndexScope scope(listed);
    const TBlockLines a = ObjectBlock(listed, "x");
    EXPECT_EQ(a.first, 1u);
    EXPECT_EQ(a.last, 2u);
    const TBlockLines b = ObjectBlock(other, "x");
    EXPECT_EQ(b.first, 2u);
    EXPECT_EQ(b.last, 3u);
}

// ---- the frame ----

TEST_F(Widgets, KindsAreComparedExactly) {
    Run({"create widget [W1];", "create LABEL [Upper1];"}, {});
    EXPECT_EQ(host_->FindComponent("W1"), nullptr);
    EXPECT_NE(Find<TLabel>("Upper1"), nullptr) << "the item creator lower-cases the kind";
    SetCurrentForm(nullptr);
    const TLineViews objects = {"OBJLBL1 START", "property top=1;", "OBJLBL1 END"};
    for (const char* kind : {"Label", "form", "label "}) BuildWidget(kind, "Lbl1", objects);
    EXPECT_EQ(host_->FindComponent("Lbl1"), nullptr);
    EXPECT_EQ(GetCurrentForm(), host_) << "the current window is set for every kind";
}

TEST_F(Widgets, NewWidgetsShowTheirNameAndHaveTheirKindsSize) {
    Run({"create label [Label1];", "create button [Button1];", "create speedbutton [Speed1];", "create edit [Edit1];"},
        {});
    auto* label = Find<TLabel>("Label1");
    auto* button = Find<TButton>("Button1");
    auto* speed = Find<TSpeedButton>("Speed1");
    auto* edit = Find<TEdit>("Edit1");
    ASSERT_TRUE(label && button && speed && edit);
    EXPECT_EQ(label->Caption(), "Label1");
    EXPECT_TRUE(label->AutoSize());
    EXPECT_FALSE(label->Transparent());
    EXPECT_EQ(button->Caption(), "Button1");
    EXPECT_EQ(button->Width(), 75);
    EXPECT_EQ(button->Height(), 25);
    // The speed button is the exception to the rule of the other three: its caption starts empty
    // instead of showing the name.
    EXPECT_EQ(speed->Caption(), "");
    EXPECT_EQ(speed->Width(), 23);
    EXPECT_EQ(speed->Height(), 22);
    EXPECT_TRUE(speed->Transparent());
    EXPECT_FALSE(speed->Flat());
    EXPECT_EQ(edit->Text(), "Edit1");
    EXPECT_EQ(edit->Width(), 121);
    EXPECT_EQ(edit->Height(), 25);
    // No property line: no parent.
    for (TControl* c : std::initializer_list<TControl*>{label, button, speed, edit}) EXPECT_EQ(c->Parent(), nullptr);
}

TEST_F(Widgets, TheItemFindsItsObjectWhateverTheCaseOfEitherName) {
    // The item, the marker and the search below use three spellings of one name. The component
    // keeps the spelling of the item.
    Run({"create button [button1];"}, {"OBJBUTTON1 START", "property left=33;", "OBJBUTTON1 END"});
    auto* b = Find<TButton>("BUTTON1");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Name(), "button1");
    EXPECT_EQ(b->Left(), 33);
    EXPECT_EQ(b->Parent(), host_);
}

TEST_F(Widgets, OnlyTheFirstBlockOfANameApplies) {
    Run({"create button [B];"}, {"OBJB START", "property left=1;", "OBJB END", "OBJB START", "property top=9;",
                                 "OBJB END"});
    auto* b = Find<TButton>("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Left(), 1);
    // The second block would set 9, so the default 0 shows that it was not read.
    EXPECT_EQ(b->Top(), 0);
}

TEST_F(Widgets, ABlockWithoutItsEndMarkerAppliesEveryLaterMemberLine) {
    // Without "OBJB END" the block reaches the end of the list. The markers of C are no member
    // lines and are skipped, but the top line between them is applied to B.
    Run({"create button [B];"}, {"OBJB START", "property left=1;", "OBJC START", "property top=9;", "OBJC END",
                                 "property +title=!;"});
    auto* b = Find<TButton>("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Left(), 1);
    EXPECT_EQ(b->Top(), 9);
    // The added text follows the caption the button starts with, its own name: "B" and "!" give
    // "B!".
    EXPECT_EQ(b->Caption(), "B!");
}

TEST_F(Widgets, AnEndMarkerBeforeTheStartMarkerEndsTheWalk) {
    // The search stops at the end marker and does not go on to the start marker behind it. The
    // block is empty, so there is no property line and hence no parent.
    Run({"create button [B];"}, {"OBJB END", "OBJB START", "property left=1;", "OBJB END"});
    auto* b = Find<TButton>("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Left(), 0);
    EXPECT_EQ(b->Parent(), nullptr);
}

TEST_F(Widgets, NamingErrors) {
    // Component names are compared without regard to case, so button1 clashes with Button1. The
    // message shows the spelling of the second item.
    EXPECT_EQ(ErrorOf([&] { Run({"create button [Button1];", "create label [button1];"}, {}); }),
              "A component named button1 already exists");
    EXPECT_EQ(ErrorOf([&] { Run({"create edit [1st];"}, {}); }), "''1st'' is not a valid component name");
    EXPECT_EQ(ErrorOf([&] { Run({"create label [a b];"}, {}); }), "''a b'' is not a valid component name");
}

TEST_F(Widgets, AnEmptyNameIsAcceptedAndFindsTheNamelessBlock) {
    // With an empty name the markers shrink to "OBJ START" and "OBJ END".
    Run({"create button [];"}, {"OBJ START", "property left=7;", "OBJ END"});
    TButton* b = nullptr;
    // There is no name to search for, so the components are gone through by class.
    for (int i = 0; i < host_->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TButton*>(host_->Components(i))) b = c;
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Name(), "");
    EXPECT_EQ(b->Caption(), "");
    EXPECT_EQ(b->Left(), 7);
}

TEST_F(Widgets, EventLinesAloneGiveNoParent) {
    RunOne("label", "Label1", {"event onclick=onclose;"});
    auto* l = Find<TLabel>("Label1");
    ASSERT_TRUE(l);
    // The handler is bound all the same: an event line needs no parent, and it does not set one.
    EXPECT_EQ(l->OnClick, CloseFormClick);
    EXPECT_EQ(l->Parent(), nullptr);
}

TEST_F(Widgets, EveryPropertyLineRunsTheParentStep) {
    // None of these lines names a known row. The blank belongs to the name, so both "title " and "
    // title" differ from "title" and the caption stays "B". The parent is set nevertheless,
    // because that step depends on the line being a property line and not on the row.
    for (const char* line : {"property  title=x;", "property title = x;", "property;", "property",
                                    "property nothing=1;"}) {
        RunOne("button", "B", {line});
        auto* b = Find<TButton>("B");
        ASSERT_TRUE(b) << line;
        EXPECT_EQ(b->Parent(), host_) << line;
        EXPECT_EQ(b->Caption(), "B") << line;
        // Deleting the button frees the name; a second "B" on the same window would raise the
        // naming error.
        delete b;
    }
    // Lines that are neither property nor event lines are skipped.
    RunOne("button", "B", {"Property title=x;", "EVENT onclick=onclose;", "propert title=x;"});
    auto* b = Find<TButton>("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(b->Caption(), "B");
    EXPECT_EQ(b->OnClick, nullptr);
}

TEST_F(Widgets, CommonRows) {
    struct Case {
        TLineArray lines;
        std::function<void(TButton&)> check;
    };
    // Truth values follow TextToBool, so visible=0 shows the button and visible=1 hides it. A
    // leading "*" adds a carriage return before the text and "+" adds the text directly: A, *B and
    // +C give "A\rBC". The last character of a line is dropped whether or not it is a semicolon,
    // so "title=Go" without one leaves "G". Row names may be in capitals, but the value alClient
    // is not accepted for alclient.
    const Case cases[] = {
        {{"property top=5;", "property left=0x10;", "property width=$w;", "property height=40;"},
         [](TButton& b) {
             // The numbers come from the lines by different routes: 0x10 is read as hexadecimal
             // 16, and $w is looked up and gives 90.
             EXPECT_EQ(b.Top(), 5);
             EXPECT_EQ(b.Left(), 16);
             EXPECT_EQ(b.Width(), 90);
             EXPECT_EQ(b.Height(), 40);
         }},
        {{"property visible=0;"}, [](TButton& b) { EXPECT_TRUE(b.Visible()); }},
        {{"property visible=1;"}, [](TButton& b) { EXPECT_FALSE(b.Visible()); }},
        {{"property visible=true;", "property visible=no;"}, [](TButton& b) { EXPECT_FALSE(b.Visible()); }},
        {{"property hint=A;", "property *hint=B;", "property +hint=C;"},
         [](TButton& b) { EXPECT_EQ(b.Hint(), "A\rBC"); }},
        {{"property hint=\"q\";"}, [](TButton& b) { EXPECT_EQ(b.Hint(), "q"); }},
        {{"property showhint=yes;"}, [](TButton& b) { EXPECT_TRUE(b.ShowHint()); }},
        {{"property align=alclient;"}, [](TButton& b) {
             EXPECT_EQ(b.Align(), alClient);
             EXPECT_EQ(b.Width(), b.Parent()->ClientWidth());
         }},
        {{"property align=alClient;"}, [](TButton& b) { EXPECT_EQ(b.Align(), alNone); }},
        {{"property align=alclient;", "property align=alnone;"}, [](TButton& b) { EXPECT_EQ(b.Align(), alNone); }},
        {{"property title=Go"}, [](TButton& b) { EXPECT_EQ(b.Caption(), "G"); }},
        {{"property title;"}, [](TButton& b) { EXPECT_EQ(b.Caption(), ""); }},
        {{"property title=a=b;"}, [](TButton& b) { EXPECT_EQ(b.Caption(), "a=b"); }},
        {{"property TITLE=$t;"}, [](TButton& b) { EXPECT_EQ(b.Caption(), "$still"); }},
        {{"property title=$none;"}, [](TButton& b) { EXPECT_EQ(b.Caption(), ""); }},
    };
    for (const Case& c : cases) {
        // The variable t holds "$still", which shows that a value is looked up once and not again.
        RunOne("button", "B", c.lines, {"var w=90;", "var t=$still;"});
        auto* b = Find<TButton>("B");
        ASSERT_TRUE(b) << Describe(c.lines);
        // The checks run inside lambdas, so without this trace a failure there would not tell
        // which case it belongs to.
        SCOPED_TRACE(Describe(c.lines));
        c.check(*b);
        delete b;
    }
}

TEST_F(Widgets, AValueThatIsNoIntegerEndsTheBuild) {
    // The variable is not declared, so its value is an empty text, and that is no integer.
    EXPECT_EQ(ErrorOf([&] { RunOne("label", "L", {"property top=$pos;"}); }), "'' is not a valid integer value");
    // Removes the label if the failed build left it on the window; deleting a null pointer does
    // nothing.
    delete Find<TLabel>("L");
    // Only the closing semicolon is cut from the line, so the blank before it stays in the value
    // "12 ", and a trailing blank is an error.
    EXPECT_EQ(ErrorOf([&] { RunOne("edit", "E", {"property width=12 ;"}); }), "'12 ' is not a valid integer value");
}

TEST_F(Widgets, AWidgetBeforeTheFormItemHasNoOwnerAndNoParent) {
    // Passed to RunNativeCode directly, because Run puts the form item first and this test needs
    // the label ahead of it.
    RunNativeCode({"BEGIN ITEMS", "create label [Early];", "create form [Form1];", "END ITEMS", "BEGIN OBJECTS",
                   "OBJEARLY START", "property title=x;", "OBJEARLY END", "END OBJECTS"});
    EXPECT_EQ(host_->FindComponent("Early"), nullptr);
    // FindComponent covers ownership; this loop covers the parent, which is a separate link.
    for (int i = 0; i < host_->ControlCount(); ++i) EXPECT_NE(host_->Controls(i)->Name(), "Early");
}

TEST_F(Widgets, DestroyStep) {
    const TLineArray items = {"create label [label1];", "create speedbutton [Speed1];"};
    // The destroy line finds the widget although its name is spelled with another case than in the
    // item.
    Run(items, {}, {}, {"destroy label Label1;"});
    EXPECT_EQ(host_->FindComponent("label1"), nullptr);

    // The next run creates both items again. The label is already destroyed, so just the speed
    // button has to go first.
    delete Find<TSpeedButton>("Speed1");
    // The kind in the destroy line decides the class the component is cast to. A speed button is
    // no TButton, so the cast fails, and the component must survive that.
    EXPECT_EQ(ErrorOf([&] { Run(items, {}, {}, {"destroy button Speed1;"}); }), "Invalid class typecast");
    ASSERT_NE(Find<TSpeedButton>("Speed1"), nullptr);
    delete Find<TSpeedButton>("Speed1");
    delete Find<TLabel>("label1");

    // A kind with a capital letter, an unknown name and an empty name destroy nothing.
    Run(items, {}, {}, {"destroy Label label1;", "destroy label nobody;", "destroy label;", "destroy speedbutton;"});
    EXPECT_NE(Find<TLabel>("label1"), nullptr);
    EXPECT_NE(Find<TSpeedButton>("Speed1"), nullptr);
}

TEST_F(Widgets, DestroyWithoutAWindowDoesNothing) {
    // Destroying looks the name up on the widget parent; with none set the call must return
    // quietly for each kind.
    SetWidgetParent(nullptr);
    EXPECT_NO_THROW(DestroyWidget("label", "Label1"));
    EXPECT_NO_THROW(DestroyWidget("button", "Label1"));
}

TEST_F(Widgets, FileLookUpRule) {
    TempDir dir;
    const std::string objects = dir.path() + "/objects/";
    // The files hold "o" or "h" for the folder they lie in, and pic.bmp exists in both so that the
    // order of the folders matters.
    dir.write("objects/pic.bmp", "o");
    dir.write("here/pic.bmp", "h");
    dir.write("here/only.bmp", "h");
    dir.write("objects/folder/x", "");
    SetObjectPath(objects);
    EXPECT_EQ(FindObjectFile("pic.bmp"), objects + "pic.bmp");
    // The object path is joined as it stands: then the value itself counts.
    EXPECT_EQ(FindObjectFile(dir.path() + "/here/only.bmp"), dir.path() + "/here/only.bmp");
    // The value is appended to the object path without being tidied, so the ".." is still in the
    // result.
    EXPECT_EQ(FindObjectFile("../here/pic.bmp"), objects + "../here/pic.bmp");
    SetObjectPath(objects);
    EXPECT_EQ(FindObjectFile("folder"), std::nullopt) << "a folder is no file";
    EXPECT_EQ(FindObjectFile("missing.bmp"), std::nullopt);
    EXPECT_EQ(FindObjectFile(""), std::nullopt);
    // Third, the program folder (from another current folder than the program's).
    const std::string savedDir = GetCurrentDir();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    // The process number keeps two test runs that share a program folder from using the same file.
    const std::string beside = "widgets-test-" + std::to_string(::getpid()) + ".bmp";
    {
        // The file is left empty, since its presence is what counts, and it is closed before the
        // look-up.
        std::FILE* f = std::fopen((ProgramFolder() + beside).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_EQ(FindObjectFile(beside), ProgramFolder() + beside);
    // Now the same name exists in both places, and the copy under the object path must win.
    dir.write("objects/" + beside, "o");
    EXPECT_EQ(FindObjectFile(beside), objects + beside) << "the object path comes first";
    // The program folder lies outside the temporary one, so this file has to be removed by hand.
    std::remove((ProgramFolder() + beside).c_str());
    ASSERT_EQ(::chdir(savedDir.c_str()), 0);
    // Backslashes as scripts write them.
    SetObjectPath(dir.path() + "\\objects\\");
    // The path set with backslashes comes back with forward slashes, equal to the one used above.
    EXPECT_EQ(FindObjectFile("pic.bmp"), objects + "pic.bmp");
    SetObjectPath("");
}

// ---- the rows and events of the four kinds ----

struct KindCase {
    const char* kind;
    TLineArray lines;
    // Takes the common base class, so that one table can hold cases for all four kinds; As wraps a
    // check that wants the exact class.
    std::function<void(TControl&)> check;
};

// The event cases fit a value that is lower-cased before its variable is looked up. OnClose works
// as onclose, while FRM_MOUSE_DOWN written directly matches nothing and has to come from a
// variable, whose content keeps its case. For the same reason $Drag and $Loud are not found: their
// names hold capitals.
const TLineArray DragVars = {"var down=FRM_MOUSE_DOWN;", "var Drag=FRM_MOUSE_DOWN;", "var up=FRM_MOUSE_UP;",
                             "var move=FRM_MOUSE_MOVE;", "var close=onclose;", "var Loud=ONCLOSE;"};

template <class T>
std::function<void(TControl&)> As(std::function<void(T&)> check) {
    // The check is captured by copy, because the returned function outlives the parameter.
    return [check](TControl& c) {
        T* t = dynamic_cast<T*>(&c);
        // ASSERT_TRUE returns from this lambda alone. It keeps the line below from using a null
        // pointer, but the loop over the cases goes on.
        ASSERT_TRUE(t);
        check(*t);
    };
}

TEST_F(Widgets, KindRowsAndEvents) {
    // The "*" form exists for the title of a label and a speed button, where each star adds one
    // carriage return: "*12" and "**end" after "Total:" give "Total:\r12\r\rend". Buttons and
    // edits ignore it, so a button with OK, +! and *x shows "OK!". The value testclick is likewise
    // bound for speed buttons and left out for buttons and edits.
    const KindCase cases[] = {
        // label
        {"label", {"property left=4;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.Caption(), "W1"); })},
        {"label", {"property +title=!;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.Caption(), "W1!"); })},
        {"label", {"property title=Total;", "property +title=:;", "property *title=12;", "property **title=end;"},
         As<TLabel>([](TLabel& l) { EXPECT_EQ(l.Caption(), "Total:\r12\r\rend"); })},
        {"label", {"property transparent=yes;"}, As<TLabel>([](TLabel& l) { EXPECT_TRUE(l.Transparent()); })},
        {"label", {"property transparent=1;"}, As<TLabel>([](TLabel& l) { EXPECT_FALSE(l.Transparent()); })},
        {"label", {"property color.i=255;"}, As<TLabel>([](TLabel& l) {
             // Red is the low byte of a colour, so 255 is clRed. Setting a colour of its own also
             // ends the label's use of its parent's colour, which is why parentcolor comes after
             // it in the next cases.
             EXPECT_EQ(l.Color(), clRed);
             EXPECT_FALSE(l.ParentColor());
         })},
        {"label", {"property color.i=255;", "property parentcolor=true;"},
         As<TLabel>([](TLabel& l) { EXPECT_TRUE(l.ParentColor()); })},
        {"label", {"property color.i=255;", "property parentcolor=TRUE;"},
         As<TLabel>([](TLabel& l) { EXPECT_TRUE(l.ParentColor()); })},
        {"label", {"property parentcolor=0;"}, As<TLabel>([](TLabel& l) { EXPECT_FALSE(l.ParentColor()); })},
        {"label", {"property parentcolor=2.5;"}, As<TLabel>([](TLabel& l) { EXPECT_TRUE(l.ParentColor()); })},
        {"label", {"property font.name=Serif;"}, As<TLabel>([](TLabel& l) {
             // Setting the font name ends ParentFont in the same way. The next case turns it back
             // on with "0", a true word for this row, while parentcolor=0 means false: the two
             // rows convert their values by different rules.
             EXPECT_EQ(l.Font().Name(), "Serif");
             EXPECT_FALSE(l.ParentFont());
         })},
        {"label", {"property font.name=Serif;", "property parentfont=0;"},
         As<TLabel>([](TLabel& l) { EXPECT_TRUE(l.ParentFont()); })},
        {"label", {"property font.color.i=0xFF0000;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.Font().Color(), clBlue); })},
        {"label", {"property autosize=false;", "property width=300;", "property title=x;"},
         As<TLabel>([](TLabel& l) {
             // Automatic sizing must be off before the width is set; otherwise the new caption
             // would size the label to its text.
             EXPECT_FALSE(l.AutoSize());
             EXPECT_EQ(l.Width(), 300);
         })},
        {"label", {"property align=alclient;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.Align(), alNone); })},
        {"label", {"event OnClick=OnClose;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.OnClick, CloseFormClick); })},
        {"label", {"event onclick=\"OnCloseMsg\";"},
         As<TLabel>([](TLabel& l) { EXPECT_EQ(l.OnClick, CloseFormMsgClick); })},
        {"label", {"event onclick=$close;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.OnClick, CloseFormClick); })},
        {"label", {"event onclick=$Loud;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.OnClick, nullptr); })},
        {"label", {"event onmousedown=FRM_MOUSE_DOWN;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.OnMouseDown, nullptr); })},
        {"label", {"event onmousedown=$down;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.OnMouseDown, DragStart); })},
        {"label", {"event onmousedown=$Drag;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.OnMouseDown, nullptr); })},
        {"label", {"event onmouseup=$down;", "event onmousedown=$up;", "event onmousemove=$move;"},
         As<TLabel>([](TLabel& l) {
             // The variable's value picks the handler and not the event's name, so the start
             // handler can end up on mouse up and the stop handler on mouse down.
             EXPECT_EQ(l.OnMouseUp, DragStart);
             EXPECT_EQ(l.OnMouseDown, DragStop);
             EXPECT_EQ(l.OnMouseMove, DragMove);
         })},
        {"label", {"event onclick=;", "event onclick;"}, As<TLabel>([](TLabel& l) { EXPECT_EQ(l.OnClick, nullptr); })},
        // button
        {"button", {"property title=OK;", "property +title=!;", "property *title=x;"},
         As<TButton>([](TButton& b) { EXPECT_EQ(b.Caption(), "OK!"); })},
        {"button", {"event onclick=OnCloseMsg;"}, As<TButton>([](TButton& b) { EXPECT_EQ(b.OnClick, CloseFormMsgClick); })},
        {"button", {"event onclick=onclosemsg;", "event onclick=onclose;"},
         As<TButton>([](TButton& b) { EXPECT_EQ(b.OnClick, CloseFormClick); })},
        {"button", {"event onmousedown=$down;"}, As<TButton>([](TButton& b) { EXPECT_EQ(b.OnMouseDown, nullptr); })},
        {"button", {"event onclick=testclick;"}, As<TButton>([](TButton& b) { EXPECT_EQ(b.OnClick, nullptr); })},
        // speed button
        {"speedbutton", {"property title=Go;", "property +title=!;", "property *title=now;"},
         As<TSpeedButton>([](TSpeedButton& b) { EXPECT_EQ(b.Caption(), "Go!\rnow"); })},
        {"speedbutton", {"property hint=Help;", "property *hint=more;"}, As<TSpeedButton>([](TSpeedButton& b) {
             EXPECT_EQ(b.Hint(), "Help\rmore");
             EXPECT_EQ(b.Caption(), "");
         })},
        {"speedbutton", {"property flat=yes;", "property transparent=1;", "property 3dstyle=0;"},
         As<TSpeedButton>([](TSpeedButton& b) {
             EXPECT_TRUE(b.Flat());
             // A new speed button is transparent, so false proves that the value "1" was applied
             // and counts as untrue.
             EXPECT_FALSE(b.Transparent());
         })},
        {"speedbutton", {"property glyph=missing.bmp;"}, As<TSpeedButton>([](TSpeedButton& b) { EXPECT_FALSE(b.HasGlyph()); })},
        {"speedbutton", {"event OnClick=OnClose;"},
         As<TSpeedButton>([](TSpeedButton& b) { EXPECT_EQ(b.OnClick, CloseFormClick); })},
        {"speedbutton", {"event onclick=TestClick;"},
         As<TSpeedButton>([](TSpeedButton& b) { EXPECT_EQ(b.OnClick, TestClickShowEdit1); })},
        // edit
        {"edit", {"property title=abc;", "property +title=def;", "property *title=x;"},
         As<TEdit>([](TEdit& e) { EXPECT_EQ(e.Text(), "abcdef"); })},
        {"edit", {"property 3dstyle=1;"}, As<TEdit>([](TEdit& e) { EXPECT_FALSE(e.Ctl3D()); })},
        {"edit", {"property 3dstyle=1;", "property 3dstyle=yes;"}, As<TEdit>([](TEdit& e) { EXPECT_TRUE(e.Ctl3D()); })},
        {"edit", {"property transparent=true;", "property align=alclient;"},
         As<TEdit>([](TEdit& e) { EXPECT_EQ(e.Align(), alClient); })},
        {"edit", {"event onclick=testclick;"}, As<TEdit>([](TEdit& e) { EXPECT_EQ(e.OnClick, nullptr); })},
        {"edit", {"event onclick=onclose;", "event onchange=OnCloseMsg;"}, As<TEdit>([](TEdit& e) {
             EXPECT_EQ(e.OnClick, CloseFormClick);
             // The change event accepts the same two closing values as the click event, and each
             // is bound on its own.
             EXPECT_EQ(e.OnChange, CloseFormMsgClick);
         })},
        {"edit", {"event onmousedown=$down;", "event onmouseup=$up;", "event onmousemove=FRM_MOUSE_MOVE;"},
         As<TEdit>([](TEdit& e) {
             EXPECT_EQ(e.OnMouseDown, DragStart);
             EXPECT_EQ(e.OnMouseUp, DragStop);
             EXPECT_EQ(e.OnMouseMove, nullptr);
         })},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + Describe(c.lines));
        RunOne(c.kind, "W1", c.lines, DragVars);
        auto* w = dynamic_cast<TControl*>(host_->FindComponent("W1"));
        ASSERT_TRUE(w);
        c.check(*w);
        // The next case builds another W1, so this one has to leave the window first.
        delete w;
    }
}

TEST_F(Widgets, ParentColorThatThePlatformCannotConvert) {
    // This row converts as a variant does and not through TextToBool. Numbers and TRUE pass, as
    // the label cases above show with 0, 2.5 and TRUE, but "yes" and an empty value raise an
    // error.
    for (const char* value : {"yes", "", "on"}) {
        EXPECT_EQ(ErrorOf([&] { RunOne("label", "L", {std::string("property parentcolor=") + value + ";"}); }),
                  "Could not convert variant of type (String) into type (Boolean)")
            << value;
        delete Find<TLabel>("L");
    }
}

TEST_F(Widgets, AnEditChangeBoundBeforeItsTextIsSetDoesNotFireDuringTheBuild) {
    // The window is not shown yet while its widgets are built.
    RunOne("edit", "E", {"property left=1;", "event onchange=onclose;", "property title=a;"});
    // Checked first and with an assertion, because the lines below go through host_.
    ASSERT_TRUE(HostAlive());
    ASSERT_NE(Find<TEdit>("E"), nullptr);
    EXPECT_EQ(Find<TEdit>("E")->Text(), "a");
    EXPECT_TRUE(host_->Visible());
}

// ---- hostile values ----

TEST_F(Widgets, HostileValuesEndWithAClearErrorOrASensibleResult) {
    const std::string longText(100000, 'x');
    // Grows by two characters from a length of 1 until it reaches 2 to the power of 20, which
    // takes 524288 prefixes and ends at 1048577 characters.
    std::string chain = "@";
    while (chain.size() < (1u << 20)) chain += "S:";
    chain += "x";
    const char* kinds[] = {"label", "button", "speedbutton", "edit"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // Long captions and texts are kept whole.
        RunOne(kind, "W1", {"property title=" + longText + ";", "property +title=" + longText + ";",
                            "property hint=" + longText + ";"});
        auto* w = dynamic_cast<TControl*>(host_->FindComponent("W1"));
        ASSERT_TRUE(w);
        // The title and the added title have 100000 characters each, so 200000 must remain. Text
        // gives the caption for the kinds that have no text of their own.
        EXPECT_EQ(w->Text().size(), 2 * longText.size());
        delete w;

        // Extreme sizes and places: kept or clamped, never a crash.
        RunOne(kind, "W1", {"property left=2147483647;", "property top=-2147483648;", "property width=2147483647;",
                            "property height=-5;", "property align=alclient;", "property visible=0;"});
        w = dynamic_cast<TControl*>(host_->FindComponent("W1"));
        ASSERT_TRUE(w);
        // The height was given as -5 and must not stay negative; the test leaves the exact result
        // open.
        EXPECT_GE(w->Height(), 0);
        delete w;
        RunOne(kind, "W1", {"property left=2147483647;", "property width=2147483647;", "property top=2147483647;",
                            "property height=2147483647;"});
        w = dynamic_cast<TControl*>(host_->FindComponent("W1"));
        ASSERT_TRUE(w);
        // Left and width are both the largest int, so their sum does not fit into one. The place
        // must still be kept as given.
        EXPECT_EQ(w->Left(), 2147483647);
        delete w;

        // One more than the largest int is refused with the usual conversion error instead of
        // wrapping to a negative width.
        EXPECT_EQ(ErrorOf([&] { RunOne(kind, "W1", {"property width=2147483648;"}); }),
                  "'2147483648' is not a valid integer value");
        delete host_->FindComponent("W1");

        // A long chain of result-type prefixes and a huge bound in a built-in function.
        RunOne(kind, "W1", {"property title=" + chain + ";", "property hint=@random(99999999999);",
                            "event onclick=" + chain + ";"});
        // No result is checked for these lines: it is enough that the run comes back without an
        // error.
        delete host_->FindComponent("W1");
    }
    // A long name is a valid identifier; its block is found.
    const std::string longName = "N" + std::string(100000, 'a');
    // The name has 100001 characters, and the marker repeats it in upper case, so the look-up must
    // compare the whole length to reach the value 3.
    RunOne("label", longName, {"property left=3;"});
    auto* l = Find<TLabel>(longName);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Left(), 3);
}

}  // namespace

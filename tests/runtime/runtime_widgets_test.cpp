// The widget builder frame and the label, button, speed button and edit kinds, built on
// the host window as a normal run builds them.
#include "Buttons.h"
#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "HostWindowTest.h"
#include "ObjectIndex.h"
#include "Q11Ctrls.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WidgetFrame.h"
#include "XEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

class Widgets : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        SetObjectPath("");
    }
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
    // and the walk from the first line agree on every name.
    const std::string names[] = {"A", "B", "", "LONG_NAME"};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        TLineArray objects;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            const std::string& n = names[random() % 4];
            switch (random() % 4) {
            case 0: objects.push_back("OBJ" + n + " START"); break;
            case 1: objects.push_back("OBJ" + n + " END"); break;
            case 2: objects.push_back("property x=" + std::to_string(i) + ";"); break;
            default: objects.push_back("OBJ" + n + " START "); break;
            }
        }
        const TObjectIndex index(objects);
        for (const std::string& n : {std::string("a"), std::string("B"), std::string(), std::string("long_name"),
                                     std::string("none")}) {
            const TBlockLines walked = WalkForBlock(objects, n);
            const TBlockLines indexed = index.Block(n);
            ASSERT_EQ(walked.empty(), indexed.empty()) << Describe(objects) << " name " << n;
            if (!walked.empty()) {
                EXPECT_EQ(walked.first, indexed.first) << Describe(objects) << " name " << n;
                EXPECT_EQ(walked.last, indexed.last) << Describe(objects) << " name " << n;
            }
        }
    }
}

TEST(ObjectIndex, ScopeAnswersOnlyForItsOwnList) {
    const TLineArray listed = {"OBJX START", "property a=1;", "OBJX END"};
    const TLineArray other = {"property b=2;", "OBJX START", "property c=3;"};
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
    const TLineArray objects = {"OBJLBL1 START", "property top=1;", "OBJLBL1 END"};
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
    EXPECT_EQ(b->Top(), 0);
}

TEST_F(Widgets, ABlockWithoutItsEndMarkerAppliesEveryLaterMemberLine) {
    Run({"create button [B];"}, {"OBJB START", "property left=1;", "OBJC START", "property top=9;", "OBJC END",
                                 "property +title=!;"});
    auto* b = Find<TButton>("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Left(), 1);
    EXPECT_EQ(b->Top(), 9);
    EXPECT_EQ(b->Caption(), "B!");
}

TEST_F(Widgets, AnEndMarkerBeforeTheStartMarkerEndsTheWalk) {
    Run({"create button [B];"}, {"OBJB END", "OBJB START", "property left=1;", "OBJB END"});
    auto* b = Find<TButton>("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Left(), 0);
    EXPECT_EQ(b->Parent(), nullptr);
}

TEST_F(Widgets, NamingErrors) {
    EXPECT_EQ(ErrorOf([&] { Run({"create button [Button1];", "create label [button1];"}, {}); }),
              "A component named button1 already exists");
    EXPECT_EQ(ErrorOf([&] { Run({"create edit [1st];"}, {}); }), "''1st'' is not a valid component name");
    EXPECT_EQ(ErrorOf([&] { Run({"create label [a b];"}, {}); }), "''a b'' is not a valid component name");
}

TEST_F(Widgets, AnEmptyNameIsAcceptedAndFindsTheNamelessBlock) {
    Run({"create button [];"}, {"OBJ START", "property left=7;", "OBJ END"});
    TButton* b = nullptr;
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
    EXPECT_EQ(l->OnClick, CloseFormClick);
    EXPECT_EQ(l->Parent(), nullptr);
}

TEST_F(Widgets, EveryPropertyLineRunsTheParentStep) {
    for (const std::string& line : {"property  title=x;", "property title = x;", "property;", "property",
                                    "property nothing=1;"}) {
        RunOne("button", "B", {line});
        auto* b = Find<TButton>("B");
        ASSERT_TRUE(b) << line;
        EXPECT_EQ(b->Parent(), host_) << line;
        EXPECT_EQ(b->Caption(), "B") << line;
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
    const Case cases[] = {
        {{"property top=5;", "property left=0x10;", "property width=$w;", "property height=40;"},
         [](TButton& b) {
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
        RunOne("button", "B", c.lines, {"var w=90;", "var t=$still;"});
        auto* b = Find<TButton>("B");
        ASSERT_TRUE(b) << Describe(c.lines);
        SCOPED_TRACE(Describe(c.lines));
        c.check(*b);
        delete b;
    }
}

TEST_F(Widgets, AValueThatIsNoIntegerEndsTheBuild) {
    EXPECT_EQ(ErrorOf([&] { RunOne("label", "L", {"property top=$pos;"}); }), "'' is not a valid integer value");
    delete Find<TLabel>("L");
    EXPECT_EQ(ErrorOf([&] { RunOne("edit", "E", {"property width=12 ;"}); }), "'12 ' is not a valid integer value");
}

TEST_F(Widgets, AWidgetBeforeTheFormItemHasNoOwnerAndNoParent) {
    RunNativeCode({"BEGIN ITEMS", "create label [Early];", "create form [Form1];", "END ITEMS", "BEGIN OBJECTS",
                   "OBJEARLY START", "property title=x;", "OBJEARLY END", "END OBJECTS"});
    EXPECT_EQ(host_->FindComponent("Early"), nullptr);
    for (int i = 0; i < host_->ControlCount(); ++i) EXPECT_NE(host_->Controls(i)->Name(), "Early");
}

TEST_F(Widgets, DestroyStep) {
    const TLineArray items = {"create label [label1];", "create speedbutton [Speed1];"};
    Run(items, {}, {}, {"destroy label Label1;"});
    EXPECT_EQ(host_->FindComponent("label1"), nullptr);

    delete Find<TSpeedButton>("Speed1");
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
    SetWidgetParent(nullptr);
    EXPECT_NO_THROW(DestroyWidget("label", "Label1"));
    EXPECT_NO_THROW(DestroyWidget("button", "Label1"));
}

TEST_F(Widgets, FileLookUpRule) {
    TempDir dir;
    const std::string objects = dir.path() + "/objects/";
    dir.write("objects/pic.bmp", "o");
    dir.write("here/pic.bmp", "h");
    dir.write("here/only.bmp", "h");
    dir.write("objects/folder/x", "");
    SetObjectPath(objects);
    EXPECT_EQ(FindObjectFile("pic.bmp"), objects + "pic.bmp");
    // The object path is joined as it stands: then the value itself counts.
    EXPECT_EQ(FindObjectFile(dir.path() + "/here/only.bmp"), dir.path() + "/here/only.bmp");
    EXPECT_EQ(FindObjectFile("../here/pic.bmp"), objects + "../here/pic.bmp");
    SetObjectPath(objects);
    EXPECT_EQ(FindObjectFile("folder"), std::nullopt) << "a folder is no file";
    EXPECT_EQ(FindObjectFile("missing.bmp"), std::nullopt);
    EXPECT_EQ(FindObjectFile(""), std::nullopt);
    // Backslashes as scripts write them.
    SetObjectPath(dir.path() + "\\objects\\");
    EXPECT_EQ(FindObjectFile("pic.bmp"), objects + "pic.bmp");
    SetObjectPath("");
}

}  // namespace

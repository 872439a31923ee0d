// Click actions: parsing of the values, binding to the current widgets, the handlers.
#include "Buttons.h"
#include "ClickActions.h"
#include "Compilator11.h"
#include "Controls.h"
#include "Forms.h"
#include "HostWindowTest.h"
#include "ModalBoxes.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Resets what a binding leaves behind: the current widget of the four kinds and the stored script,
// program, message and edit names. All of it is reached through free functions, so without this
// one test would see the leftovers of another.
void Clear() {
    for (const char* kind : {"button", "speedbutton", "image", "edit"}) SetCurrentWidget(kind, nullptr);
    SetLaunchScriptName("");
    SetLaunchProgramName("");
    SetClickMessageText("");
    SetGetTextEditName("");
}

// A window with one control per widget kind, each the current widget of its kind; no
// current widget and no stored argument is left behind.
class ClickActions : public ::testing::Test {
protected:
    // The closing Clear drops the current widgets again, so a test starts with controls that exist
    // but that no action can find. Tests that want bindings to succeed call MakeCurrent first.
    void SetUp() override {
        Application->Initialize();
        form_ = new TForm(nullptr);
        for (const char* kind : {"button", "speedbutton", "image", "edit"}) {
            // The form owns the control; controls_ only points to it. The order of the kinds in
            // this loop fixes the indexes used by MakeCurrent and by the four accessors, so the
            // lists must change together.
            auto* c = new TControl(form_);
            c->SetParent(form_);
            SetCurrentWidget(kind, c);
            controls_.push_back(c);
        }
        Clear();
    }
    void TearDown() override {
        delete form_;
        Clear();
    }
    void MakeCurrent() {
        const char* kinds[] = {"button", "speedbutton", "image", "edit"};
        for (size_t i = 0; i < controls_.size(); ++i) SetCurrentWidget(kinds[i], controls_[i]);
    }
    TControl* Button() const { return controls_[0]; }
    TControl* SpeedButton() const { return controls_[1]; }
    TControl* Image() const { return controls_[2]; }
    TControl* Edit() const { return controls_[3]; }

    TForm* form_ = nullptr;
    std::vector<TControl*> controls_;
};

// The action is recognised by its leading characters, in exact case. One character after the
// keyword is then skipped unchecked, whatever it is, and the kind runs up to the first comma.
// Later commas belong to the argument.
TEST(ParseClickAction, FormsKindsAndArguments) {
    struct Case { const char* value; TClickActionForm form; const char* kind; const char* argument; };
    // In "@scripts(button,'x')" the skipped character is the "s", so the kind becomes "(button".
    // For the quoted forms the argument loses the character after the comma and the last two
    // characters: "'x')" gives "x", and the unfinished "'x" gives an empty text. @gettext and
    // @getfrom take no quotes and lose only the last character. The kind is lower-cased except for
    // @actualize, where "Button" stays as written.
    const Case cases[] = {
        {"@script(button,'next.tvo')", cfScript, "button", "next.tvo"},
        {"@script(BUTTON,'Next.tvo')", cfScript, "button", "Next.tvo"},
        // The character after the comma is skipped unchecked.
        {"@script(button, 'next.tvo')", cfScript, "button", "'next.tvo"},
        {"@script(label,'next.tvo')", cfScript, "label", "next.tvo"},
        {"@scripts(button,'x')", cfScript, "(button", "x"},
        {"@script(button)", cfScript, "button)", ""},
        {"@script", cfScript, "", ""},
        {"@script(,'a b.tvo')", cfScript, "", "a b.tvo"},
        {"@script(image,'a,b')", cfScript, "image", "a,b"},
        {"@script(edit,'')", cfScript, "edit", ""},
        {"@script(edit,')", cfScript, "edit", ""},
        {"@run(speedbutton,'/bin/prog')", cfRun, "speedbutton", "/bin/prog"},
        {"@runner(x,'y')", cfRun, "er(x", "y"},
        {"@msg(button,'Hello')", cfMsg, "button", "Hello"},
        {"@msg(button,'two words, comma')", cfMsg, "button", "two words, comma"},
        {"@msg(button,'x", cfMsg, "button", ""},
        {"@msg", cfMsg, "", ""},
        {"@gettext(Edit,Name1)", cfGetText, "edit", "Name1"},
        {"@gettext(button)", cfGetText, "button", ""},
        {"@getfrom(Ready)", cfGetFrom, "", "Ready"},
        {"@getfrom", cfGetFrom, "", ""},
        {"@actualize(button)", cfActualize, "button", ""},
        {"@actualize(Button)", cfActualize, "Button", ""},
        {"@actualize", cfActualize, "", ""},
        {"@other(button,'x')", cfNone, "", ""},
        {"@MSG(button,'x')", cfNone, "", ""},
        {"msg(button,'x')", cfNone, "", ""},
        {"", cfNone, "", ""},
    };
    for (const Case& c : cases) {
        const TClickAction a = ParseClickAction(c.value);
        EXPECT_EQ(a.Form, c.form) << c.value;
        EXPECT_EQ(a.Kind, c.kind) << c.value;
        EXPECT_EQ(a.Argument, c.argument) << c.value;
    }
}

// The kind inside the value picks the widget, and each action stores its argument in a place of
// its own, so four bindings in a row do not disturb each other.
TEST_F(ClickActions, BindsTheCurrentWidgetOfTheNamedKind) {
    MakeCurrent();
    BindClickAction("@msg(button,'one')");
    BindClickAction("@run(speedbutton,'p')");
    BindClickAction("@script(image,'s.tvo')");
    BindClickAction("@actualize(edit)");
    EXPECT_EQ(Button()->OnClick, &MessageClick);
    EXPECT_EQ(SpeedButton()->OnClick, &RunProgramClick);
    EXPECT_EQ(Image()->OnClick, &RunScriptClick);
    EXPECT_EQ(Edit()->OnClick, &ActualizeClick);
    EXPECT_EQ(GetClickMessageText(), "one");
    EXPECT_EQ(GetLaunchProgramName(), "p");
    EXPECT_EQ(GetLaunchScriptName(), "s.tvo");
    // A later binding replaces the earlier one.
    BindClickAction("@gettext(button,edit2)");
    EXPECT_EQ(Button()->OnClick, &GetTextClick);
    EXPECT_EQ(GetGetTextEditName(), "edit2");
}

TEST_F(ClickActions, UnknownKindsAndMissingWidgetsBindNothingButStoreTheArgument) {
    // MakeCurrent has not been called yet, so no button can be found. The argument is stored
    // nevertheless.
    BindClickAction("@msg(button,'no button yet')");
    EXPECT_EQ(GetClickMessageText(), "no button yet");
    EXPECT_EQ(Button()->OnClick, nullptr);

    MakeCurrent();
    for (const char* value : {"@msg(label,'x')", "@run(form,'p')", "@actualize(Button)", "@actualize(label)",
                              "@script(button, 'y')x", "@other(button,'x')", "@getfrom"}) {
        if (std::string(value) == "@getfrom") continue;  // shows a box: tested below
        BindClickAction(value);
    }
    EXPECT_EQ(GetClickMessageText(), "x");
    EXPECT_EQ(GetLaunchProgramName(), "p");
    // "@script(button, 'y')x": kind "button", the argument from after the skipped blank.
    EXPECT_EQ(GetLaunchScriptName(), "'y'");
    EXPECT_EQ(Button()->OnClick, &RunScriptClick);
    for (TControl* c : {SpeedButton(), Image(), Edit()}) EXPECT_EQ(c->OnClick, nullptr);

    // A destroyed current widget is never written to.
    delete SpeedButton();
    // SpeedButton() reads this slot and would otherwise hand out a destroyed control.
    controls_[1] = nullptr;
    BindClickAction("@msg(speedbutton,'gone')");
    EXPECT_EQ(GetClickMessageText(), "gone");
}

// The handler reads the stored text at the time of the click and there is one such text for all
// widgets, so the button bound with "one" shows "two" as well.
TEST_F(ClickActions, MessagesShowTheTextOfTheLastBinding) {
    MakeCurrent();
    BindClickAction("@msg(button,'one')");
    BindClickAction("@msg(speedbutton,'two')");
    ModalBoxes boxes;
    Button()->Click();
    SpeedButton()->Click();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "two");
    EXPECT_EQ(boxes.Boxes()[1].text, "two");
}

TEST_F(ClickActions, GetFromShowsAtOnceAndActualizeReportsTheUpdate) {
    MakeCurrent();
    ModalBoxes boxes;
    // @getfrom names no kind and shows its text inside the binding call itself, so the box
    // collector has to exist before this line.
    BindClickAction("@getfrom(Ready)");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Ready");
    for (TControl* c : controls_) EXPECT_EQ(c->OnClick, nullptr);

    BindClickAction("@actualize(image)");
    Image()->Click();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "Form was updated");
}

TEST_F(ClickActions, LaunchersReportFilesThatAreNotFound) {
    TempDir dir;
    MakeCurrent();
    BindClickAction("@script(button,'" + dir.path() + "/none.tvo')");
    // Both bindings are made before the box collector exists. The two boxes counted after the
    // clicks show that the search happens at the click.
    BindClickAction("@run(speedbutton,'" + dir.path() + "')");  // a folder is no file
    ModalBoxes boxes;
    Button()->Click();
    SpeedButton()->Click();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Script no found");
    EXPECT_EQ(boxes.Boxes()[1].text, "Program no found");
}

// A name that leads to a file comes back exactly as given, relative or absolute. Otherwise the
// program folder is put in front, and if that fails too the result is NotFoundMarker. An empty
// name and a folder count as not found.
TEST_F(ClickActions, FileSearchTriesTheNameThenTheProgramFolder) {
    TempDir dir;
    const std::string file = dir.write("a b.tvo", "x");
    EXPECT_EQ(FindLaunchFile(file), file);
    EXPECT_EQ(FindLaunchFile(dir.path() + "/missing"), NotFoundMarker);
    EXPECT_EQ(FindLaunchFile(""), NotFoundMarker);
    EXPECT_EQ(FindLaunchFile(dir.path()), NotFoundMarker);
    // The test program itself lies in the program folder.
    const std::string self = ExtractFileName(ExeName());
    const std::string before = GetCurrentDir();
    // Moving to the temporary folder keeps the bare program name from being found in the current
    // folder, so only the second step of the search can succeed.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(FindLaunchFile(self), ProgramFolder() + self);
    EXPECT_EQ(FindLaunchFile("a b.tvo"), "a b.tvo");
    // The current folder belongs to the whole process and must be restored for later tests. The
    // checks since the change use EXPECT, so a failed one still gets here.
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST_F(ClickActions, RunStartsTheFoundProgramFromTheCurrentFolder) {
    TempDir dir;
    const std::string marker = dir.path() + "/started";
    // The script writes its argument count and a newline: without arguments that is "0" and a
    // newline, 2 bytes. The blank in the file name covers starting a program whose path would fall
    // apart if it were split at blanks.
    const std::string prog = dir.write("my prog", "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
    // A file started through its "#!" line needs the execute permission.
    std::filesystem::permissions(prog, std::filesystem::perms::owner_all);
    MakeCurrent();
    BindClickAction("@run(button,'my prog')");
    const std::string before = GetCurrentDir();
    // The folder changes only after the binding, so the bare name can be found only if it is
    // looked up at the click.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ModalBoxes boxes;
    Button()->Click();
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    const auto end = std::chrono::steady_clock::now() + 20s;
    // The program runs on its own after the click, so the test has to wait for it. The shell
    // creates the file before echo fills it, hence the size check. The existence check must come
    // first because file_size throws for a missing file.
    while (!std::filesystem::exists(marker) || std::filesystem::file_size(marker) < 2) {
        // Ends the test after 20 seconds instead of waiting forever.
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "the program did not start";
        std::this_thread::sleep_for(10ms);
    }
    // No arguments.
    EXPECT_EQ(std::filesystem::file_size(marker), 2u);
}

TEST_F(ClickActions, ShowEditTextNeedsAnExistingEdit) {
    MakeCurrent();
    ModalBoxes boxes;
    // No component named "edit1": nothing is shown.
    TestClickShowEdit1(SpeedButton());
    TestClickShowEdit1(nullptr);
    // Owned by the form, which will delete it, but never given a parent.
    auto* orphan = new TControl(form_);
    TestClickShowEdit1(orphan);  // no parent
    EXPECT_EQ(boxes.Count(), 0u);
    // A component of that name that is no edit.
    Image()->SetName("Edit1");
    try {
        TestClickShowEdit1(SpeedButton());
        ADD_FAILURE() << "no error";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.Message(), "Invalid class typecast");
    }
    // GetTextClick takes the name from the store instead of a fixed one; here too case does not
    // matter.
    SetGetTextEditName("EDIT1");
    EXPECT_THROW(GetTextClick(SpeedButton()), EInvalidCast);
    EXPECT_EQ(boxes.Count(), 0u);
}

// ---- through the widget builders ----

class ClickActionsInScripts : public HostWindowTest {
protected:
    // The window goes first, while its widgets may still be the current ones; the stored state is
    // reset afterwards.
    void TearDown() override {
        HostWindowTest::TearDown();
        Clear();
    }
    // Runs a script with the window first, then one widget per entry of `widgets`
    // ("kind Name" and its member lines).
    void Run(const std::vector<std::pair<std::string, TLineArray>>& widgets, const TLineArray& vars = {}) {
        TLineArray items, objects;
        for (const auto& [item, members] : widgets) {
            // Split at the first blank: "button One" gives the item "create button [One];" and the
            // block "OBJONE START". The item keeps the case of the name, the block marker is
            // written in capitals.
            const std::string kind = item.substr(0, item.find(' ')), name = item.substr(item.find(' ') + 1);
            items.push_back("create " + kind + " [" + name + "];");
            objects.push_back("OBJ" + UpperCase(name) + " START");
            objects.insert(objects.end(), members.begin(), members.end());
            objects.push_back("OBJ" + UpperCase(name) + " END");
        }
        RunNativeCode(WidgetScript(items, objects, vars));
    }
    // Null both when no component has the name and when it is not a control.
    TControl* Widget(const std::string& name) { return dynamic_cast<TControl*>(host_->FindComponent(name)); }
    // Clicks the widget and returns the texts of the boxes shown.
    std::vector<std::string> Click(const std::string& name) {
        // A collector for this one click, so boxes shown earlier are not in the result.
        ModalBoxes boxes;
        TControl* w = Widget(name);
        // An ASSERT would need a function that returns nothing, so a missing widget is reported
        // here and the click is skipped by the next line.
        EXPECT_NE(w, nullptr) << name;
        if (w) w->Click();
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes()) texts.push_back(b.text);
        return texts;
    }
    using Texts = std::vector<std::string>;
};

TEST_F(ClickActionsInScripts, TheLastBindingsTextServesEveryWidgetOfTheAction) {
    // Each button is the current one while its own block is processed, so both get the handler.
    // The second block then replaces the shared text.
    Run({{"button One", {"property left=1;", "event onclick=@msg(button,'one');"}},
         {"button Two", {"property left=90;", "event onclick=@msg(button,'two');"}}});
    EXPECT_EQ(Click("One"), Texts{"two"});
    EXPECT_EQ(Click("Two"), Texts{"two"});
}

// A value in the event line is lower-cased as a whole, including the quoted text. A value that
// comes from a variable keeps its case, so scripts use that way when the text matters.
TEST_F(ClickActionsInScripts, ActionsWrittenInTheLineArriveLowerCasedFromVariablesAsStored) {
    Run({{"button Direct", {"event onclick=@msg(button,'Hello');"}}});
    EXPECT_EQ(Click("Direct"), Texts{"hello"});
    Run({{"button FromVar", {"event onclick=$greet;"}}}, {"var greet=\"@msg(button,'Hello')\";"});
    EXPECT_EQ(Click("FromVar"), Texts{"Hello"});
}

TEST_F(ClickActionsInScripts, TheKindNamesTheWidgetThatIsBound) {
    // The order of the widgets decides the outcome. Speed1 first gets its close handler, which the
    // action of Button1 then replaces with the message handler. Edit1 stores "typed" after that,
    // so a click on Speed1 shows "typed" and not "x".
    Run({{"button Early", {"event onclick=@msg(speedbutton,'none yet');"}},
         {"speedbutton Speed1", {"event onclick=onclose;"}},
         {"button Button1", {"event onclick=@msg(speedbutton,'x');"}},
         {"edit Edit1", {"event onchange=@msg(edit,'typed');"}},
         {"button Button2", {"event onclick=@script(label,'next.tvo');"}}});
    // No speed button existed for the first action: nothing was bound anywhere.
    EXPECT_EQ(Widget("Early")->OnClick, nullptr);
    EXPECT_EQ(Click("Speed1"), Texts{"typed"});
    EXPECT_EQ(Widget("Button1")->OnClick, nullptr);
    // "onchange" binds the edit's OnClick, not its OnChange.
    EXPECT_EQ(Widget("Edit1")->OnClick, &MessageClick);
    EXPECT_EQ(static_cast<TEdit*>(Widget("Edit1"))->OnChange, nullptr);
    // No widget of kind "label" exists to bind, yet the script name has been stored.
    EXPECT_EQ(GetLaunchScriptName(), "next.tvo");
    EXPECT_EQ(Widget("Button2")->OnClick, nullptr);
}

TEST_F(ClickActionsInScripts, ABlankAfterTheCommaKeepsTheQuoteInTheName) {
    Run({{"button Button1", {"event onclick=@script(button, 'next.tvo');"}}});
    EXPECT_EQ(GetLaunchScriptName(), "'next.tvo");
    EXPECT_EQ(Click("Button1"), Texts{"Script no found"});
}

TEST_F(ClickActionsInScripts, GetFromShowsWhileTheWindowIsBuilt) {
    ModalBoxes boxes;
    Run({{"button Button1", {"event onclick=@getfrom(Ready);"}}});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "ready");
    EXPECT_EQ(Widget("Button1")->OnClick, nullptr);
}

TEST_F(ClickActionsInScripts, AnImageKeepsTheCaseOfItsActions) {
    {
        ModalBoxes boxes;
        // Image1 is the current image while its own block runs and gets the message. Image2 names
        // "Button", which binds nothing, and becomes the current image. The action of Button1
        // therefore lands on Image2 and leaves Button1 without a handler.
        Run({{"image Image1", {"event onclick=@getfrom(Ready);", "event onclick=@msg(image,'X y');"}},
             {"image Image2", {"property left=120;", "event onclick=@actualize(Button);"}},
             {"button Button1", {"property top=120;", "event onclick=@actualize(image);"}}});
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Ready");
    }
    EXPECT_EQ(Widget("Image2")->OnClick, &ActualizeClick);
    EXPECT_EQ(Widget("Button1")->OnClick, nullptr);
    EXPECT_EQ(Click("Image1"), Texts{"X y"});
}

TEST_F(ClickActionsInScripts, ActualizeReportsTheUpdateAlsoOnAnEdit) {
    Run({{"button Button1", {"event onclick=@actualize(button);"}},
         {"edit Edit2", {"event onclick=@actualize(edit);"}}});
    EXPECT_EQ(Click("Button1"), Texts{"Form was updated"});
    EXPECT_EQ(Click("Edit2"), Texts{"Form was updated"});
}

TEST_F(ClickActionsInScripts, TestClickShowsTheTextOfEdit1) {
    // Speed1 uses the fixed name "edit1", while Button1 takes the name from its action. That
    // action goes through a variable, so "OTHER" arrives in capitals and still finds the edit
    // named Other.
    Run({{"edit Edit1", {"property title=typed text;"}},
         {"speedbutton Speed1", {"property left=200;", "event onclick=testclick;"}},
         {"button Button1", {"property left=300;", "event onclick=$gettext;"}},
         {"edit Other", {"property top=40;", "property title=other text;"}}},
        {"var gettext=@gettext(button,OTHER);"});
    EXPECT_EQ(Click("Speed1"), Texts{"typed text"});
    // The second click shows the new text, so the edit is read at each click and not when the
    // handler is bound.
    static_cast<TEdit*>(Widget("Edit1"))->SetText("changed");
    EXPECT_EQ(Click("Speed1"), Texts{"changed"});
    EXPECT_EQ(Click("Button1"), Texts{"other text"});
    // Without an edit named "edit1" a click shows nothing.
    delete Widget("Edit1");
    EXPECT_EQ(Click("Speed1"), Texts{});
}

}  // namespace

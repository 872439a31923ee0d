// Click actions: parsing of the values, binding to the current widgets, the handlers.
#include "ClickActions.h"
#include "Compilator11.h"
#include "Controls.h"
#include "Forms.h"
#include "ModalBoxes.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A window with one control per widget kind, each the current widget of its kind; no
// current widget and no stored argument is left behind.
class ClickActions : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        form_ = new TForm(nullptr);
        for (const char* kind : {"button", "speedbutton", "image", "edit"}) {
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
    static void Clear() {
        for (const char* kind : {"button", "speedbutton", "image", "edit"}) SetCurrentWidget(kind, nullptr);
        SetLaunchScriptName("");
        SetLaunchProgramName("");
        SetClickMessageText("");
        SetGetTextEditName("");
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

TEST(ParseClickAction, FormsKindsAndArguments) {
    struct Case { const char* value; TClickActionForm form; const char* kind; const char* argument; };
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
    controls_[1] = nullptr;
    BindClickAction("@msg(speedbutton,'gone')");
    EXPECT_EQ(GetClickMessageText(), "gone");
}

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
    BindClickAction("@run(speedbutton,'" + dir.path() + "')");  // a folder is no file
    ModalBoxes boxes;
    Button()->Click();
    SpeedButton()->Click();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Script no found");
    EXPECT_EQ(boxes.Boxes()[1].text, "Program no found");
}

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
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(FindLaunchFile(self), ProgramFolder() + self);
    EXPECT_EQ(FindLaunchFile("a b.tvo"), "a b.tvo");
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST_F(ClickActions, RunStartsTheFoundProgramFromTheCurrentFolder) {
    TempDir dir;
    const std::string marker = dir.path() + "/started";
    const std::string prog = dir.write("my prog", "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
    std::filesystem::permissions(prog, std::filesystem::perms::owner_all);
    MakeCurrent();
    BindClickAction("@run(button,'my prog')");
    const std::string before = GetCurrentDir();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ModalBoxes boxes;
    Button()->Click();
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(marker) || std::filesystem::file_size(marker) < 2) {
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
    SetGetTextEditName("EDIT1");
    EXPECT_THROW(GetTextClick(SpeedButton()), EInvalidCast);
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace

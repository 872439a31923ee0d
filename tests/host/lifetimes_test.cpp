// Freed windows and widgets leave no address behind: the designed windows' variables and
// the stacking memory of the widgets' parents forget them.
#include "CMessages.h"
#include "Editor.h"
#include "ExtCtrls.h"
#include "InfoBox.h"
#include "InfoBox2.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "Unit3.h"
#include "Unit7.h"
#include "qt/QtCommon.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

template <class T>
TForm* Created(T*& variable) {
    Application->CreateForm(variable);
    return variable;
}

struct WindowCase {
    const char* name;
    std::function<TForm*()> create;  // made by the application into its variable
    std::function<TForm*()> variable;
    std::function<TForm*()> another;  // a window of the same class beside it
    bool closeFrees;                  // closing frees the window
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// The program's main window, as in a run; closing another window frees only that one.
TForm* MainWindow = nullptr;

class FreedWindows : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        Application->Initialize();
        if (!Application->MainForm()) Application->CreateForm(MainWindow);
    }
};

TEST_P(FreedWindows, LeaveTheirVariableEmpty) {
    const WindowCase& c = GetParam();
    TForm* form = c.create();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(c.variable(), form);
    // Another window of the class going does not clear the variable.
    delete c.another();
    EXPECT_EQ(c.variable(), form);

    TWeak<TForm> weak(form);
    if (c.closeFrees) {
        form->Show();
        form->Close();
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return !weak;
        }));
    } else {
        delete form;
    }
    ASSERT_FALSE(weak);
    EXPECT_EQ(c.variable(), nullptr);
    // What reads the freed window's parts goes on soundly.
    ScriptMessage(mkInformation, "after");
    LinkerMessage(mkInformation, "after");
    ClearLinkerOutput();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FreedWindows,
    ::testing::Values(
        WindowCase{"Form3", [] { return Created(Form3); }, [] { return Form3; }, [] { return new TForm3(nullptr); },
                   false},
        WindowCase{"Form4", [] { return Created(Form4); }, [] { return Form4; }, [] { return new TForm4(nullptr); },
                   true},
        WindowCase{"Form5", [] { return Created(Form5); }, [] { return Form5; }, [] { return new TForm5(nullptr); },
                   true},
        WindowCase{"Form7", [] { return Created(Form7); }, [] { return Form7; }, [] { return new TForm7(nullptr); },
                   false},
        WindowCase{"Form2", [] { return Created(Form2); }, [] { return Form2; }, [] { return new TForm2(nullptr); },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A parent's remembered lowest windowed child goes with the parent: panels made, stacked
// and freed again and again leave no entry, and later panels (perhaps at the same
// address) stack as they should.
TEST(FreedWidgets, LeaveNoStackingEntryBehind) {
    TForm form(nullptr);
    WidgetOf(&form);
    auto* mark = new TLabel(&form);
    mark->SetParent(&form);
    WidgetOf(mark);
    mark->BringToFront();
    const size_t before = RememberedStackingParents();
    for (int round = 0; round < 20; ++round) {
        auto* panel = new TPanel(&form);
        panel->SetParent(&form);
        WidgetOf(panel);
        auto* button = new TButton(panel);
        button->SetParent(panel);
        auto* label = new TLabel(panel);
        label->SetParent(panel);
        QWidget* labelWidget = WidgetOf(label);
        QWidget* buttonWidget = WidgetOf(button);
        label->BringToFront();
        button->SendToBack();
        EXPECT_GT(RememberedStackingParents(), before);
        // The graphic control stays below the windowed one.
        const QObjectList& children = WidgetOf(panel)->children();
        EXPECT_LT(children.indexOf(labelWidget), children.indexOf(buttonWidget)) << round;
        delete panel;
        EXPECT_EQ(RememberedStackingParents(), before) << round;
    }
}

}  // namespace

// Label, push button, speed button and edit on the real widgets (offscreen).
#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "qt/QtCommon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// File-wide, so that plain functions can serve as handlers. SetUp sets both counters to 0, which
// lets each test expect exact totals.
int Clicks = 0;
void CountClick(TComponent*) { ++Clicks; }
int Changes = 0;
void CountChange(TComponent*) { ++Changes; }

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        // The form is shown before a test adds anything, so a control gets its widget when its
        // parent is set and WidgetOf can be used straight after.
        form_ = std::make_unique<TForm>(nullptr);
        form_->SetBounds(10, 10, 300, 200);
        form_->Show();
        Clicks = 0;
        Changes = 0;
    }
    // Frees the form together with the controls it owns; the tests create those with new and
    // mostly leave them to it.
    void TearDown() override { form_.reset(); }
    // Position of the control's widget among its siblings, bottom first.
    static int StackIndex(TControl* c) {
        QWidget* w = WidgetOf(c);
        return static_cast<int>(w->parentWidget()->children().indexOf(w));
    }
    std::unique_ptr<TForm> form_;
};

TEST_F(Controls, LabelSizesItselfToItsCaptionAndFont) {
    auto* label = new TLabel(form_.get());
    label->SetParent(form_.get());
    label->SetCaption("Hi");
    const int oneLineHeight = label->Height();
    const int shortWidth = label->Width();
    EXPECT_GT(oneLineHeight, 0);
    label->SetCaption("Hi, a much longer caption");
    EXPECT_GT(label->Width(), shortWidth);
    EXPECT_EQ(label->Height(), oneLineHeight);

    // A carriage return breaks the line (CR LF too).
    label->SetCaption("one\rtwo");
    // Exactly twice the height: no extra spacing is added between lines.
    EXPECT_EQ(label->Height(), 2 * oneLineHeight);
    label->SetCaption("one\r\ntwo\rthree");
    EXPECT_EQ(label->Height(), 3 * oneLineHeight);
    // CR LF counts as one break, so the caption gives three lines and not four, and the widget
    // receives plain line feeds.
    EXPECT_EQ(static_cast<QLabel*>(WidgetOf(label))->text(), "one\ntwo\nthree");

    // An empty caption keeps the height of a line and the width of a blank.
    label->SetCaption("");
    // Without this rule a label would collapse when its caption is cleared.
    EXPECT_EQ(label->Height(), oneLineHeight);
    EXPECT_GT(label->Width(), 0);
    EXPECT_LT(label->Width(), shortWidth);

    label->SetCaption("Hi");
    label->Font().SetSize(20);
    EXPECT_GT(label->Height(), oneLineHeight) << "the size follows the font";
    // Changing the label's own font ends its following of the parent's font.
    EXPECT_FALSE(label->ParentFont());

    // With AutoSize off the bounds belong to the caller, and a new caption must leave them alone.
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 200, 50);
    label->SetCaption("x");
    EXPECT_EQ(label->Width(), 200);
    EXPECT_EQ(label->Height(), 50);
}

TEST_F(Controls, LabelSizesItselfBeforeItHasAParent) {
    TLabel label(nullptr);
    label.SetCaption("Hello");
    EXPECT_GT(label.Width(), 0);
    EXPECT_NE(label.Width(), 65);
    // The text is measured without creating a widget, so the size can be relied on before the
    // label is placed anywhere.
    EXPECT_FALSE(label.HandleAllocated());
}

TEST_F(Controls, LabelColourAndTransparency) {
    form_->SetColor(clYellow);
    auto* label = new TLabel(form_.get());
    label->SetParent(form_.get());
    EXPECT_TRUE(label->ParentColor());
    // A new label takes the form's colour, which was set before the label existed.
    EXPECT_EQ(label->Color(), clYellow);
    QWidget* w = WidgetOf(label);
    EXPECT_TRUE(w->autoFillBackground());
    label->SetColor(clRed);
    // A colour of its own cuts the link to the parent's colour.
    EXPECT_FALSE(label->ParentColor());
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Transparency turns off the background fill and nothing more is needed for the parent to show
    // through.
    label->SetTransparent(true);
    EXPECT_FALSE(w->autoFillBackground());
    label->SetParentColor(true);
    // Following the parent again replaces the label's red with the form's yellow.
    EXPECT_EQ(label->Color(), clYellow);
}

TEST_F(Controls, GraphicControlsLieBelowWindowedOnes) {
    auto* button = new TButton(form_.get());
    button->SetParent(form_.get());
    auto* label = new TLabel(form_.get());
    label->SetParent(form_.get());
    auto* speed = new TSpeedButton(form_.get());
    speed->SetParent(form_.get());
    auto* edit = new TEdit(form_.get());
    edit->SetParent(form_.get());
    // Created as button, label, speed, edit, but stacked from the bottom as label, speed, button,
    // edit: the two graphic controls go under the windowed ones, and each group keeps its own
    // order.
    EXPECT_LT(StackIndex(label), StackIndex(button));
    EXPECT_LT(StackIndex(speed), StackIndex(button));
    EXPECT_LT(StackIndex(label), StackIndex(edit));
    EXPECT_LT(StackIndex(speed), StackIndex(edit));
    EXPECT_LT(StackIndex(label), StackIndex(speed)) << "graphic controls keep their order among themselves";

    // Bringing to the front and sending to the back keep it as well.
    label->BringToFront();
    // To the front means the top of the label's own group: speed, label, button, edit.
    EXPECT_LT(StackIndex(label), StackIndex(button));
    EXPECT_GT(StackIndex(label), StackIndex(speed));
    // Likewise the back of the windowed group is still above the graphic controls: speed, label,
    // edit, button.
    edit->SendToBack();
    EXPECT_LT(StackIndex(edit), StackIndex(button));
    EXPECT_GT(StackIndex(edit), StackIndex(label));
    speed->SendToBack();
    EXPECT_EQ(StackIndex(speed), 0);
    button->BringToFront();
    // A new graphic control goes to the top of its group, directly under the lowest windowed
    // control, which is now the edit.
    auto* label2 = new TLabel(form_.get());
    label2->SetParent(form_.get());
    EXPECT_LT(StackIndex(label2), StackIndex(edit));
    EXPECT_GT(StackIndex(label2), StackIndex(label));
    // Removes the control that marked the border between the groups; the next label must be placed
    // by the button instead.
    delete edit;
    auto* label3 = new TLabel(form_.get());
    label3->SetParent(form_.get());
    EXPECT_LT(StackIndex(label3), StackIndex(button)) << "after the lowest windowed control went";

    // Controls placed while the window had no widgets yet keep the rule too.
    TForm late(nullptr);
    auto* b2 = new TButton(&late);
    b2->SetParent(&late);
    auto* l2 = new TLabel(&late);
    l2->SetParent(&late);
    late.Show();
    // The widgets come into being with Show, in a single pass over controls that were created in
    // the wrong order.
    EXPECT_LT(StackIndex(l2), StackIndex(b2));
}

TEST_F(Controls, ButtonClicks) {
    auto* button = new TButton(form_.get());
    button->SetParent(form_.get());
    button->SetCaption("OK");
    button->OnClick = CountClick;
    QApplication::processEvents();
    // The button's real widget, driven by QTest as a user would drive it.
    auto* w = WidgetOf(button);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(button->TabStop());

    // Space and a call of Qt's own click raise it too, each once, the button already up
    static QAbstractButton* pressed = nullptr;
    // Static, like the pointer above, so that the handler without captures can reach them.
    static int downInClick = 0;
    pressed = static_cast<QAbstractButton*>(w);
    button->OnClick = [](TComponent*) {
        ++Clicks;
        // Notes a click that arrives while the widget is still pressed; the handler must run after
        // the release.
        if (pressed->isDown()) ++downInClick;
    };
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(Clicks, 2);
    pressed->click();
    EXPECT_EQ(Clicks, 3);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Clicks, 4);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(500, 5));  // released outside
    EXPECT_EQ(Clicks, 4);
    // Covers the key, the direct call and the mouse click made with this handler.
    EXPECT_EQ(downInClick, 0);
}

TEST_F(Controls, SpeedButtonTakesNoFocusAndShowsFlat) {
    auto* speed = new TSpeedButton(form_.get());
    speed->SetParent(form_.get());
    speed->SetCaption("Go");
    speed->OnClick = CountClick;
    auto* w = static_cast<QToolButton*>(WidgetOf(speed));
    // A click must not take the focus from the control that has it.
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w->text(), "Go");
    EXPECT_FALSE(w->autoRaise());
    speed->SetFlat(true);
    EXPECT_TRUE(w->autoRaise());
    // Flat also drops the background fill, until SetTransparent(false) asks for it again.
    EXPECT_FALSE(w->autoFillBackground());
    speed->SetTransparent(false);
    EXPECT_TRUE(w->autoFillBackground());
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(Clicks, 1);
}

TEST_F(Controls, EditTextFollowsTheNameAndReportsChanges) {
    auto* edit = new TEdit(form_.get());
    edit->SetName("Edit1");
    // A new edit shows its name as its text until it is given another.
    EXPECT_EQ(edit->Text(), "Edit1");
    edit->OnChange = CountChange;
    edit->SetText("before its window");
    EXPECT_EQ(Changes, 0) << "no change is reported before the box is showing";
    edit->SetParent(form_.get());
    auto* w = static_cast<QLineEdit*>(WidgetOf(edit));
    // Text set before the widget existed is handed over when the parent creates it, without
    // counting as a change.
    EXPECT_EQ(w->text(), "before its window");
    edit->SetText("abc");
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(w->text(), "abc");
    edit->SetText("abc");
    EXPECT_EQ(Changes, 1) << "the same text is no change";

    w->setFocus();
    QTest::keyClicks(w, "de");
    EXPECT_EQ(edit->Text(), "abcde");
    // One change from SetText and one for each of the two keys: 1 + 2 = 3.
    EXPECT_EQ(Changes, 3);

    edit->OnClick = CountClick;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Clicks, 1);

    EXPECT_TRUE(edit->Ctl3D());
    edit->SetCtl3D(false);
    EXPECT_FALSE(edit->Ctl3D());
    // The flat look without the 3D border is made with a style sheet, so an empty one would mean
    // nothing was applied.
    EXPECT_FALSE(w->styleSheet().isEmpty());
}

TEST_F(Controls, AControlThatFreesItselfInItsClickIsNotUsedAgain) {
    // TWeak turns null when its target is destroyed, so the test can ask about the control after
    // the click without touching freed memory.
    static TWeak<TControl> victim;
    // Deletes the control while its own click is still being delivered. Whatever runs after the
    // handler returns must not use the control again.
    auto freeSelf = [](TComponent* sender) { delete sender; };
    // The kinds stand on different Qt widgets, so the click reaches the handler by different ways
    // and each needs the check.
    for (int kind = 0; kind < 4; ++kind) {
        TControl* c = nullptr;
        switch (kind) {
        case 0: c = new TButton(form_.get()); break;
        case 1: c = new TSpeedButton(form_.get()); break;
        case 2: c = new TEdit(form_.get()); break;
        default: c = new TLabel(form_.get()); break;
        }
        c->SetParent(form_.get());
        c->SetBounds(0, 0, 60, 20);
        c->OnClick = freeSelf;
        victim.reset(c);
        QApplication::processEvents();
        QTest::mouseClick(WidgetOf(c), Qt::LeftButton, {}, QPoint(3, 3));
        // Gives events still queued for the dead control a chance to run, and so to fail here.
        QApplication::processEvents();
        EXPECT_EQ(victim.get(), nullptr) << kind;
        // If the control survived, it is removed so that it does not lie over the next one.
        if (victim.get()) delete victim.get();
    }
}

TEST_F(Controls, HugeControlsPaint) {
    // Qt's style paints a button through an image of its size: the screen size is bounded.
    auto* button = new TButton(form_.get());
    auto* speed = new TSpeedButton(form_.get());
    auto* edit = new TEdit(form_.get());
    for (TControl* c : std::initializer_list<TControl*>{button, speed, edit}) {
        c->SetParent(form_.get());
        // The extremes of a 32-bit position and size. The lowest value is written as a difference
        // because 2147483648 does not fit an int. Top plus height goes past the int range here, so
        // bounds arithmetic must cope with that.
        c->SetBounds(-2147483647 - 1, 2147483647, 2147483647, 20000);
        EXPECT_EQ(c->Width(), 2147483647);
        c->SetBounds(0, 0, 2147483647, 20000);
        QWidget* w = WidgetOf(c);
        // The control reports the full width it was given while its widget is held to at most
        // 8192, which keeps the image used for painting affordable.
        EXPECT_LE(w->width(), 8192);
        EXPECT_FALSE(w->grab(QRect(0, 0, 50, 50)).isNull());
    }
    QApplication::processEvents();
    EXPECT_FALSE(WidgetOf(form_.get())->grab().isNull());
}

}  // namespace

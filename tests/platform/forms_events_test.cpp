// The event trampoline and the message boxes: an error in a handler is reported in a
// box with the application title and the message loop goes on.
#include "ComCtrls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "ModalBoxes.h"
#include "StdCtrls.h"
#include "qt/QtCommon.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>

namespace {

// Sends real Qt events to forms and controls whose handlers throw, or free their own sender, and
// checks what the dispatch makes of it. An error raised in a widget event ends up as a box or in
// OnException, while one raised by a direct call reaches the caller. ModalBoxes stands in for the
// user: it answers boxes and file dialogs and records them for the checks. Handlers are plain
// functions and report through static counters, which each test using them starts from zero.
// Application is shared by all the tests, so changed state is put back.
class Trampoline : public ::testing::Test {
protected:
    // The title is set to a known text, since the error box uses it as its caption.
    void SetUp() override {
        Application->Initialize();
        Application->ResetTerminate();
        Application->SetTitle("Test Title");
        Clicks = 0;
    }
    // Deleting a null main_ does nothing. OnException is cleared, or a later test would have its
    // errors sent to this test's handler and see no box.
    void TearDown() override {
        delete main_;
        Application->ResetTerminate();
        Application->OnException = nullptr;
    }
    // Goes to the QWindow and not to the widget, so Qt finds the receiver itself, as with a real
    // mouse. The form must be on screen by then.
    void Click() {
        QWindow* win = WidgetOf(main_)->windowHandle();
        QTest::mouseClick(win, Qt::LeftButton, {}, QPoint(10, 10));
    }
    TForm* main_ = nullptr;

public:
    // Public and static, because the free handler functions change it without a fixture object.
    static int Clicks;
};
int Trampoline::Clicks = 0;

// Counts before it throws, so the count shows that the handler ran even though it never returns
// normally.
void ThrowConvert(TComponent*) {
    ++Trampoline::Clicks;
    StrToInt("1z");
}
void ThrowStd(TComponent*) { throw std::runtime_error("plain"); }
// Not a std::exception, so there is no message to show; only a catch of everything stops it.
void ThrowInt(TComponent*) { throw 42; }
void ThrowInPaint(TComponent*) { throw EInvalidOperation("paint failed"); }
void ThrowOnClose(TComponent*, TCloseAction&) { throw EInOutError("close failed"); }

TEST_F(Trampoline, ErrorInAHandlerIsReportedAndTheLoopGoesOn) {
    ModalBoxes boxes;
    Application->CreateForm(main_);
    main_->SetBounds(0, 0, 200, 100);
    main_->OnClick = ThrowConvert;
    // Each click once the box of the one before was answered: a click while a box is
    // open goes to the box.
    QTimer::singleShot(0, [&] {
        // The timer fires once Run has started the loop, so the clicks are handled inside it.
        if (QTest::qWaitForWindowExposed(WidgetOf(main_))) {
            Click();
            // A second box proves that the loop still works after the first error. The wait is
            // limited to 20 seconds, so a missing box ends in a failed check and not in a hang.
            if (boxes.WaitFor(1, 20000)) Click();
            boxes.WaitFor(2, 20000);
        }
        // Outside the `if`, so that the form closes and Run returns even when the window never
        // appeared or a box was missed.
        main_->Close();
    });
    Application->Run();
    EXPECT_EQ(Clicks, 2);
    // An assertion, because the next lines index into the list.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Test Title");
    EXPECT_EQ(boxes.Boxes()[0].text, "'1z' is not a valid integer value.");
}

TEST_F(Trampoline, EveryKindOfErrorStaysOutOfTheDispatch) {
    ModalBoxes boxes;
    main_ = new TForm(nullptr);
    main_->SetBounds(0, 0, 200, 100);
    main_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(main_)));
    main_->OnClick = ThrowStd;
    Click();
    main_->OnClick = ThrowInt;
    Click();
    main_->OnPaint = ThrowInPaint;
    main_->Repaint();
    // Removed at once: any later repaint would throw again and add a box to the expected four.
    main_->OnPaint = nullptr;
    main_->OnClose = ThrowOnClose;
    // Closes the widget, so OnClose runs inside a Qt event and its error is reported. Calling
    // Close on the form directly would pass the error to the caller.
    WidgetOf(main_)->close();  // the close box
    std::vector<std::string> texts;
    for (const auto& b : boxes.Boxes()) texts.push_back(b.text);
    // In the order of the events, each text ending in a dot; the thrown int gets a fixed text.
    EXPECT_EQ(texts, (std::vector<std::string>{"plain.", "Unknown error.", "paint failed.", "close failed."}));
    EXPECT_TRUE(main_->Visible());  // the failed close changed nothing
}

// 100 cannot come from counting clicks, so it shows that this handler and no other ran.
void Report(TComponent*, const std::exception& e) { Trampoline::Clicks = 100; }

TEST_F(Trampoline, OnExceptionReplacesTheBox) {
    ModalBoxes boxes;
    main_ = new TForm(nullptr);
    main_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(main_)));
    Application->OnException = Report;
    main_->OnClick = ThrowStd;
    Click();
    EXPECT_EQ(Clicks, 100);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Outside the message loop an error passes to the caller, as at start-up.
TEST_F(Trampoline, ErrorOutsideTheLoopReachesTheCaller) {
    // No widget event is involved here: Close and Show are called directly, so there is a caller
    // to receive the exception.
    main_ = new TForm(nullptr);
    main_->OnClose = ThrowOnClose;
    EXPECT_THROW(main_->Close(), EInOutError);
    main_->OnShow = ThrowInPaint;
    EXPECT_THROW(main_->Show(), EInvalidOperation);
}

struct TextCase {
    const char* message;
    const char* shown;
};

// A dot is added only if the last byte is greater than '.': "a/" gets one, while '!', ')', the
// quote and the space come before it. The byte 0xE8 has to be compared as unsigned, or it would be
// negative and get no dot. An empty text stays empty.
TEST(ErrorText, DotAddedWhenTheLastCharacterSortsAfterTheDot) {
    const TextCase cases[] = {{"abc", "abc."},     {"abc.", "abc."}, {"", ""},      {"Form will be close!", "Form will be close!"},
                              {"(x)", "(x)"},      {"a/", "a/."},    {"9", "9."},   {"'x'", "'x'"},
                              {"end ", "end "},    {"\xe8", "\xe8."}};
    for (const TextCase& c : cases) EXPECT_EQ(TApplication::ExceptionText(c.message), c.shown) << c.message;
}

TEST(Boxes, ShowMessageHasTheTitleAndOneButton) {
    ModalBoxes boxes;
    Application->SetTitle("Tovak Script Window");
    ShowMessage("Form will be close!\rsecond line");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Tovak Script Window");
    EXPECT_EQ(boxes.Boxes()[0].text, "Form will be close!\rsecond line");
}

struct AnswerCase {
    unsigned flags;
    int answer;  // 0: the default button
    int result;
};

// The answer 0 takes the default button, which is the first one unless a flag moves it: Yes for
// MB_YESNO, No with MB_DEFBUTTON2 and Cancel with MB_DEFBUTTON3 on three buttons.
TEST(Boxes, MessageBoxReturnsTheButtonPressed) {
    const AnswerCase cases[] = {{MB_YESNO, IDNO, IDNO},
                                {MB_YESNO, 0, IDYES},
                                {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
                                {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL, IDCANCEL},
                                {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
                                {MB_OK, 0, IDOK}};
    for (const AnswerCase& c : cases) {
        // New for each case, so the count of one below covers this call alone.
        ModalBoxes boxes;
        boxes.AnswerWith(c.answer);
        EXPECT_EQ(MessageBox("Question?", "Caption", c.flags), c.result) << c.flags;
        EXPECT_EQ(boxes.Count(), 1u);
    }
}

TEST(Boxes, UnattendedBoxesAnswerThemselves) {
    ModalBoxes boxes;
    // A global switch, turned off again below, or later tests would find no boxes recorded.
    SetUnattendedBoxes(true);
    testing::internal::CaptureStderr();
    int r = MessageBox("Saved.\r\nAll good", "Caption", MB_YESNO | MB_DEFBUTTON2);
    ShowMessage("hello");
    std::string err = testing::internal::GetCapturedStderr();
    SetUnattendedBoxes(false);
    EXPECT_EQ(r, IDNO);
    EXPECT_EQ(boxes.Count(), 0u);
    // CR LF is written as a plain LF here.
    EXPECT_NE(err.find("Caption: Saved.\nAll good\n"), std::string::npos) << err;
    // Only the end of the line is compared, because the caption before it is the application
    // title, which this test does not set.
    EXPECT_NE(err.find(": hello\n"), std::string::npos) << err;
}

TEST(Boxes, FileDialogIsAnsweredOrCancelled) {
    ModalBoxes boxes;
    TOpenDialog dlg(nullptr);
    dlg.Filter = "Scripts |*.tvo|All|*.*";
    EXPECT_FALSE(dlg.Execute());  // nothing queued: cancelled
    // Answers the next dialog only; the one before found nothing queued and was cancelled, but
    // still counts as seen below.
    boxes.QueueFile("/tmp/some name.tvo");
    TSaveDialog save(nullptr);
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/some name.tvo");
    EXPECT_EQ(boxes.FileDialogsSeen(), 2);
}

// ---- a control that frees itself in one of its events ----
// Every event slot of every kind of control may free the control; the dispatch must not
// touch it afterwards (AddressSanitizer sees any read of the freed control).

int Frees = 0;
// The count comes first, since nothing of the sender may be used once it is deleted.
void FreeOnNotify(TComponent* sender) {
    ++Frees;
    delete sender;
}
// Adapts the signature of the mouse events; the other arguments play no part.
void FreeOnMouse(TComponent* sender, TMouseButton, TShiftState, int, int) { FreeOnNotify(sender); }
void FreeOnMove(TComponent* sender, TShiftState, int, int) { FreeOnNotify(sender); }

struct SlotCase {
    const char* name;
    // Attaches the freeing handler to one slot and leaves the others empty, so a test frees its
    // control through that slot alone.
    void (*bind)(TControl*);
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }
const SlotCase FreeingSlots[] = {
    {"OnClick", [](TControl* c) { c->OnClick = FreeOnNotify; }},
    {"OnDblClick", [](TControl* c) { c->OnDblClick = FreeOnNotify; }},
    {"OnMouseDown", [](TControl* c) { c->OnMouseDown = FreeOnMouse; }},
    {"OnMouseUp", [](TControl* c) { c->OnMouseUp = FreeOnMouse; }},
    {"OnMouseMove", [](TControl* c) { c->OnMouseMove = FreeOnMove; }},
    {"OnMouseEnter", [](TControl* c) { c->OnMouseEnter = FreeOnNotify; }},
    {"OnMouseLeave", [](TControl* c) { c->OnMouseLeave = FreeOnNotify; }},
};

// A control of each kind on the form (the form itself for "Form"), and the widgets that
// get its mouse and its enter/leave events.
struct KindCase {
    const char* name;
    TControl* (*make)(TForm* form);
    bool viewport;  // mouse events go to the scroll area's viewport
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
// The area of 60 by 40 covers the point (5, 5), where the test aims its mouse events.
TControl* Placed(TControl* c, TWinControl* parent) {
    c->SetParent(parent);
    c->SetBounds(0, 0, 60, 40);
    return c;
}
const KindCase FreeingKinds[] = {
    {"Plain", [](TForm* f) { return Placed(new TWinControl(f), f); }, false},
    {"ListBox", [](TForm* f) { return Placed(new TListBox(f), f); }, true},
    {"Memo", [](TForm* f) { return Placed(new TMemo(f), f); }, true},
    {"ToolButton",
     [](TForm* f) {
         auto* bar = new TToolBar(f);
         Placed(bar, f);
         bar->SetButtonWidth(30);
         bar->SetButtonHeight(30);
         auto* b = new TToolButton(f);
         b->SetParent(bar);
         // The cast fixes the lambda's return type: it converts to the function pointer in
         // KindCase only if that type matches exactly.
         return static_cast<TControl*>(b);
     },
     false},
    {"Form", [](TForm* f) { return static_cast<TControl*>(f); }, false},
};

class FreedInItsEvent : public ::testing::TestWithParam<std::tuple<KindCase, SlotCase>> {};

// The QPointer becomes null when the widget is destroyed, so later events of the sequence are
// dropped instead of being sent to freed memory.
void Send(const QPointer<QWidget>& target, QEvent* e) {
    if (target) QApplication::sendEvent(target.data(), e);
}

TEST_P(FreedInItsEvent, DispatchLeavesTheFreedControlAlone) {
    const auto& [kind, slot] = GetParam();
    Application->Initialize();
    Frees = 0;
    auto* form = new TForm(nullptr);
    // For the kind "Form" the control under test is the form itself, so only this reference tells
    // at the end whether it still needs deleting.
    TWeak<TForm> formAlive(form);
    form->SetBounds(0, 0, 200, 120);
    TControl* control = kind.make(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(form)));
    slot.bind(control);
    TWeak<TControl> alive(control);
    // A form gets its mouse events through its client widget, other controls through their own
    // widget or its viewport.
    QWidget* outer = kind.name == std::string("Form") ? ClientWidgetOf(control) : WidgetOf(control);
    QPointer<QWidget> mouse = kind.viewport ? static_cast<QAbstractScrollArea*>(outer)->viewport() : outer;
    QPointer<QWidget> hover = outer;

    const QPointF at(5, 5);
    // Computed once while the widget exists, since a later event in the sequence may find it gone.
    const QPointF global = mouse->mapToGlobal(at);
    auto mouseEvent = [&](QEvent::Type type, Qt::MouseButtons held) {
        // A move is caused by no button, the others by the left one. `held` is the state after the
        // event, hence no button on a release.
        QMouseEvent e(type, at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
        // Once the control is gone the rest of the sequence is skipped, even if its widget is
        // still waiting for deletion.
        if (alive) Send(mouse, &e);
    };
    // One fixed sequence serves every slot: press, release, double click, release and move here,
    // then enter and leave. Whichever slot is bound fires at some point in it.
    mouseEvent(QEvent::MouseButtonPress, Qt::LeftButton);
    mouseEvent(QEvent::MouseButtonRelease, Qt::NoButton);
    mouseEvent(QEvent::MouseButtonDblClick, Qt::LeftButton);
    mouseEvent(QEvent::MouseButtonRelease, Qt::NoButton);
    mouseEvent(QEvent::MouseMove, Qt::NoButton);
    QEnterEvent enter(at, at, global);
    if (alive) Send(hover, &enter);
    QEvent leave(QEvent::Leave);
    if (alive) Send(hover, &leave);

    EXPECT_FALSE(alive);
    // Exactly one: zero would mean that the event never reached the slot, two that the handler ran
    // again on a freed control.
    EXPECT_EQ(Frees, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Null if the form was the control under test, and then nothing happens. Otherwise the form is
    // still alive and is freed here.
    delete formAlive.get();
}

// Five kinds times seven slots give 35 tests, named like "ListBox_OnClick".
INSTANTIATE_TEST_SUITE_P(EveryKindAndSlot, FreedInItsEvent,
                         ::testing::Combine(::testing::ValuesIn(FreeingKinds), ::testing::ValuesIn(FreeingSlots)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace

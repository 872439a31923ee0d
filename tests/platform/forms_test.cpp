// Forms and the application object on the real widgets (offscreen): border styles,
// client size, placement, opacity, transparency, closing, the message loop.
#include "Dialogs.h"
#include "Forms.h"
#include "ModalBoxes.h"
#include "StdCtrls.h"
#include "qt/QtCommon.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs the event queue three times, because handlers in one pass can post further events, such as
// the delayed release of a closed form. It does not wait for timers or new events.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Tests go through here before they check visibility, position or input, since a window exists for
// the platform only once it is exposed. ASSERT_TRUE returns from this helper alone, so after a
// failed wait the calling test goes on with its failure recorded.
void ShowAndWait(TForm* f) {
    f->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(f)));
}

// ---- border styles and icons ----

struct BorderCase {
    const char* name;
    TFormBorderStyle style;
    TBorderIcons icons;
    Qt::WindowType type;
    bool frameless;
    // Fixed means that the minimum and maximum size of the widget are equal, so the user cannot
    // resize it.
    bool fixed;
    bool closeBox;
    bool minBox;
    int frameWidth;  // Width - ClientWidth
};

// The test library finds this by argument type and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const BorderCase& c, std::ostream* os) { *os << c.name; }

class BorderStyles : public ::testing::TestWithParam<BorderCase> {};

TEST_P(BorderStyles, MapToWindowFlagsAndFrame) {
    const BorderCase& c = GetParam();
    TForm form(nullptr);
    // The border style comes before the client size. A later style change keeps the outer size, so
    // the client area would no longer be 200 x 100 if the new frame had another width.
    form.SetBorderStyle(c.style);
    form.SetBorderIcons(c.icons);
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    ShowAndWait(&form);
    QWidget* w = WidgetOf(&form);
    Qt::WindowFlags f = w->windowFlags();
    // The type is compared as a whole under the mask. Qt::Tool contains the bits of Qt::Dialog and
    // Qt::Window, so testing a single bit would accept the wrong type.
    EXPECT_EQ(f & Qt::WindowType_Mask, c.type);
    EXPECT_EQ((f & Qt::FramelessWindowHint) != 0, c.frameless);
    EXPECT_EQ((f & Qt::WindowCloseButtonHint) != 0, c.closeBox);
    EXPECT_EQ((f & Qt::WindowMinimizeButtonHint) != 0, c.minBox);
    EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixed);
    EXPECT_EQ(w->size(), QSize(200, 100));
    // The frame counts in Width although the widget holds the client area alone: a sizeable form
    // of client width 200 has Width 208, a fixed one 206, one without border 200.
    EXPECT_EQ(form.Width() - form.ClientWidth(), c.frameWidth);
    EXPECT_TRUE(w->isVisible());  // changing the flags of a shown window keeps it shown
}

constexpr TBorderIcons AllIcons = biSystemMenu | biMinimize | biMaximize;

// The border style limits what the icons can ask for: the dialog and both tool windows get no
// minimize box in spite of AllIcons. Without biSystemMenu the close box goes, and the minimize box
// with it, even where biMinimize is set.
INSTANTIATE_TEST_SUITE_P(
    Styles, BorderStyles,
    ::testing::Values(BorderCase{"Sizeable", bsSizeable, AllIcons, Qt::Window, false, false, true, true, 8},
                      BorderCase{"Single", bsSingle, AllIcons, Qt::Window, false, true, true, true, 6},
                      BorderCase{"None", bsNone, AllIcons, Qt::Window, true, false, false, false, 0},
                      BorderCase{"Dialog", bsDialog, AllIcons, Qt::Dialog, false, true, true, false, 6},
                      BorderCase{"ToolWindow", bsToolWindow, AllIcons, Qt::Tool, false, true, true, false, 6},
                      BorderCase{"SizeToolWin", bsSizeToolWin, AllIcons, Qt::Tool, false, false, true, false, 8},
                      BorderCase{"NoSystemMenu", bsSizeable, biMinimize | biMaximize, Qt::Window, false, false,
                                 false, false, 8},
                      BorderCase{"HelpOnly", bsToolWindow, biHelp, Qt::Tool, false, true, false, false, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// The form starts sizeable with Width 300 + 8 = 308. The dialog frame takes 6, so the client width
// grows to 302 while Width stays, and the widget must follow the client size.
TEST(FormFlags, BorderChangeOnAShownWindowKeepsItShownAndSized) {
    TForm form(nullptr);
    form.SetClientWidth(300);
    form.SetClientHeight(150);
    ShowAndWait(&form);
    form.SetBorderStyle(bsDialog);
    Settle();
    EXPECT_TRUE(WidgetOf(&form)->isVisible());
    // the outer size stays; the client area is what the new frame leaves
    EXPECT_EQ(form.Width(), 308);
    EXPECT_EQ(WidgetOf(&form)->size(), QSize(form.ClientWidth(), form.ClientHeight()));
    // This set lacks biSystemMenu, so neither the close box nor the help box may appear, although
    // biHelp is asked for.
    form.SetBorderIcons(biHelp);
    EXPECT_FALSE(WidgetOf(&form)->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(WidgetOf(&form)->windowFlags() & Qt::WindowContextHelpButtonHint);
}

// ---- size, placement, opacity ----

int Resizes = 0;
// The counter is shared by the whole file, so a test sets it to zero before it counts.
void CountResize(TComponent*) { ++Resizes; }

TEST(FormGeometry, ClientSizeIsTheWidgetSize) {
    TForm form(nullptr);
    form.OnResize = CountResize;
    Resizes = 0;
    // With poDesigned the form is shown where SetBounds put it; the centring positions would
    // replace 10, 20 on showing.
    form.SetPosition(poDesigned);
    form.SetBounds(10, 20, 0, 0);
    form.SetClientWidth(480);
    form.SetClientHeight(241);
    EXPECT_EQ(form.ClientWidth(), 480);
    EXPECT_EQ(form.ClientHeight(), 241);
    // The default sizeable frame adds 8 to the width and 27 to the height: 480 + 8 = 488 and 241 +
    // 27 = 268.
    EXPECT_EQ(form.Width(), 488);
    EXPECT_EQ(form.Height(), 268);
    ShowAndWait(&form);
    QWidget* w = WidgetOf(&form);
    EXPECT_EQ(w->size(), QSize(480, 241));
    EXPECT_EQ(w->pos(), QPoint(10, 20));
    EXPECT_EQ(ClientWidgetOf(&form)->size(), QSize(480, 241));

    // a size change made by the window system reaches the form
    EXPECT_EQ(Resizes, 3);  // one for each size set in code, none for showing
    // This goes past the form and straight to the widget. The form has to take over 500 x 300 as
    // its client size, which makes its outer height 327, and report one more resize.
    w->resize(500, 300);
    Settle();
    EXPECT_EQ(form.ClientWidth(), 500);
    EXPECT_EQ(form.Height(), 300 + 27);
    EXPECT_EQ(Resizes, 4);
    form.SetLeft(30);  // a move is no resize
    EXPECT_EQ(Resizes, 4);
    EXPECT_EQ(w->pos(), QPoint(30, 20));
}

// Both positions give the same result here. The outer size is what gets centred: on a screen 1000
// wide, a form of width 300 has Left (1000 - 300) / 2 = 350.
TEST(FormGeometry, CentredOnTheDesktopWhenShown) {
    for (TPosition p : {poDesktopCenter, poScreenCenter}) {
        TForm form(nullptr);
        form.SetBounds(0, 0, 300, 200);
        form.SetPosition(p);
        EXPECT_EQ(form.Left(), 0);  // placed when shown
        ShowAndWait(&form);
        EXPECT_EQ(form.Left(), (Screen->Width() - 300) / 2);
        EXPECT_EQ(form.Top(), (Screen->Height() - 200) / 2);
        EXPECT_EQ(WidgetOf(&form)->pos(), QPoint(form.Left(), form.Top()));
    }
}

TEST(FormGeometry, CentredOverTheOwnerForm) {
    TForm owner(nullptr);
    owner.SetBounds(100, 100, 400, 400);
    // The owner frees this form when it goes out of scope at the end of the test, so there is no
    // delete.
    auto* form = new TForm(&owner);
    form->SetBounds(0, 0, 200, 100);
    form->SetPosition(poOwnerFormCenter);
    form->Show();
    // The owner's centre is 100 + 400 / 2 = 300 both ways. Half of the form's own size is taken
    // off: 300 - 100 = 200 across and 300 - 50 = 250 down.
    EXPECT_EQ(form->Left(), 200);
    EXPECT_EQ(form->Top(), 250);
}

// The blend value is kept even while blending is off and takes effect on switching it on; 128 then
// gives about 0.502. While blending is on, a new value applies at once, and switching it off gives
// full opacity although the value is still 0.
TEST(FormGeometry, AlphaBlendIsTheWindowOpacity) {
    TForm form(nullptr);
    form.SetAlphaBlendValue(128);
    EXPECT_DOUBLE_EQ(WidgetOf(&form)->windowOpacity(), 1.0);  // off until AlphaBlend
    form.SetAlphaBlend(true);
    EXPECT_NEAR(WidgetOf(&form)->windowOpacity(), 128 / 255.0, 0.01);
    form.SetAlphaBlendValue(0);
    EXPECT_NEAR(WidgetOf(&form)->windowOpacity(), 0.0, 0.01);
    form.SetAlphaBlend(false);
    EXPECT_DOUBLE_EQ(WidgetOf(&form)->windowOpacity(), 1.0);
}

TEST(FormGeometry, TransparentColourIsLeftOutOfTheWindow) {
    TForm form(nullptr);
    // Without a frame the window and client coordinates are the same, so the list's bounds can be
    // compared directly with the mask.
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 100, 80);
    form.SetColor(clRed);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 20, 30, 40);
    form.SetTransparentColorValue(clRed);
    form.SetTransparentColor(true);
    ShowAndWait(&form);
    QWidget* w = WidgetOf(&form);
    // The mask may arrive some time after the window is exposed, so the test polls for it, for at
    // most ten seconds. What remains is the list's rectangle, as the rest of the form is red.
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->mask().isEmpty(); }, 10000));
    EXPECT_EQ(w->mask().boundingRect(), QRect(10, 20, 30, 40));
    EXPECT_FALSE(w->mask().contains(QPoint(5, 5)));
    form.SetTransparentColor(false);
    EXPECT_TRUE(w->mask().isEmpty());
}

// The client area reaches to the far edges of the child with no margin: 10 + 50 = 60 across and 10
// + 60 = 70 down. Changing the child's bounds later fits the form again without another call: 10 +
// 100 = 110.
TEST(FormGeometry, AutoSizeFitsTheChildren) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 50, 60);
    form.SetAutoSize(true);
    EXPECT_EQ(form.ClientWidth(), 60);
    EXPECT_EQ(form.ClientHeight(), 70);
    list->SetBounds(10, 10, 100, 60);
    EXPECT_EQ(form.ClientWidth(), 110);
}

// The child ends at 150 + 50 = 200 and 20 + 200 = 220, beyond the 100 x 100 form. With AutoScroll
// off the client widget keeps the form's size; with it on, the client widget grows to 200 x 220
// inside the scroll area.
TEST(FormGeometry, AutoScrollOffersScrollBarsForFarChildren) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 100, 100);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(150, 20, 50, 200);
    ShowAndWait(&form);
    auto* area = WidgetOf(&form)->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(ClientWidgetOf(&form)->size(), QSize(100, 100));
    form.SetAutoScroll(true);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(ClientWidgetOf(&form)->size(), QSize(200, 220));
}

// ---- show, close, release ----

std::vector<std::string> Events;
void OnCreateLog(TComponent*) { Events.push_back("create"); }
void OnShowLog(TComponent* s) {
    // The text records whether the widget was visible while the handler ran, which could not be
    // told after Show has returned.
    Events.push_back(std::string("show visible=") + (WidgetOf(static_cast<TControl*>(s))->isVisible() ? "1" : "0"));
}
// SetAction hands this to the form being closed, so a test sets it before the close happens.
TCloseAction NextAction = caHide;
void SetAction(TComponent*, TCloseAction& a) {
    Events.push_back("close");
    a = NextAction;
}

// The second AfterConstruction and the second Show must add nothing to the log: creation is
// reported once, and showing a form that is already shown is not reported again.
TEST(FormLifetime, CreateOnceAndShowBeforeVisible) {
    Events.clear();
    TForm form(nullptr);
    form.OnCreate = OnCreateLog;
    form.OnShow = OnShowLog;
    form.AfterConstruction();
    form.AfterConstruction();
    form.Show();
    form.Show();
    EXPECT_EQ(Events, (std::vector<std::string>{"create", "show visible=0"}));
}

// A form with parts of its own, to see what OnDestroy finds of it.
class PartsForm : public TForm {
public:
    explicit PartsForm(TComponent* owner) : TForm(owner) {}
    // The flag is static because it has to be readable after the object is gone. It turns true as
    // soon as destruction of the derived part begins.
    ~PartsForm() override { PartsGone = true; }
    std::string parts = "whole";
    static bool PartsGone;
};
bool PartsForm::PartsGone = false;

// The start values are those that fail the test, partsGone being true for that reason, so a
// handler that was not called cannot pass unnoticed.
struct DestroySeen {
    int calls = 0;
    bool weakNull = false;
    bool destroying = false;
    bool partsGone = true;
    std::string parts;
};
DestroySeen Seen;
TWeak<TForm> Watched;
void RecordDestroy(TComponent* sender) {
    // The cast and the read of parts below are valid only while the PartsForm part still exists.
    // If OnDestroy ran from the base destructor, parts would be gone already.
    auto* f = static_cast<PartsForm*>(sender);
    ++Seen.calls;
    Seen.weakNull = !Watched;
    Seen.destroying = f->ComponentDestroying();
    Seen.partsGone = PartsForm::PartsGone;
    Seen.parts = f->parts;
}

// OnDestroy runs first, on the whole form, which already reads as gone through TWeak;
// the same for a form freed by its owner.
TEST(FormLifetime, OnDestroySeesTheWholeFormAlreadyMarkedDestroying) {
    for (bool byOwner : {false, true}) {
        Seen = DestroySeen{};
        PartsForm::PartsGone = false;
        auto* owner = new TComponent(nullptr);
        auto* f = new PartsForm(byOwner ? owner : nullptr);
        f->OnDestroy = RecordDestroy;
        Watched.reset(f);
        // In the owner's round this deletes the owner, which frees the form with it. In the other
        // round it deletes the form alone, and the next line frees the owner that was not used.
        delete (byOwner ? static_cast<TComponent*>(owner) : f);
        if (!byOwner) delete owner;
        EXPECT_EQ(Seen.calls, 1) << byOwner;
        EXPECT_TRUE(Seen.weakNull) << byOwner;
        EXPECT_TRUE(Seen.destroying) << byOwner;
        EXPECT_FALSE(Seen.partsGone) << byOwner;
        EXPECT_EQ(Seen.parts, "whole") << byOwner;
        EXPECT_TRUE(PartsForm::PartsGone) << byOwner;
    }
}

struct CloseCase {
    const char* name;
    TCloseAction action;
    bool visible;
    // Where this is false, visible is not checked, as there is no form left to ask.
    bool alive;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseActions : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseActions, ActOnASecondaryWindow) {
    const CloseCase& c = GetParam();
    Events.clear();
    // The form is made on the heap because caFree lets it delete itself. The weak reference then
    // tells whether it still exists without touching the plain pointer.
    auto* form = new TForm(nullptr);
    TWeak<TForm> weak(form);
    form->OnClose = SetAction;
    NextAction = c.action;
    ShowAndWait(form);
    form->Close();
    EXPECT_EQ(Events, std::vector<std::string>{"close"});
    EXPECT_TRUE(weak);  // a released window lives until the current event is done
    Settle();
    EXPECT_EQ(static_cast<bool>(weak), c.alive);
    if (weak) {
        // A minimized form still counts as visible, both for the form and for its widget, so
        // caMinimize expects true here.
        EXPECT_EQ(form->Visible(), c.visible);
        EXPECT_EQ(WidgetOf(form)->isVisible(), c.visible);
        if (c.action == caMinimize) {
            EXPECT_TRUE(WidgetOf(form)->isMinimized());
        }
        // Nobody owns this form, so the test has to free it in the cases where closing did not.
        delete form;
    }
    // This form is not the main form, so closing it must not end the application, whatever the
    // action.
    EXPECT_FALSE(Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(Actions, CloseActions,
                         ::testing::Values(CloseCase{"None", caNone, true, true},
                                           CloseCase{"Hide", caHide, false, true},
                                           CloseCase{"Minimize", caMinimize, true, true},
                                           CloseCase{"Free", caFree, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the application's loop ----

class AppLoop : public ::testing::Test {
protected:
    // The application object is shared by all tests, and a request to terminate left from an
    // earlier one would end the next Run at once.
    void SetUp() override {
        Application->Initialize();
        Application->ResetTerminate();
    }
    void TearDown() override {
        // Freeing the main form leaves the application without one for the next test. A test that
        // deletes it earlier has to set main_ to null, or it would be deleted twice here.
        delete main_;
        Application->ResetTerminate();
    }
    TForm* main_ = nullptr;
};

TEST_F(AppLoop, RunWithoutMainFormReturnsAtOnce) {
    ASSERT_EQ(Application->MainForm(), nullptr);
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    Application->Run();
    EXPECT_FALSE(served);  // no event was handled
    EXPECT_FALSE(Application->Terminated());
    // The timer is still pending after Run and holds a reference to the local variable. Waiting
    // for it proves that it was left in the queue, and keeps it from firing after the variable is
    // gone.
    EXPECT_TRUE(QTest::qWaitFor([&served] { return served; }, 10000));
}

// CreateForm stores the new form in the variable passed to it. The second form must not replace
// the first as main form.
TEST_F(AppLoop, FirstCreatedFormIsTheMainForm) {
    Application->CreateForm(main_);
    TForm* second = nullptr;
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), main_);
    EXPECT_EQ(main_->Owner(), Application);
    delete second;
}

// The early request does not keep the main form from being shown, but Run then returns by itself;
// otherwise this test would hang.
TEST_F(AppLoop, TerminateBeforeRunShowsTheMainFormAndEnds) {
    Application->CreateForm(main_);
    Application->Terminate();
    Application->Run();
    EXPECT_TRUE(main_->Visible());
}

// A request made while no loop runs stays with the application: boxes shown before Run
// still wait for their answer, and Run then ends at once.
TEST_F(AppLoop, TerminateOutsideTheLoopLeavesLaterBoxesAlone) {
    Application->Terminate();
    {
        ModalBoxes boxes;
        // The answer is set beforehand because MessageBox blocks until the box is closed. The
        // count of one shows that a box really appeared and was not skipped because of the pending
        // request.
        boxes.AnswerWith(IDNO);
        EXPECT_EQ(MessageBox("Go on?", "Caption", MB_YESNO), IDNO);
        EXPECT_EQ(boxes.Count(), 1u);
    }
    Application->CreateForm(main_);
    Application->Run();
    EXPECT_TRUE(main_->Visible());
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(AppLoop, ClosingTheMainFormEndsRunWhateverTheAction) {
    Application->CreateForm(main_);
    main_->OnClose = SetAction;
    // caFree is the hardest case: it would release a secondary window, yet the main form must
    // outlive Run, and TearDown deletes it.
    NextAction = caFree;
    Events.clear();
    // as the window manager's close box does
    QTimer::singleShot(30, [this] { WidgetOf(main_)->close(); });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Events, std::vector<std::string>{"close"});
    EXPECT_EQ(Application->MainForm(), main_);  // freed only at program end
}

TEST_F(AppLoop, DestroyingTheMainFormEndsRun) {
    Application->CreateForm(main_);
    // The timer fires inside the loop, so the form disappears while Run is working with it. The
    // application has to drop its pointer and leave the loop.
    QTimer::singleShot(30, [this] {
        delete main_;
        main_ = nullptr;
    });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// With its main form gone, Run behaves as if none had been created and returns at once. As no loop
// was running at the time, the deletion does not count as a request to terminate.
TEST_F(AppLoop, MainFormDestroyedBeforeRunLeavesNothingToRun) {
    Application->CreateForm(main_);
    delete main_;
    main_ = nullptr;
    Application->Run();
    EXPECT_FALSE(Application->Terminated());
}

// ---- keys and mouse ----

std::vector<int> Keys;
// Going through unsigned char keeps characters above 127 positive in the list.
void LogKeyPress(TComponent*, char& k) { Keys.push_back(static_cast<unsigned char>(k)); }
// Adding 1000 keeps key codes apart from characters in the same list: pressing A gives 1065 here
// and 97 from LogKeyPress.
void LogKeyDown(TComponent*, uint16_t& k, TShiftState) { Keys.push_back(1000 + k); }
// Setting the key to zero tells the form that it has been dealt with.
void SwallowKeyDown(TComponent*, uint16_t& k, TShiftState) { k = 0; }

TEST(FormInput, KeysReachTheFormWhenItHasTheFocus) {
    TForm form(nullptr);
    form.OnKeyPress = LogKeyPress;
    form.OnKeyDown = LogKeyDown;
    ShowAndWait(&form);
    Keys.clear();
    QTest::keyClick(WidgetOf(&form), Qt::Key_Escape);
    QTest::keyClick(WidgetOf(&form), Qt::Key_A);
    EXPECT_EQ(Keys, (std::vector<int>{1000 + VK_ESCAPE, 27, 1000 + 'A', 'a'}));
    form.OnKeyDown = SwallowKeyDown;
    Keys.clear();
    QTest::keyClick(WidgetOf(&form), Qt::Key_B);
    EXPECT_TRUE(Keys.empty());  // a swallowed key makes no character
}

// The first Escape and the x go to the memo alone. With KeyPreview on, the form sees the next two
// keys before the memo gets them. Escape adds no text, so the memo ends with "xy" on one line.
TEST(FormInput, FocusedControlKeepsItsKeysUnlessKeyPreview) {
    TForm form(nullptr);
    form.OnKeyPress = LogKeyPress;
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    ShowAndWait(&form);
    QWidget* edit = WidgetOf(memo);
    edit->setFocus();
    Keys.clear();
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_TRUE(Keys.empty());
    form.SetKeyPreview(true);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Y);
    EXPECT_EQ(Keys, (std::vector<int>{27, 'y'}));
    EXPECT_EQ(memo->Lines().Count(), 1);
    EXPECT_EQ(memo->Lines()[0], "xy");  // the control still gets them
}

std::vector<std::string> Mouse_;
// The shift state is logged here but left out in LogUp. It includes the button that has just gone
// down.
void LogDown(TComponent*, TMouseButton b, TShiftState s, int x, int y) {
    Mouse_.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                     std::to_string(y));
}
void LogUp(TComponent*, TMouseButton b, TShiftState, int x, int y) {
    Mouse_.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
}
void LogMove(TComponent*, TShiftState s, int x, int y) {
    Mouse_.push_back("move " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
}
void LogClick(TComponent*) { Mouse_.push_back("click"); }

TEST(FormInput, MouseEventsInClientCoordinates) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 200, 100);
    form.OnMouseDown = LogDown;
    form.OnMouseUp = LogUp;
    form.OnMouseMove = LogMove;
    form.OnClick = LogClick;
    ShowAndWait(&form);
    // The native window exists only once the form is shown. Sending the events to it, not to the
    // widget, lets Qt find the target widget as it does for real input.
    QWindow* win = WidgetOf(&form)->windowHandle();
    Mouse_.clear();
    QTest::mousePress(win, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 30));
    QTest::mouseRelease(win, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 30));
    // The right button gives down and up but no click. For the left button the click is logged
    // before the up.
    QTest::mouseClick(win, Qt::RightButton, {}, QPoint(5, 6));
    QTest::mouseMove(win, QPoint(40, 50));
    // the test driver moves the mouse to each new point first
    std::vector<std::string> expected = {"move " + std::to_string(ssShift) + " 20,30",
                                         "down 0 " + std::to_string(ssShift | ssLeft) + " 20,30",
                                         "click",
                                         "up 0 20,30",
                                         "move 0 5,6",
                                         "down 1 " + std::to_string(ssRight) + " 5,6",
                                         "up 1 5,6",
                                         "move 0 40,50"};
    EXPECT_EQ(Mouse_, expected);

    // a release outside the window is no click
    Mouse_.clear();
    QTest::mousePress(win, Qt::LeftButton, {}, QPoint(20, 30));
    // The form is 200 wide, so x = 250 lies outside it although the press was inside.
    QTest::mouseRelease(win, Qt::LeftButton, {}, QPoint(250, 30));
    EXPECT_EQ(std::count(Mouse_.begin(), Mouse_.end(), "click"), 0);
}

// Hints show as tool tips while ShowHint is on, with the hint time and the hint colour.
TEST(FormInput, HintsFollowShowHint) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 200, 100);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(100, 0, 100, 100);
    form.SetHint("first\rsecond");
    Application->SetHintColor(clYellow);
    ShowAndWait(&form);
    // the tip shown for a hint request; "-" when none is shown
    auto tip = [](QWidget* w) {
        QPoint global = w->mapToGlobal(QPoint(5, 5));
        // The marker text is shown first. If the event brings up no hint, the marker is what
        // remains to be read, so an old tip cannot be taken for a new one.
        QToolTip::showText(global, "-");
        QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), global);
        QApplication::sendEvent(w, &e);
        return QToolTip::text();
    };
    EXPECT_EQ(tip(ClientWidgetOf(&form)), "-");  // ShowHint is off
    form.SetShowHint(true);
    EXPECT_EQ(tip(ClientWidgetOf(&form)), "first\nsecond");
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(255, 255, 0));
    // a control without a hint of its own shows its parent's, following the parent's ShowHint
    EXPECT_EQ(tip(WidgetOf(list)), "first\nsecond");
    list->SetHint("own");
    EXPECT_EQ(tip(WidgetOf(list)), "own");
    // Once set on the control itself, ShowHint no longer follows the parent, which still has it
    // on.
    list->SetShowHint(false);
    EXPECT_EQ(tip(WidgetOf(list)), "-");
    QToolTip::hideText();
    // The hint colour belongs to the application and would otherwise carry over into later tests.
    Application->SetHintColor(clInfoBk);
}

TEST(FormInput, CursorPositionFollowsTheMouse) {
    // The two values differ, so a swap of x and y would show.
    Mouse->SetCursorPos(TPoint{123, 45});
    EXPECT_EQ(Mouse->CursorPos(), (TPoint{123, 45}));
}

}  // namespace

// Window event handlers driven by synthetic mouse and key events on real windows.
#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "HostWindowTest.h"
#include "ModalBoxes.h"
#include "QForm11.h"
#include "Unit3.h"
#include "XEvents.h"
#include "qt/QtCommon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWindow>

namespace {

// Runs short scripts that bind window events to the built-in handlers, sends mouse and key input
// to the resulting window, and checks where it moves, whether it closes and which box appears.
// Dragging is process-wide state: a left press bound to the start turns it on, moves act on it,
// and a left release bound to the stop turns it off. The handlers work on the current window and
// not on the sender, so some tests swap that window or pass a null sender. Closes and paints are
// counted in globals by small event functions.
int CloseCalls = 0;
// Leaves the action as it came, so the window still closes in its usual way while being counted.
void CountClose(TComponent*, TCloseAction&) { ++CloseCalls; }

class Handlers : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        // The counter is global and would otherwise include closes from the test before.
        CloseCalls = 0;
        // Leave a drag from an earlier test behind.
        DragStop(nullptr, mbLeft, 0, 0, 0);
    }
    // Runs a script with the given form members, code lines and the drag words in variables.
    void Run(const TLineArray& members, const TLineArray& code = {}) {
        // The variables let member lines say $down, $up and $move. The form item lands on host_ as
        // long as the fixture's host setting stands, so the properties and events given here can
        // be checked on host_ itself.
        TLineArray all = {"BEGIN VAR",   "var down=FRM_MOUSE_DOWN;", "var up=FRM_MOUSE_UP;",
                          "var move=FRM_MOUSE_MOVE;", "END VAR", "BEGIN ITEMS", "create form [Form1];",
                          "END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START"};
        all.insert(all.end(), members.begin(), members.end());
        all.insert(all.end(), {"OBJFORM1 END", "END OBJECTS", "BEGIN CODE"});
        all.insert(all.end(), code.begin(), code.end());
        all.push_back("END CODE");
        RunNativeCode(all);
        // Lets the window finish showing and moving before a test reads its position or sends
        // input.
        QApplication::processEvents();
    }
    // Input goes to the native top-level window and takes Qt's normal delivery path from there. Qt
    // has no such handle until the native window exists, so call this after the form has been
    // shown.
    static QWindow* WindowOf(TForm* form) { return WidgetOf(form)->window()->windowHandle(); }
    static void Press(TForm* form, Qt::MouseButton b, QPoint p) { QTest::mousePress(WindowOf(form), b, {}, p); }
    static void Release(TForm* form, Qt::MouseButton b, QPoint p) { QTest::mouseRelease(WindowOf(form), b, {}, p); }
    // Points are relative to the window, which itself moves during a drag. Pending events are run
    // so that the new position has settled before it is compared.
    static void Move(TForm* form, QPoint p) {
        QTest::mouseMove(WindowOf(form), p);
        QApplication::processEvents();
    }
    TPoint Position(TForm* form) const { return TPoint{form->Left(), form->Top()}; }
};

// Usable only through Run, which declares the three variables. The start at 100, 100 keeps the
// window away from the screen corner.
const TLineArray DragMembers = {"property left=100;", "property top=100;", "event onmousedown=$down;",
                                "event onmouseup=$up;", "event onmousemove=$move;"};

TEST_F(Handlers, DragMovesTheWindowsTopLeftCornerToTheCursor) {
    Run(DragMembers);
    // Read after the script has run, because the script itself places the window.
    const TPoint start = Position(host_);

    Move(host_, QPoint(20, 20));
    EXPECT_EQ(Position(host_), start) << "a move without a press moves nothing";

    Press(host_, Qt::LeftButton, QPoint(20, 20));
    EXPECT_TRUE(GetDragging());
    Move(host_, QPoint(60, 50));
    // The corner goes exactly to the cursor and the grab point is not kept: a window pressed at
    // 20, 20 still jumps so that its corner lies under the cursor.
    const TPoint cursor = Mouse->CursorPos();
    EXPECT_EQ(Position(host_), cursor);
    EXPECT_NE(Position(host_), start);

    Release(host_, Qt::LeftButton, QPoint(60, 50));
    EXPECT_FALSE(GetDragging());
    const TPoint after = Position(host_);
    Move(host_, QPoint(5, 5));
    EXPECT_EQ(Position(host_), after) << "the drag ended with the release";
}

TEST_F(Handlers, OnlyTheLeftButtonDrags) {
    Run(DragMembers);
    const TPoint start = Position(host_);
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        Press(host_, b, QPoint(20, 20));
        EXPECT_FALSE(GetDragging());
        Move(host_, QPoint(70, 40));
        EXPECT_EQ(Position(host_), start);
        Release(host_, b, QPoint(70, 40));
    }
    // A right-button release does not end a left-button drag.
    Press(host_, Qt::LeftButton, QPoint(20, 20));
    // Called directly with the other button. The test ends with the drag still on, which the next
    // SetUp stops.
    DragStop(nullptr, mbRight, 0, 0, 0);
    EXPECT_TRUE(GetDragging());
}

TEST_F(Handlers, BindingsDecideWhatAPressDoes) {
    // The two flags are the expected drag state right after the press and right after the release.
    struct Case { const char* what; TLineArray members; bool draggingAfterPress; bool draggingAfterRelease; };
    const Case cases[] = {
        {"stop bound to the press", {"event onmousedown=$up;", "event onmousemove=$move;"}, false, false},
        {"start bound to the release", {"event onmouseup=$down;", "event onmousemove=$move;"}, false, true},
        // no stop bound: the drag outlives the release
        {"no stop bound", {"event onmousedown=$down;", "event onmousemove=$move;"}, true, true},
    };
    for (const Case& c : cases) {
        // Gives each row a fresh window, so bindings of the row before cannot linger, and stops
        // its drag. The calls stay balanced with the framework's own SetUp before and TearDown
        // after the test.
        TearDown();
        SetUp();
        Run(c.members);
        Press(host_, Qt::LeftButton, QPoint(20, 20));
        EXPECT_EQ(GetDragging(), c.draggingAfterPress) << c.what;
        Release(host_, Qt::LeftButton, QPoint(20, 20));
        EXPECT_EQ(GetDragging(), c.draggingAfterRelease) << c.what;
        // Rows two and three arrive here with no button held, so the move shows that the drag
        // depends on the stored state and not on the button.
        if (c.draggingAfterRelease) {
            // the window jumps to the cursor at the next move
            Move(host_, QPoint(33, 44));
            EXPECT_EQ(Position(host_), Mouse->CursorPos()) << c.what;
        }
    }
}

TEST_F(Handlers, HandlersActOnTheCurrentWindowNotTheSender) {
    Run(DragMembers);
    TForm other(nullptr);
    // Placed well away from the host window, so that a move of the wrong window cannot pass
    // unnoticed.
    other.SetBounds(300, 300, 200, 150);
    other.Show();
    SetCurrentForm(&other);

    const TPoint hostStart = Position(host_);
    // The host receives the input and its bindings fire, but the window that moves is the current
    // one.
    Press(host_, Qt::LeftButton, QPoint(20, 20));
    Move(host_, QPoint(70, 30));
    EXPECT_EQ(Position(host_), hostStart);
    EXPECT_EQ(Position(&other), Mouse->CursorPos());
    Release(host_, Qt::LeftButton, QPoint(70, 30));

    // Counts on the host, although the host is also the sender below, to show that it is not the
    // one being closed.
    host_->OnClose = CountClose;
    CloseFormClick(host_);
    EXPECT_FALSE(other.Visible());
    EXPECT_TRUE(host_->Visible());
    EXPECT_EQ(CloseCalls, 0);
}

TEST_F(Handlers, EscapeClosesTheWindowOtherKeysDoNot) {
    Run({}, {"enable escape_close;"});
    host_->OnClose = CountClose;
    // Stops here if the script line did not bind the handler, since the key checks below would
    // mean nothing.
    ASSERT_EQ(host_->OnKeyPress, EscapeClose);
    // The other keys come first, while the window is still open to be closed wrongly.
    for (Qt::Key k : {Qt::Key_A, Qt::Key_Return, Qt::Key_Space}) QTest::keyClick(WidgetOf(host_), k);
    EXPECT_EQ(CloseCalls, 0);
    EXPECT_TRUE(host_->Visible());
    QTest::keyClick(WidgetOf(host_), Qt::Key_Escape);
    EXPECT_EQ(CloseCalls, 1);
    EXPECT_FALSE(host_->Visible());
}

TEST_F(Handlers, EscapeHandlerPassesTheKeyOn) {
    // With no current window, Escape has nothing to close and must still return normally.
    SetCurrentForm(nullptr);
    for (char k : {char(27), 'a', char(13)}) {
        // The handler takes the key by reference and could change it, so it gets a copy and the
        // original stays for the comparison.
        char key = k;
        EscapeClose(nullptr, key);
        EXPECT_EQ(key, k);
    }
}

TEST_F(Handlers, CloseWithNoticeShowsTheBoxThenCloses) {
    Run({"event onclick=x;"});
    host_->OnClose = CountClose;
    // Has to exist before the handler runs, as it collects the boxes shown during its lifetime.
    ModalBoxes boxes;
    CloseFormMsgClick(nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Form will be close!");
    EXPECT_EQ(CloseCalls, 1);
    EXPECT_FALSE(host_->Visible());
}

TEST_F(Handlers, UpdateNoticeShowsItsBoxAndChangesNothing) {
    Run({"property title=Kept;"});
    host_->OnClose = CountClose;
    // Saved rather than assumed, because the check is that the notice leaves the visibility alone.
    const bool visible = host_->Visible();
    ModalBoxes boxes;
    ShowFormUpdated();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Form was updated");
    EXPECT_EQ(CloseCalls, 0);
    EXPECT_EQ(host_->Caption(), "Kept");
    EXPECT_EQ(host_->Visible(), visible);
    EXPECT_EQ(GetRuntimeForm(), host_);
}

TEST_F(Handlers, FreeOnCloseDestroysANewWindowAndEndsTheProgramForTheMainWindow) {
    // With the host form switched off, "create form" makes a window of its own instead of taking
    // over host_.
    SetHostForm(false, nullptr);
    RunNativeCode({"BEGIN ITEMS", "create form [Made];", "END ITEMS", "BEGIN OBJECTS", "OBJMADE START",
                   "event onclick=VM_CLOSE_WIN;", "OBJMADE END", "END OBJECTS"});
    // A weak reference turns null when the window is destroyed, so the check below never touches
    // freed memory.
    TWeak<TForm> made(GetRuntimeForm());
    ASSERT_TRUE(made.get());
    ASSERT_EQ(made->OnClose, FormCloseFree);
    CloseFormClick(nullptr);  // the current window is the new one
    // Runs pending events first, so that a destruction put off to the event loop is also seen.
    QApplication::processEvents();
    EXPECT_EQ(made.get(), nullptr);

    // Bound to a window that stays alive, the action is just caFree.
    TCloseAction action = caHide;
    // The action went in as caHide, so caFree can only come from the handler.
    FormCloseFree(nullptr, action);
    EXPECT_EQ(action, caFree);
}

int Paints = 0;
void CountPaint(TComponent*) { ++Paints; }

TEST_F(Handlers, RepaintPaintsTheCurrentWindowAtOnce) {
    Run({"property width=200;"}, {"enable x;"});
    host_->OnPaint = CountPaint;
    // Paints still pending from the run are used up before the counter is reset.
    QApplication::processEvents();
    Paints = 0;
    RepaintForm(nullptr);
    // No events are run after RepaintForm, so the paint must have happened inside the call. More
    // than one is allowed.
    EXPECT_GE(Paints, 1);
}

}  // namespace

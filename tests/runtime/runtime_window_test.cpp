// The script window builder: form object rows and events applied to the host window.
#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "HostWindowTest.h"
#include "QForm11.h"
#include "SysUtils.h"
#include "Unit3.h"
#include "XEvents.h"

#include "qt/QtCommon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <functional>

namespace {

// Builds short scripts around a form object block, runs them through the runtime and compares the
// host window with what the lines should produce. Run wraps the given lines in the usual sections,
// while tests that need another layout pass whole scripts to RunNativeCode. The table tests call
// TearDown and SetUp by hand before each case, so a case starts from a new window and cannot
// inherit a caption, border or handler. The number-error and current-window tests instead run
// several scripts against one window, so the order of their runs matters.
class FormObject : public HostWindowTest {
protected:
    // Runs a script whose VAR section and form object hold the given lines.
    void Run(const TLineArray& members, const TLineArray& vars = {}) {
        // The lines are copied in unchanged, so a case can pass a row with a missing semicolon or
        // odd blanks and test exactly that text. The markers are spelled OBJFORM1 in capitals
        // although the item is written Form1.
        TLineArray code = {"BEGIN VAR"};
        code.insert(code.end(), vars.begin(), vars.end());
        code.insert(code.end(), {"END VAR", "BEGIN ITEMS", "create form [Form1];", "END ITEMS", "BEGIN OBJECTS",
                                 "OBJFORM1 START"});
        code.insert(code.end(), members.begin(), members.end());
        code.insert(code.end(), {"OBJFORM1 END", "END OBJECTS"});
        RunNativeCode(code);
    }
};

// The check receives the window as an argument instead of capturing it, because the table is built
// once while the window is replaced for each row.
struct Row {
    TLineArray lines;
    std::function<void(TForm&)> check;
};

// Joins the lines into one string for the failure trace, each followed by a blank.
std::string Describe(const TLineArray& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + " ";
    return s;
}

// A fresh window's caption is "Form3", so a row expecting "Form3" says that the line was ignored,
// as with a blank before the equals sign or a capital P in the keyword. An empty caption means the
// line was applied with an empty value. "property title=Go" gives "G" because the last character
// is dropped as if it were the semicolon.
TEST_F(FormObject, PropertyRows) {
    const Row rows[] = {
        {{"property title=Hello;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "Hello"); }},
        {{"property title=\"Hi; there\";"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "Hi; there"); }},
        {{"property Title=Upper;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "Upper"); }},
        {{"property title=$t;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "from var"); }},
        {{"property title=;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), ""); }},
        {{"property title;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), ""); }},
        {{"property title =x;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "Form3"); }},
        {{"property  title=x;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "Form3"); }},
        {{"Property title=x;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "Form3"); }},
        {{"property title=Go"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "G"); }},
        {{"property title=Hello;", "property +title=!;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "Hello!"); }},
        {{"property *title=x;"}, [](TForm& f) { EXPECT_EQ(f.Caption(), "Form3"); }},
        {{"property type=Dialog;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsDialog); }},
        {{"property type=fsdialog;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsDialog); }},
        {{"property type=none;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsNone); }},
        {{"property type=FSNONE;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsNone); }},
        {{"property type=toolwindow;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsToolWindow); }},
        {{"property type=fstoolwin;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsToolWindow); }},
        {{"property type=sizetoolwin;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsSizeToolWin); }},
        {{"property type=fssizetoolwin;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsSizeToolWin); }},
        {{"property type=single;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsSingle); }},
        {{"property type=\"fsSingle\";"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsSingle); }},
        {{"property type=single;", "property type=xyz;"}, [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsSizeable); }},
        {{"property type=none;", "property type=sizeable;"},
         [](TForm& f) { EXPECT_EQ(f.BorderStyle(), bsSizeable); }},
        {{"property top=40;", "property left=0x20;"}, [](TForm& f) {
             // Number rows take decimal and 0x notation: 0x20 is 2 * 16 = 32.
             EXPECT_EQ(f.Top(), 40);
             EXPECT_EQ(f.Left(), 32);
         }},
        {{"property width=300;", "property height=$h;"}, [](TForm& f) {
             // The height is written as $h and resolved from "var h=120;" in the VAR section.
             EXPECT_EQ(f.Width(), 300);
             EXPECT_EQ(f.Height(), 120);
         }},
        {{"property color.i=0x0000FF;"}, [](TForm& f) { EXPECT_EQ(f.Color(), clRed); }},
        {{"property color.i=0;"}, [](TForm& f) { EXPECT_EQ(f.Color(), clBlack); }},
        {{"property font.color.i=0x00FF0000;"}, [](TForm& f) { EXPECT_EQ(f.Font().Color(), clBlue); }},
        {{"property font.color.name=\"Courier New\";"}, [](TForm& f) { EXPECT_EQ(f.Font().Name(), "Courier New"); }},
        {{"property font.color.size=14;"}, [](TForm& f) { EXPECT_EQ(f.Font().Size(), 14); }},
        {{"property autosize=true;"}, [](TForm& f) { EXPECT_TRUE(f.AutoSize()); }},
        {{"property autosize=True;"}, [](TForm& f) { EXPECT_FALSE(f.AutoSize()); }},
        {{"property autoscroll=yes;"}, [](TForm& f) { EXPECT_TRUE(f.AutoScroll()); }},
        {{"property autoscroll=1;"}, [](TForm& f) { EXPECT_FALSE(f.AutoScroll()); }},
        {{"property transparent=0;", "property transparentcolor=0x00FF00;"}, [](TForm& f) {
             // The text "0" does not switch transparency off, whereas the row below shows that
             // "false" does. Colours hold blue in the high byte and red in the low one, but
             // 0x00FF00 is green in either order.
             EXPECT_TRUE(f.TransparentColor());
             EXPECT_EQ(f.TransparentColorValue(), clLime);
         }},
        {{"property transparent=false;"}, [](TForm& f) { EXPECT_FALSE(f.TransparentColor()); }},
        {{"property center=true;"}, [](TForm& f) { EXPECT_EQ(f.Position(), poDesktopCenter); }},
        {{"property center=yes;"}, [](TForm& f) { EXPECT_EQ(f.Position(), poDesktopCenter); }},
        {{"property center=false;"}, [](TForm& f) { EXPECT_NE(f.Position(), poDesktopCenter); }},
        {{"property alpha=128;"}, [](TForm& f) {
             // Blending goes on for values below 255 and stays off from 255 upwards, as the rows
             // for 255 and 300 show.
             EXPECT_TRUE(f.AlphaBlend());
             EXPECT_EQ(f.AlphaBlendValue(), 128);
         }},
        {{"property alpha=255;"}, [](TForm& f) {
             // 255 is fully opaque, so the value is stored but blending stays off.
             EXPECT_FALSE(f.AlphaBlend());
             EXPECT_EQ(f.AlphaBlendValue(), 255);
         }},
        {{"property alpha=300;"}, [](TForm& f) { EXPECT_FALSE(f.AlphaBlend()); }},
        {{"property alpha=-1;"}, [](TForm& f) {
             // A negative number is below 255, so blending goes on, yet the stored value is the
             // low byte: -1 becomes 255.
             EXPECT_TRUE(f.AlphaBlend());
             EXPECT_EQ(f.AlphaBlendValue(), 255);
         }},
        {{"property alpha=-255;"}, [](TForm& f) {
             // The same reduction to a byte: -255 + 256 = 1.
             EXPECT_TRUE(f.AlphaBlend());
             EXPECT_EQ(f.AlphaBlendValue(), 1);
         }},
        {{"property showhint=true;", "property hint=a;", "property *hint=b;", "property +hint=c;"},
         [](TForm& f) {
             // The three prefixes differ: a plain name sets "a", the star adds a carriage return
             // and then "b", and the plus adds "c" directly, giving "a\rbc".
             EXPECT_TRUE(f.ShowHint());
             EXPECT_EQ(f.Hint(), "a\rbc");
         }},
        {{"property showhint=no;"}, [](TForm& f) { EXPECT_FALSE(f.ShowHint()); }},
        // rows the window does not have
        {{"property visible=false;", "property align=alclient;"}, [](TForm& f) {
             EXPECT_TRUE(f.Visible());
             EXPECT_EQ(f.Align(), alNone);
         }},
        // a later line overrides an earlier one
        {{"property width=200;", "property width=250;"}, [](TForm& f) { EXPECT_EQ(f.Width(), 250); }},
    };
    // Both variables are declared for each row, including rows that do not use them, so one list
    // serves the whole table.
    const TLineArray vars = {"var t=\"from var\";", "var h=120;"};
    for (const Row& row : rows) {
        // The check lambdas do not name their row, so the trace is what ties a failed expectation
        // to its script lines.
        SCOPED_TRACE(Describe(row.lines));
        // The test framework has already run SetUp once, so the window from that call, or from the
        // previous row, must be deleted before SetUp overwrites host_.
        TearDown();
        SetUp();
        Run(row.lines, vars);
        // A fatal assertion ends the whole test here, so the remaining rows are not tried once a
        // window fails to show.
        ASSERT_TRUE(host_->Visible());
        row.check(*host_);
    }
}

// What the shown window looks like to the window system.
TEST_F(FormObject, RowsReachTheShownWindow) {
    // Unlike Row, the check gets the Qt widget, so these cases test what arrived at the window
    // system and not just the form's own properties.
    struct Case {
        TLineArray lines;
        std::function<void(QWidget&)> check;
    };
    const Case cases[] = {
        {{"property title=$t;", "property +title=!;"}, [](QWidget& w) { EXPECT_EQ(w.windowTitle(), "from var!"); }},
        {{"property type=none;"}, [](QWidget& w) { EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint); }},
        {{"property type=toolwindow;"}, [](QWidget& w) { EXPECT_EQ(w.windowType(), Qt::Tool); }},
        {{"property type=dialog;"}, [](QWidget& w) { EXPECT_EQ(w.windowType(), Qt::Dialog); }},
        {{"property type=xyz;"}, [](QWidget& w) {
             // An unknown type falls back to the sizeable border, which must appear as an ordinary
             // framed window.
             EXPECT_EQ(w.windowType(), Qt::Window);
             EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
         }},
        {{"property alpha=128;"}, [](QWidget& w) { EXPECT_NEAR(w.windowOpacity(), 128 / 255.0, 0.01); }},
        {{"property alpha=300;"}, [](QWidget& w) { EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0); }},
        {{"property type=none;", "property width=300;", "property height=$h;"}, [](QWidget& w) {
             // Qt's width and height leave out the window frame. With type none there is no frame,
             // so the size set on the form and the widget's size can be compared directly.
             EXPECT_EQ(w.width(), 300);
             EXPECT_EQ(w.height(), 120);
         }},
        {{"property type=none;", "property width=200;", "property height=100;", "property center=true;"},
         [](QWidget& w) {
             // The middle of the window is its corner plus half its size, 200 / 2 = 100 across and
             // 100 / 2 = 50 down. Two pixels of slack absorb rounding. The available geometry
             // leaves out areas reserved by the desktop, such as a task bar.
             const QRect desk = w.screen()->availableGeometry();
             EXPECT_NEAR(w.x() + 100, desk.center().x(), 2);
             EXPECT_NEAR(w.y() + 50, desk.center().y(), 2);
         }},
    };
    const TLineArray vars = {"var t=\"from var\";", "var h=120;"};
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.lines));
        TearDown();
        SetUp();
        Run(c.lines, vars);
        // Lets pending show, move and resize events be delivered before the widget is read.
        QApplication::processEvents();
        // Title, flags and opacity belong to the top-level widget, so the checks need window() and
        // not a possible child.
        QWidget* w = WidgetOf(host_)->window();
        ASSERT_TRUE(w->isVisible());
        c.check(*w);
    }
}

// Two sources set the same colour to different values, 255 (red) from the system variable and 0
// (black) from the form object. The colour left at the end tells which one was applied last.
TEST_F(FormObject, SystemVariablesAreOverriddenByTheFormObject) {
    // The host is the window the system variables set when it is the main window;
    // here they act on the application's main window, so check the order on it.
    TForm* main = Application->MainForm();
    // Reuses a main form if the application already has one and creates one otherwise, so the test
    // does not depend on which tests ran before it.
    if (!main) {
        TForm* made = nullptr;
        Application->CreateForm(made);
        main = made;
    }
    // Replaces the fixture's window as host for this run. host_ still points to the fixture's
    // window, which TearDown deletes as usual.
    SetHostForm(true, main);
    RunNativeCode({"BEGIN VAR", "sysvar __FORMCOLOR__=255;", "END VAR", "BEGIN ITEMS", "create form [Form1];",
                   "END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START", "property color.i=0;", "OBJFORM1 END",
                   "END OBJECTS"});
    // Red here would mean that the system variable was applied after the form object's rows.
    EXPECT_EQ(main->Color(), clBlack);
    // TearDown does not delete this form, so it is hidden to keep it from staying on screen during
    // later tests.
    main->Hide();
}

// The quoted part of each message shows the text that reached the conversion. "$FF" is taken as a
// variable reference, finds none and arrives empty, so the dollar sign is no hexadecimal prefix
// here. "12 " keeps its trailing blank and is rejected for it.
TEST_F(FormObject, NumberRowsRaiseTheConversionError) {
    struct Case { const char* line; const char* message; };
    const Case cases[] = {
        {"property width=abc;", "'abc' is not a valid integer value"},
        {"property color.i=$FF;", "'' is not a valid integer value"},
        {"property top=;", "'' is not a valid integer value"},
        {"property alpha=12 ;", "'12 ' is not a valid integer value"},
        {"property font.color.size=big;", "'big' is not a valid integer value"},
        {"property transparentcolor=red;", "'red' is not a valid integer value"},
    };
    // The cases share one window, which works because a failing run leaves it hidden.
    for (const Case& c : cases) {
        try {
            // The bad line sits between two titles, so the caption tells how far the run got:
            // "before" means it stopped at the bad line.
            Run({"property title=before;", c.line, "property title=after;"});
            // Reached only if no exception was thrown. It records the failure without ending the
            // test, so the other cases still run.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.line;
        }
        // the lines after the failing one are not applied and the window is not shown
        EXPECT_EQ(host_->Caption(), "before") << c.line;
        EXPECT_FALSE(host_->Visible()) << c.line;
    }
}

TEST_F(FormObject, BlockBoundaries) {
    // objects is the whole content of the OBJECTS section, markers included, because the markers
    // themselves are under test.
    struct Case { const char* what; TLineArray objects; const char* caption; };
    const Case cases[] = {
        {"own block only",
         {"OBJOTHER START", "property title=other;", "OBJOTHER END", "OBJFORM1 START", "property title=mine;",
          "OBJFORM1 END", "property title=after;"},
         "mine"},
        {"end marker before start marker",
         {"OBJFORM1 END", "OBJFORM1 START", "property title=mine;", "OBJFORM1 END"}, "Form3"},
        {"no start marker", {"property title=loose;"}, "Form3"},
        {"marker in another case", {"OBJForm1 START", "property title=mine;", "OBJForm1 END"}, "Form3"},
        {"marker with a trailing blank", {"OBJFORM1 START ", "property title=mine;", "OBJFORM1 END"}, "Form3"},
        {"no end marker: runs on into the next block",
         {"OBJFORM1 START", "property title=mine;", "OBJOTHER START", "property +title=+other;", "OBJOTHER END"},
         "mine+other"},
        {"only the first block counts",
         {"OBJFORM1 START", "property title=first;", "OBJFORM1 END", "OBJFORM1 START", "property title=second;",
          "OBJFORM1 END"},
         "first"},
        {"lines of other kinds are skipped",
         {"OBJFORM1 START", "PROPERTY title=x;", "Event onclick=vm_close_win;", "title=y;", "property title=ok;",
          "OBJFORM1 END"},
         "ok"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Run would add its own correct markers, so the script is put together here. The item is
        // written form1 in lower case and still belongs to the OBJFORM1 block, while the markers
        // themselves must match exactly.
        TLineArray code = {"BEGIN ITEMS", "create form [form1];", "END ITEMS", "BEGIN OBJECTS"};
        code.insert(code.end(), c.objects.begin(), c.objects.end());
        code.push_back("END OBJECTS");
        RunNativeCode(code);
        EXPECT_EQ(host_->Caption(), c.caption) << c.what;
        EXPECT_TRUE(host_->Visible()) << c.what;  // registered and shown all the same
        // Guards the case with "Event onclick": a capital E makes the line a different kind, so no
        // close handler may be bound.
        EXPECT_EQ(host_->OnClose, nullptr) << c.what;
    }
}

TEST_F(FormObject, EventRows) {
    // A null handler means that the slot must stay unbound, so each case also states what must not
    // happen.
    struct Case {
        const char* what;
        TLineArray lines;
        TCloseEvent onClose;
        TMouseEvent onMouseDown;
        TMouseEvent onMouseUp;
        TMouseMoveEvent onMouseMove;
    };
    const Case cases[] = {
        {"vm_close_win", {"event onclick=vm_close_win;"}, FormCloseFree, nullptr, nullptr, nullptr},
        {"any case", {"event OnClick=VM_CLOSE_WIN;"}, FormCloseFree, nullptr, nullptr, nullptr},
        {"quoted", {"event onclick=\"Vm_Close_Win\";"}, FormCloseFree, nullptr, nullptr, nullptr},
        {"other value", {"event onclick=close;"}, nullptr, nullptr, nullptr, nullptr},
        {"other name", {"event onclose=vm_close_win;"}, nullptr, nullptr, nullptr, nullptr},
        {"drag words written directly never match",
         {"event onmousedown=FRM_MOUSE_DOWN;", "event onmouseup=FRM_MOUSE_UP;", "event onmousemove=FRM_MOUSE_MOVE;"},
         nullptr, nullptr, nullptr, nullptr},
        {"drag words from lower-case variables",
         {"event onmousedown=$down;", "event onmouseup=$up;", "event onmousemove=$move;"}, nullptr, DragStart,
         DragStop, DragMove},
        {"swapped drag words", {"event onmousedown=$up;", "event onmouseup=$down;"}, nullptr, DragStop, DragStart,
         nullptr},
        {"variable declared with capitals is not found", {"event onmousemove=$Drag;"}, nullptr, nullptr, nullptr,
         nullptr},
        {"a later binding replaces the earlier", {"event onmousedown=$down;", "event onmousedown=$up;"}, nullptr,
         DragStop, nullptr, nullptr},
        {"unmatched value keeps the earlier binding", {"event onmousedown=$down;", "event onmousedown=$move;"},
         nullptr, DragStart, nullptr, nullptr},
        {"quoted variable value", {"event onmousemove=$qmove;"}, nullptr, nullptr, nullptr, DragMove},
    };
    // The drag words are in capitals here because they match when they come through a variable but
    // not when written in the event line. "var Drag" differs from the others in its name: $Drag
    // does not find it, though $down, $up and $move work.
    const TLineArray vars = {"var down=FRM_MOUSE_DOWN;", "var up=FRM_MOUSE_UP;", "var move=FRM_MOUSE_MOVE;",
                             "var Drag=FRM_MOUSE_MOVE;", "var qmove=\"FRM_MOUSE_MOVE\";"};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Run(c.lines, vars);
        // The four slots are compared in each case, so a line that binds its handler to the wrong
        // event fails as well.
        EXPECT_EQ(host_->OnClose, c.onClose) << c.what;
        EXPECT_EQ(host_->OnMouseDown, c.onMouseDown) << c.what;
        EXPECT_EQ(host_->OnMouseUp, c.onMouseUp) << c.what;
        EXPECT_EQ(host_->OnMouseMove, c.onMouseMove) << c.what;
    }
}

TEST_F(FormObject, EveryEventLineSetsTheCurrentWindow) {
    // Cleared first, so a window left over from earlier work cannot be mistaken for one set by
    // this run.
    SetCurrentForm(nullptr);
    Run({"property title=x;"});
    EXPECT_EQ(GetCurrentForm(), nullptr);  // property lines do not
    // Neither the event name nor the value is known, so nothing is bound, yet the window still
    // becomes the current one.
    Run({"event nothing=nothing;"});
    EXPECT_EQ(GetCurrentForm(), host_);
    // Without this reset the next check would pass on the value left by the previous run.
    SetCurrentForm(nullptr);
    // The bare keyword, with no name, value or semicolon, already counts as an event line.
    Run({"event"});
    EXPECT_EQ(GetCurrentForm(), host_);
}

}  // namespace

// Controls on the real widgets (offscreen): ownership and destruction, names, alignment,
// list box, memo, tool bar, image list, text and colour conversion.
#include "Classes.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "qt/QtCommon.h"

#include <QApplication>
#include <QPalette>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Builds controls in code and compares what they report with the Qt widgets behind them, from
// destruction order through text and files to colours. A typical test sets state on a hidden form,
// shows it, then reads the widget to see that the earlier state arrived. Tests that count widgets
// call Settle first, because a widget with a pending deletion is still listed. Event handlers here
// are plain functions, so they report through namespace-level variables, which a test sets before
// it triggers the event. Text in controls is held as Windows-1250 bytes and compared with Unicode
// on the Qt side.
int CountWidgets(const char* className) {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (w->inherits(className)) ++n;
    return n;
}

// Handling one event can post another, hence three rounds. processEvents called outside an event
// loop leaves DeferredDelete events in the queue, so they are sent explicitly; the null receiver
// means for every object.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An owner that is not a control, so a test can separate who owns a control from who parents it.
class Holder : public TComponent {
public:
    Holder() : TComponent(nullptr) {}
};

// ---- ownership and destruction ----

enum class Order { OwnerFirst, ParentFirst, ChildFirst, OwnerOfChildFirst, PanelFirst };

// `shown` decides whether the form is shown before anything is deleted, so that a deletion path
// can run with and without a visible list view.
struct DestructionCase {
    const char* name;
    Order order;
    bool shown;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const DestructionCase& c, std::ostream* os) { *os << c.name; }

class Destruction : public ::testing::TestWithParam<DestructionCase> {};

// A form, a panel on it and a list box in the panel; the list box is owned by `owner`
// (the form, or a separate component), so the owner and the parent chain differ.
TEST_P(Destruction, NoDanglingControlOrWidget) {
    const DestructionCase& c = GetParam();
    Application->Initialize();
    Settle();
    // The baseline is taken after Settle, so list views left over from an earlier test do not
    // disappear halfway and upset the comparison at the end.
    int listsBefore = CountWidgets("QListView");
    auto* holder = new Holder;
    auto* form = new TForm(nullptr);
    auto* panel = new TWinControl(form);
    panel->SetParent(form);
    // Only OwnerOfChildFirst gives the list box to the holder. In the other orders the form owns
    // both the panel and the list box, while the panel is the list box's parent.
    TComponent* listOwner = (c.order == Order::OwnerOfChildFirst) ? static_cast<TComponent*>(holder) : form;
    auto* list = new TListBox(listOwner);
    list->SetParent(panel);
    list->Items().Add("x");
    if (c.shown) {
        form->Show();
        Settle();
        // Exactly one more list view: showing the form must neither skip the widget nor create it
        // twice.
        EXPECT_EQ(CountWidgets("QListView"), listsBefore + 1);
    }
    // Taken while the objects are alive. They turn false when their object dies, so the checks
    // below never have to look through a freed pointer.
    TWeak<TListBox> weakList(list);
    TWeak<TWinControl> weakPanel(panel);
    TWeak<TForm> weakForm(form);

    switch (c.order) {
        case Order::OwnerFirst:  // the form owns and (indirectly) parents everything
            delete form;
            EXPECT_FALSE(weakPanel);
            EXPECT_FALSE(weakList);
            break;
        case Order::ParentFirst:  // list box owned by the holder, parent destroyed first
        case Order::PanelFirst:
            // The panel is only the parent of the list box, yet its deletion must free the list
            // box too. The form survives and must have dropped the panel from its controls.
            delete panel;
            EXPECT_FALSE(weakList);
            EXPECT_TRUE(weakForm);
            EXPECT_EQ(form->ControlCount(), 0);
            delete form;
            break;
        case Order::ChildFirst:
            delete list;
            EXPECT_EQ(panel->ControlCount(), 0);
            // The form owned two components, panel and list box; the deleted list box must have
            // taken itself off the owner's list as well as the parent's.
            EXPECT_EQ(form->ComponentCount(), 1);  // the panel
            delete form;
            EXPECT_FALSE(weakPanel);
            break;
        case Order::OwnerOfChildFirst:  // the holder owns the list box, the panel parents it
            EXPECT_EQ(holder->ComponentCount(), 1);
            delete holder;
            // Cleared so that the shared `delete holder` after the switch does nothing in this
            // order.
            holder = nullptr;
            EXPECT_FALSE(weakList);
            EXPECT_EQ(panel->ControlCount(), 0);
            delete form;
            break;
    }
    delete holder;
    // A widget whose deletion is only posted would still be counted, so the queue is emptied
    // before the count is compared with the baseline.
    Settle();
    EXPECT_EQ(CountWidgets("QListView"), listsBefore);
    EXPECT_FALSE(weakForm);
}

// ParentFirst and PanelFirst take the same branch, so the pair covers it once shown and once
// hidden. The last argument turns the case name into the test name, which is why the names are
// unique and contain only letters.
INSTANTIATE_TEST_SUITE_P(
    Orders, Destruction,
    ::testing::Values(DestructionCase{"OwnerFirstHidden", Order::OwnerFirst, false},
                      DestructionCase{"OwnerFirstShown", Order::OwnerFirst, true},
                      DestructionCase{"ParentFirstShown", Order::ParentFirst, true},
                      DestructionCase{"PanelFirstHidden", Order::PanelFirst, false},
                      DestructionCase{"ChildFirstShown", Order::ChildFirst, true},
                      DestructionCase{"ChildFirstHidden", Order::ChildFirst, false},
                      DestructionCase{"OwnerOfChildFirstShown", Order::OwnerOfChildFirst, true},
                      DestructionCase{"OwnerOfChildFirstHidden", Order::OwnerOfChildFirst, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The handler is a plain function without captures, so the form to delete has to be passed to it
// through this variable.
TForm* VictimForm = nullptr;
// The pointer is cleared after the delete, which lets the test tell that the handler really ran.
void DeleteForm(TComponent*, TMouseButton, TShiftState, int, int) {
    delete VictimForm;
    VictimForm = nullptr;
}

// A handler that destroys the window whose widget is handling the event.
TEST(Destruction, FormDestroyedInsideItsOwnMouseEvent) {
    auto* form = new TForm(nullptr);
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 100, 100);
    list->OnMouseDown = DeleteForm;
    VictimForm = form;
    TWeak<TForm> weak(form);
    form->Show();
    // The press needs a window that is on screen, and an assertion stops the test here if it never
    // gets there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(form)));
    // A list view is a scroll area: its mouse events arrive at the viewport, not at the view
    // itself.
    QWidget* viewport = static_cast<QListView*>(WidgetOf(list))->viewport();
    // The form, the list box and the handler's own control are gone when this returns, so nothing
    // after it may use `form` or `list`. Only the weak reference is read.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(weak);
    EXPECT_EQ(VictimForm, nullptr);
    // Runs any deletion still queued, so that trouble from it shows in this test and not in a
    // later one.
    Settle();
}

TEST(Destruction, ChildControlMovesBetweenParents) {
    auto* a = new TForm(nullptr);
    auto* b = new TForm(nullptr);
    auto* list = new TListBox(a);
    list->SetParent(a);
    EXPECT_FALSE(a->HasChildWidgets());
    a->Show();
    b->Show();
    Settle();
    EXPECT_TRUE(a->HasChildWidgets());
    EXPECT_FALSE(b->HasChildWidgets());
    list->SetParent(b);
    EXPECT_EQ(a->ControlCount(), 0);
    EXPECT_EQ(b->ControlCount(), 1);
    EXPECT_FALSE(a->HasChildWidgets());
    EXPECT_TRUE(b->HasChildWidgets());
    EXPECT_EQ(WidgetOf(list)->parentWidget(), ClientWidgetOf(b));
    delete b;  // the parent frees the list box although a owns it
    EXPECT_EQ(a->ComponentCount(), 0);
    delete a;
}

// With `inner` inside `outer`, putting `outer` into `inner` would close a loop in the parent
// chain, and a walk up that chain would never end. A control as its own parent is the shortest
// such loop.
TEST(Destruction, ControlCannotBeItsOwnAncestor) {
    TForm form(nullptr);
    auto* outer = new TWinControl(&form);
    auto* inner = new TWinControl(&form);
    inner->SetParent(outer);
    EXPECT_THROW(outer->SetParent(inner), EInvalidOperation);
    EXPECT_THROW(outer->SetParent(outer), EInvalidOperation);
}

// ---- names ----

struct NameCase {
    const char* name;
    // Creates the control with the given owner, which also frees it; the test deletes nothing
    // itself.
    std::function<TControl*(TComponent*)> make;
    // Whether this kind of control takes its name as its text.
    bool follows;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class CaptionFollowsName : public ::testing::TestWithParam<NameCase> {};

// A new control has an empty name and an empty text, so they match and the text becomes "First",
// then "Second". After SetText("Own") the text differs from the old name "Second", so renaming to
// "Third" leaves it alone. Kinds that do not follow stay empty until the text is set.
TEST_P(CaptionFollowsName, OnlyWhileTextEqualsOldName) {
    Holder owner;
    TControl* c = GetParam().make(&owner);
    c->SetName("First");
    EXPECT_EQ(c->Text(), GetParam().follows ? "First" : "");
    c->SetName("Second");
    EXPECT_EQ(c->Text(), GetParam().follows ? "Second" : "");
    c->SetText("Own");
    c->SetName("Third");
    EXPECT_EQ(c->Text(), "Own");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CaptionFollowsName,
    ::testing::Values(NameCase{"Form", [](TComponent* o) -> TControl* { return new TForm(o); }, true},
                      NameCase{"Memo", [](TComponent* o) -> TControl* { return new TMemo(o); }, true},
                      NameCase{"ToolButton", [](TComponent* o) -> TControl* { return new TToolButton(o); }, true},
                      NameCase{"ListBox", [](TComponent* o) -> TControl* { return new TListBox(o); }, false},
                      NameCase{"WinControl", [](TComponent* o) -> TControl* { return new TWinControl(o); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The title is read from the QWindow, since that is what the window system gets. Qt treats "[*]"
// in a widget's title as a place for the modified marker and removes it on the way there, so the
// control has to get it through literally.
TEST(Names, FormCaptionShowsInWindowTitle) {
    TForm form(nullptr);
    form.SetName("Form1");
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(&form)));
    EXPECT_EQ(WidgetOf(&form)->windowHandle()->title(), "Form1");
    form.SetCaption("a [*] b \xe8");  // shown as written: no modified-marker placeholder
    EXPECT_EQ(WidgetOf(&form)->windowHandle()->title(), QString::fromUtf8("a [*] b č"));
}

// Names are compared without regard to case: "list1" collides with "List1", and "LIST1" finds it.
// The message repeats the name as the caller wrote it.
TEST(Names, InvalidAndDuplicateNames) {
    Holder owner;
    auto* a = new TListBox(&owner);
    auto* b = new TListBox(&owner);
    a->SetName("List1");
    try {
        b->SetName("list1");
        // Reached only if the rename did not throw; a missing exception would otherwise pass
        // unnoticed.
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named list1 already exists");
    }
    try {
        b->SetName("1st");
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "''1st'' is not a valid component name");
    }
    EXPECT_EQ(owner.FindComponent("LIST1"), a);
}

// ---- alignment ----

TEST(Align, TopBottomLeftRightClientShareTheClientArea) {
    TForm form(nullptr);
    // Without a border the client area is the whole 300 by 200, so the expected rectangles need no
    // frame margins.
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 200);
    // The parent is set before the alignment, so SetAlign already has an area to align in. Of the
    // given size only the side that the alignment leaves free survives: the top control keeps its
    // height of 30, but its width of 10 becomes 300.
    auto make = [&](TAlign a, int w, int h) {
        auto* c = new TWinControl(&form);
        c->SetBounds(0, 0, w, h);
        c->SetParent(&form);
        c->SetAlign(a);
        return c;
    };
    TWinControl* top = make(alTop, 10, 30);
    TWinControl* bottom = make(alBottom, 10, 20);
    TWinControl* left = make(alLeft, 40, 10);
    TWinControl* right = make(alRight, 50, 10);
    TWinControl* client = make(alClient, 1, 1);
    // Top and bottom take the full width first, which leaves 200 - 30 - 20 = 150 for the height of
    // the sides. Left and right then leave 300 - 40 - 50 = 210 for the width of the client
    // control.
    EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 300, 30));
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 180, 300, 20));
    EXPECT_EQ(left->BoundsRect(), Bounds(0, 30, 40, 150));
    EXPECT_EQ(right->BoundsRect(), Bounds(250, 30, 50, 150));
    EXPECT_EQ(client->BoundsRect(), Bounds(40, 30, 210, 150));

    form.SetBounds(0, 0, 400, 300);  // the aligned controls follow the new size
    // 400 - 40 - 50 = 310 wide and 300 - 30 - 20 = 250 high; the bottom control moves down to 300
    // - 20 = 280.
    EXPECT_EQ(client->BoundsRect(), Bounds(40, 30, 310, 250));
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 280, 400, 20));

    top->SetVisible(false);  // a hidden control gives its room to the others
    // Without the 30 of the top control the height is 300 - 20 = 280, starting at 0.
    EXPECT_EQ(client->BoundsRect(), Bounds(40, 0, 310, 280));

    form.Show();
    Settle();
    // The layout was computed while the form was hidden; the widget must end up with the same
    // rectangle.
    EXPECT_EQ(WidgetOf(client)->geometry(), QRect(40, 0, 310, 280));
}

// ---- list box ----

TEST(ListBox, ItemsShowInTheListAsTheyChange) {
    TForm form(nullptr);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetItemHeight(13);
    // Added before the form is shown, so the view's model must pick up items that already exist as
    // well as later changes.
    list->Items().Add("first");
    form.Show();
    auto* view = static_cast<QListView*>(WidgetOf(list));
    QAbstractItemModel* model = view->model();
    EXPECT_EQ(model->rowCount(), 1);
    list->Items().Add("\x8a\xe8");  // Windows-1250 bytes
    list->Items().Add("third");
    ASSERT_EQ(model->rowCount(), 3);
    // The items keep single bytes, while the model hands Qt the decoded characters: 0x8A is Š and
    // 0xE8 is č in Windows-1250.
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QString::fromUtf8("Š" "č"));
    // The item height reaches the view as the size hint of a row.
    EXPECT_EQ(model->data(model->index(0, 0), Qt::SizeHintRole).toSize().height(), 13);
    list->Items().Clear();
    EXPECT_EQ(model->rowCount(), 0);
    list->Items().Assign({"a", "b"});
    EXPECT_EQ(model->rowCount(), 2);
    list->SetItemIndex(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    // With two items the valid indexes are 0 and 1. An index past the end clears the selection; it
    // neither keeps 1 nor moves to the nearest item.
    list->SetItemIndex(5);
    EXPECT_EQ(list->ItemIndex(), -1);
}

// ---- memo ----

int MemoChanges = 0;
void CountMemoChange(TComponent*) { ++MemoChanges; }

TEST(Memo, LinesAndTextFollowEachOther) {
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->OnChange = CountMemoChange;
    // The counter is shared by the whole file, so it starts from zero here, after the handler is
    // attached and before the first change.
    MemoChanges = 0;
    memo->Lines().Assign({"one", "two"});
    // Replacing the list with two lines is one change, not one for each line.
    EXPECT_EQ(MemoChanges, 1);
    // The memo's text puts CR LF between lines only, while the text of its line list ends every
    // line, the last one included.
    EXPECT_EQ(memo->Text(), "one\r\ntwo");
    EXPECT_EQ(memo->Lines().Text(), "one\r\ntwo\r\n");
    form.Show();
    auto* edit = static_cast<QPlainTextEdit*>(WidgetOf(memo));
    EXPECT_EQ(edit->toPlainText(), "one\ntwo");
    EXPECT_EQ(MemoChanges, 1);  // creating the widget is no change

    // typing at the end: the lines follow and OnChange fires for each change
    edit->setFocus();
    // With the cursor at the end the typed "!" extends the last line, giving "two!"; elsewhere it
    // would change another line.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "!");
    EXPECT_EQ(memo->Lines().Lines(), (std::vector<std::string>{"one", "two!"}));
    EXPECT_EQ(MemoChanges, 2);
    // The text now ends in a line break with nothing after it, so the count stays at 2. The "3"
    // typed next fills that line and makes it the third.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(memo->Lines().Count(), 2);  // an empty last line is not a line
    QTest::keyClicks(edit, "3");
    EXPECT_EQ(memo->Lines()[2], "3");
    EXPECT_TRUE(memo->Modified());

    // CR LF and a lone LF both end a line, and the widget sees each of them as a single LF.
    memo->SetText("a\r\nb\nc");
    EXPECT_EQ(memo->Lines().Count(), 3);
    EXPECT_EQ(edit->toPlainText(), "a\nb\nc");
}

TEST(Memo, FileRoundTripKeepsBytesAndWritesCrLf) {
    TempDir dir;
    // The input mixes CR LF with LF, has no final line end and holds one byte above 127, so that
    // each of these shows in the bytes saved below.
    std::string in = dir.write("in.tvo", std::string("line \x9e\r\nsecond\nthird"));
    TMemo memo(nullptr);
    memo.Lines().LoadFromFile(in);
    EXPECT_EQ(memo.Lines().Lines(), (std::vector<std::string>{"line \x9e", "second", "third"}));
    // Placed between load and save, so the lines have to come through this step unchanged,
    // including the byte 0x9E.
    memo.HandleNeeded();
    std::string out = dir.path() + "/out.tvo";
    memo.Lines().SaveToFile(out);
    EXPECT_EQ(ReadTextLines(out), memo.Lines().Lines());
    // Read in binary, because comparing lines alone would not show which line ends were written.
    FILE* f = fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    // 8 + 8 + 7 = 23 bytes, well within the buffer. Each line ends in CR LF, also the last, which
    // had no line end in the input.
    EXPECT_EQ(std::string(buf, n), std::string("line \x9e\r\nsecond\r\nthird\r\n"));
    EXPECT_THROW(memo.Lines().LoadFromFile(dir.path() + "/missing.tvo"), EFOpenError);
    EXPECT_EQ(memo.Lines().Count(), 3);  // a failed load changes nothing
}

// `text` is the content of the file and `lines` what a load must make of it. Both are std::string
// based, so a zero byte can be part of either.
struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// A string list's file keeps every byte: CR, LF and CR LF end lines, nothing ends the text.
TEST(StringsFile, EveryLineEndEndsALineAndEveryOtherByteStays) {
    // The case with a zero byte passes its length, 5 for the file and 3 for the line, since a
    // plain literal would stop at the zero. "\r\n\n\r" holds three line ends, CR LF, LF and CR,
    // hence three empty lines.
    const SplitCase cases[] = {
        {"the three line ends", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"character 26 is kept", std::string("x\x1ay\r\nz"), {"x\x1ay", "z"}},
        {"NUL is kept", std::string("n\0u\r\n", 5), {std::string("n\0u", 3)}},
        {"empty lines", "\r\n\n\r", {"", "", ""}},
        {"LF then CR are two ends", "a\n\rb", {"a", "", "b"}},
        {"no final line end", "end", {"end"}},
        {"empty file", "", {}},
    };
    TempDir dir;
    // One list serves all the cases, so each load must also replace what the one before left; the
    // empty file at the end has to leave no lines at all.
    TStrings list;
    for (const SplitCase& c : cases) {
        list.LoadFromFile(dir.write("in.tvo", c.text));
        EXPECT_EQ(list.Lines(), c.lines) << c.name;
        const std::string out = dir.path() + "/out.tvo";
        list.SaveToFile(out);
        std::string expected;
        // Saving does not restore the original line ends: "a\rb\nc\r\nd" comes back with CR LF
        // after each of its four lines, and an empty list gives an empty file.
        for (const std::string& line : c.lines) expected += line + "\r\n";
        EXPECT_EQ(FileBytes(out), expected) << c.name;
    }
}

TEST(StringsFile, ErrorsAreTheStreamErrors) {
    TempDir dir;
    TStrings list;
    // Checked again at the end: neither the failed load nor the failed saves may alter the list.
    list.Assign({"kept"});
    const std::string missing = dir.path() + "/missing.tvo";
    try {
        list.LoadFromFile(missing);
        ADD_FAILURE() << "loaded a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". File not found");
    }
    const std::string folder = dir.path() + "/folder.tvo";
    // The path exists but is a directory, so it cannot be written as a file.
    std::filesystem::create_directory(folder);
    try {
        list.SaveToFile(folder);
        ADD_FAILURE() << "saved over a folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + folder + "\". File access denied");
    }
    // An empty name and a path whose folders do not exist fail with the same exception type as the
    // directory.
    EXPECT_THROW(list.SaveToFile(""), EFCreateError);
    EXPECT_THROW(list.SaveToFile(dir.path() + "/no/such/folder.tvo"), EFCreateError);
    EXPECT_EQ(list.Lines(), std::vector<std::string>{"kept"});
}

// Saving replaces the file only once the new text is on disk: a write that fails leaves
// the old file byte for byte, and no scratch file behind. The file keeps its mode.
TEST(StringsFile, AFailedSaveLeavesTheOldFileAndASaveKeepsItsMode) {
    TempDir dir;
    // Holds a lone CR, a character 26 and a single LF. A load and save would turn these line ends
    // into CR LF, so any rewriting of the old file would show.
    const std::string old = "old\rtext\x1a kept\n";
    const std::string path = dir.write("script.tvo", old);
    ::chmod(path.c_str(), 0640);
    TStrings list;
    // Far more than the 16 bytes allowed below, so the write cannot complete.
    list.Assign({std::string(4096, 'x')});
    {
        // Files may not grow beyond 16 bytes for the moment: the write fails.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered. A process may raise that again up to the hard limit,
        // while a lowered hard limit could not be restored without privileges. With SIGXFSZ
        // ignored, a write past the limit returns an error instead of ending the process.
        rlimit small = saved;
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // An EXPECT, not an ASSERT: the lines after it must run even on failure, or the rest of
        // the process would keep the 16 byte limit.
        EXPECT_THROW(list.SaveToFile(path), EFCreateError);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(FileBytes(path), old);
    // One entry means that only script.tvo is there; a scratch file left behind would make it two.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);

    list.Assign({"new"});
    list.SaveToFile(path);
    EXPECT_EQ(FileBytes(path), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type from the mode and keeps the permission bits. 0640 was set on
    // the old file, so the new content must carry it over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// ---- tool bar ----

int ToolClicks = 0;
void CountToolClick(TComponent*) { ++ToolClicks; }

TEST(ToolBar, ButtonsSitSideBySideInTheirOrder) {
    TForm form(nullptr);
    auto* images = new TImageList(&form);
    images->SetWidth(8);
    images->SetHeight(8);
    // A picture of one character scaled to 8 by 8 fills the whole image, red here and blue in the
    // second list, so any pixel tells which list an icon came from.
    images->AddPicture({"R"}, {{'R', clRed}});
    auto* hot = new TImageList(&form);
    hot->SetWidth(8);
    hot->SetHeight(8);
    hot->AddPicture({"B"}, {{'B', clBlue}});
    auto* bar = new TToolBar(&form);
    bar->SetParent(&form);
    bar->SetButtonWidth(30);
    bar->SetButtonHeight(20);
    bar->SetImages(images);
    bar->SetHotImages(hot);
    std::vector<TToolButton*> b;
    for (int i = 0; i < 4; ++i) {
        b.push_back(new TToolButton(&form));
        // Buttons take their place in the order in which they join the bar. The bar is their
        // parent, the form their owner.
        b.back()->SetParent(bar);
    }
    // A separator keeps its own width of 8, the others take the bar's 30. The left edges are
    // therefore 0, 30, 30 + 8 = 38 and 38 + 30 = 68.
    b[1]->SetStyle(tbsSeparator);
    b[1]->SetWidth(8);
    EXPECT_EQ(b[0]->Left(), 0);
    EXPECT_EQ(b[1]->Left(), 30);
    EXPECT_EQ(b[2]->Left(), 38);
    EXPECT_EQ(b[3]->Left(), 68);
    EXPECT_EQ(b[2]->Width(), 30);
    EXPECT_EQ(b[2]->Height(), 20);

    // The order becomes b[3], b[0], b[1], b[2], with left edges 0, 30, 60 and 68.
    b[3]->SetLeft(0);  // moving a button to the front reorders the bar
    EXPECT_EQ(b[3]->Index(), 0);
    EXPECT_EQ(b[0]->Left(), 30);

    delete b[1];  // a destroyed button leaves its place
    EXPECT_EQ(bar->ButtonCount(), 3);
    // Without the separator b[2] closes up from 68 to 30 + 30 = 60. From here on b[1] is a freed
    // pointer and is not used again.
    EXPECT_EQ(b[2]->Left(), 60);

    b[0]->SetImageIndex(0);
    b[0]->OnClick = CountToolClick;
    b[2]->OnClick = CountToolClick;
    b[2]->SetEnabled(false);
    form.Show();
    Settle();
    auto* tb = static_cast<QToolButton*>(WidgetOf(b[0]));
    EXPECT_EQ(tb->icon().pixmap(8, 8, QIcon::Normal).toImage().pixelColor(2, 2), QColor(255, 0, 0));
    // Active is the icon mode Qt uses while the pointer is over a button, so it must come from the
    // hot list and Normal from the plain one.
    EXPECT_EQ(tb->icon().pixmap(8, 8, QIcon::Active).toImage().pixelColor(2, 2), QColor(0, 0, 255));
    ToolClicks = 0;
    QTest::mouseClick(tb, Qt::LeftButton);
    QTest::mouseClick(WidgetOf(b[2]), Qt::LeftButton);
    EXPECT_EQ(ToolClicks, 1);  // the disabled button does not click
    delete bar;
    // The bar was the only control directly on the form; the buttons were on the bar.
    EXPECT_EQ(form.ControlCount(), 0);
}

// ---- image list ----

TEST(ImageList, PicturesScaleToTheListSize) {
    TImageList list(nullptr);
    list.SetWidth(4);
    list.SetHeight(4);
    // Each character of the 2 by 2 picture covers 2 by 2 pixels of the 4 by 4 image: 'R' columns 0
    // and 1 of rows 0 and 1, 'B' columns 2 and 3 of rows 2 and 3. A character without a colour in
    // the table, such as '.' or 'x', leaves its pixels empty.
    int i = list.AddPicture({"R.", "xB"}, {{'R', clRed}, {'B', clBlue}});
    EXPECT_EQ(i, 0);
    EXPECT_EQ(list.Pixel(0, 0, 0), clRed);
    EXPECT_EQ(list.Pixel(0, 1, 1), clRed);
    EXPECT_EQ(list.Pixel(0, 2, 0), clNone);  // '.' has no ink
    EXPECT_EQ(list.Pixel(0, 0, 3), clNone);  // 'x' has no ink
    EXPECT_EQ(list.Pixel(0, 3, 3), clBlue);
    EXPECT_EQ(list.Pixel(0, 4, 0), clNone);  // outside
    EXPECT_EQ(list.Pixel(1, 0, 0), clNone);  // no such picture
    // Stored pictures were scaled to the old size, so a new width empties the list and they have
    // to be added again.
    list.SetWidth(8);
    EXPECT_EQ(list.Count(), 0);
}

// ---- conversions ----

TEST(Conversions, EveryByteSurvivesTheRoundTripThroughQt) {
    // Includes the zero byte, so the conversion must go by length and not stop at a terminator.
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    EXPECT_EQ(FromQString(ToQString(all)), all);
    EXPECT_EQ(ToQString("\x8a\x9a\xc8\xe8\xd8\xf8"), QString::fromUtf8("ŠšČčŘř"));
    // The euro sign is 0x80 in Windows-1250. The sum sign has no place there and becomes a
    // question mark.
    EXPECT_EQ(FromQString(QString::fromUtf8("€ ∑")), "\x80 ?");
    // CR LF counts as one line break, not two, and a lone CR as one as well.
    EXPECT_EQ(DisplayText("a\r\nb\rc"), "a\nb\nc");
}

struct ColorCase {
    TColor color;
    uint32_t rgb;
};

TEST(Conversions, SystemAndPlainColours) {
    // A colour keeps red in its lowest byte, so RGB(1, 2, 3) is 0x030201 and red is 0x0000FF.
    // Plain colours lose their top byte: 0x12345678 gives 0x345678. The value 0xFF0000FF gives 0,
    // not red.
    const ColorCase cases[] = {{clRed, 0x0000FF},          {RGB(1, 2, 3), 0x030201},   {clBtnFace, 0xF0F0F0},
                               {clWindow, 0xFFFFFF},       {clWindowText, 0x000000},   {clInfoBk, 0xE1FFFF},
                               {TColorOf(0xFF0000FF), 0},  {TColorOf(0x12345678), 0x345678}};
    for (const ColorCase& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
}

// The numbers fit 96 pixels and 72 points to the inch: a height of -11 is 11 * 72 / 96 = 8.25, so
// size 8, and size 12 is 12 * 96 / 72 = 16 pixels, stored as -16.
TEST(Conversions, FontSizeAndHeight) {
    TFont f;
    f.SetHeight(-11);
    EXPECT_EQ(f.Size(), 8);
    f.SetSize(12);
    EXPECT_EQ(f.Height(), -16);
    EXPECT_EQ(ToQFont(f).pixelSize(), 16);
    int changes = 0;
    f.OnChange = [&] { ++changes; };
    // The size is already 12, so this call reports nothing; the one change counted comes from the
    // name.
    f.SetSize(12);
    f.SetName("Tahoma");
    EXPECT_EQ(changes, 1);
}

// Conversions one after another, each differing from the one before in one value.
TEST(Conversions, EachFontValueReachesTheQtFont) {
    struct Case { const char* name; int height; TFontStyles style; int pixels; };
    const Case cases[] = {
        {"Tahoma", -11, 0, 11},
        {"Tahoma", -11, 0, 11},
        {"Courier", -11, 0, 11},
        {"Courier", -16, 0, 16},
        {"Courier", 12, 0, 10},
        {"Courier", 12, fsBold, 10},
        {"Courier", 12, fsItalic | fsUnderline, 10},
        {"Courier", 12, fsStrikeOut, 10},
        {"Tahoma", -11, 0, 11},
    };
    for (const Case& c : cases) {
        TFont f;
        f.SetName(c.name);
        f.SetHeight(c.height);
        f.SetStyle(c.style);
        const QFont q = ToQFont(f);
        EXPECT_EQ(q.family(), QString(c.name)) << c.name << " " << c.height;
        EXPECT_EQ(q.pixelSize(), c.pixels) << c.name << " " << c.height;
        EXPECT_EQ(q.bold(), (c.style & fsBold) != 0) << int(c.style);
        EXPECT_EQ(q.italic(), (c.style & fsItalic) != 0) << int(c.style);
        EXPECT_EQ(q.underline(), (c.style & fsUnderline) != 0) << int(c.style);
        EXPECT_EQ(q.strikeOut(), (c.style & fsStrikeOut) != 0) << int(c.style);
    }
}

// A child follows its parent's font and colour until it gets its own.
TEST(Conversions, ParentFontAndColourPropagate) {
    TForm form(nullptr);
    auto* child = new TWinControl(&form);
    child->SetParent(&form);
    // Following the parent's colour has to be switched on for this control, while it follows the
    // font without being asked.
    child->SetParentColor(true);
    form.Font().SetName("Tahoma");
    form.SetColor(clRed);
    EXPECT_EQ(child->Font().Name(), "Tahoma");
    EXPECT_EQ(child->Color(), clRed);
    // Giving the child a font name of its own ends the following, so the form's later change to
    // Arial does not reach it.
    child->Font().SetName("Courier");
    form.Font().SetName("Arial");
    EXPECT_EQ(child->Font().Name(), "Courier");
    EXPECT_FALSE(child->ParentFont());
}

// On the widgets: alike controls share their parent's palette; a change of the parent's
// colour or font reaches only the children that follow it, also after a move.
TEST(Conversions, WidgetsKeepTheirOwnLookWhenTheParentChanges) {
    TForm form(nullptr);
    auto control = [&form](TWinControl* parent) {
        auto* c = new TWinControl(&form);
        c->SetParent(parent);
        return c;
    };
    TWinControl* plain = control(&form);
    TWinControl* other = control(&form);
    TWinControl* own = control(&form);
    own->Font().SetName("Courier");
    TWinControl* box = control(&form);
    box->SetColor(clYellow);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    form.Show();
    Settle();
    auto window = [](TControl* c) { return WidgetOf(c)->palette().color(QPalette::Window); };
    auto text = [](TControl* c) { return WidgetOf(c)->palette().color(QPalette::WindowText); };
    auto family = [](TControl* c) { return WidgetOf(c)->font().family(); };
    // alike controls share one palette, so the style draws their look once
    EXPECT_EQ(WidgetOf(plain)->palette().cacheKey(), WidgetOf(other)->palette().cacheKey());
    EXPECT_EQ(window(plain), ToQColor(clBtnFace));
    EXPECT_EQ(window(box), ToQColor(clYellow));

    form.SetColor(clRed);
    EXPECT_EQ(window(plain), ToQColor(clBtnFace));
    EXPECT_EQ(window(own), ToQColor(clBtnFace));
    EXPECT_EQ(window(label), ToQColor(clRed));  // a label follows its parent's colour

    form.Font().SetColor(clBlue);
    form.Font().SetName("Tahoma");
    EXPECT_EQ(text(plain), ToQColor(clBlue));
    EXPECT_EQ(family(plain), QString("Tahoma"));
    EXPECT_EQ(text(own), ToQColor(clWindowText));
    EXPECT_EQ(family(own), QString("Courier"));

    // moved into the yellow box, a control keeps its own colour and its font
    other->SetParent(box);
    EXPECT_EQ(WidgetOf(other)->parentWidget(), ClientWidgetOf(box));
    EXPECT_EQ(window(other), ToQColor(clBtnFace));
    EXPECT_EQ(family(other), QString("Tahoma"));
    EXPECT_EQ(text(other), ToQColor(clBlue));
    // when the box changes, the control keeps its colour and follows the box's font
    box->SetColor(clAqua);
    box->Font().SetName("Courier");
    EXPECT_EQ(window(box), ToQColor(clAqua));
    EXPECT_EQ(window(other), ToQColor(clBtnFace));
    EXPECT_EQ(family(other), QString("Courier"));
}

}  // namespace

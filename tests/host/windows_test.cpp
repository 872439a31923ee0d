// The designed windows (in-process, offscreen): their descriptions, the output windows'
// lists on the message channels, the editor's handlers.
#include "CMessages.h"
#include "Editor.h"
#include "InfoBox.h"
#include "InfoBox2.h"
#include "ModalBoxes.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "Unit3.h"
#include "Unit7.h"
#include "qt/QtCommon.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>

namespace {

// Makes the designed forms inside the test process and checks them from two sides: their own
// properties, and the Qt widgets that WidgetOf gives for them. Messages are sent to the output
// forms and read back from their lists, editor buttons are clicked while ModalBoxes supplies file
// names, and scripts are handed to a host form's OnDemandRun. The message channels, the current
// file and the Application state are not tied to one form, so tests reset them or create the
// receiving form first. Whether a closed form is freed is checked only after Settle has processed
// pending events.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The form is made by a function and not stored, so that each test gets a fresh one. The name
// serves twice: it is compared with the form's own name and becomes the last part of the test's
// name.
struct WindowCase {
    const char* name;
    std::function<TForm*()> make;
    const char* caption;
    TFormBorderStyle border;
    int clientWidth;
    int clientHeight;
    TPosition position;
};

// GoogleTest finds this function by the argument's type, so it must stay in the namespace of
// WindowCase; without it a failure would print the struct's raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class Descriptions : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Descriptions, NameCaptionBorderSizePlaceColourFont) {
    const WindowCase& c = GetParam();
    std::unique_ptr<TForm> f(c.make());
    EXPECT_EQ(f->Name(), c.name);
    EXPECT_EQ(f->Caption(), c.caption);
    EXPECT_EQ(f->BorderStyle(), c.border);
    EXPECT_EQ(f->ClientWidth(), c.clientWidth);
    EXPECT_EQ(f->ClientHeight(), c.clientHeight);
    EXPECT_EQ(f->Position(), c.position);
    // Only a form placed as designed has a fixed position; that of a centred one depends on the
    // size of the desktop.
    if (c.position == poDesigned) {
        EXPECT_EQ(f->Left(), 0);
        EXPECT_EQ(f->Top(), 0);
    }
    EXPECT_EQ(f->Color(), clBtnFace);
    EXPECT_EQ(f->Font().Name(), "Tahoma");
    // A negative height is the character height in pixels without the leading above it. At 96
    // pixels per inch, 11 * 72 / 96 is 8.25, which gives the size of 8 points.
    EXPECT_EQ(f->Font().Height(), -11);
    EXPECT_EQ(f->Font().Size(), 8);
    EXPECT_EQ(f->Font().Color(), clWindowText);
    EXPECT_FALSE(f->Visible());
    f->Show();
    // The widget is measured only once its window is exposed. Qt's size() leaves out the frame, so
    // it must equal the client size, while pos() includes the frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(f.get())));
    EXPECT_EQ(WidgetOf(f.get())->size(), QSize(c.clientWidth, c.clientHeight));
    if (c.position == poDesigned) {
        EXPECT_EQ(WidgetOf(f.get())->pos(), QPoint(0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Descriptions,
    ::testing::Values(
        WindowCase{"Form3", [] { return new TForm3(nullptr); }, "Form3", bsSizeable, 480, 241, poDesigned},
        WindowCase{"Form4", [] { return new TForm4(nullptr); }, "Tovalis Output", bsToolWindow, 494, 170,
                   poDesktopCenter},
        WindowCase{"Form5", [] { return new TForm5(nullptr); }, "Linker Tovak Output", bsToolWindow, 494, 173,
                   poDesigned},
        WindowCase{"Form7", [] { return new TForm7(nullptr); }, "ZareruzOdizuzi for TovakStudion 2008",
                   bsToolWindow, 239, 73, poDesigned},
        WindowCase{"Form2", [] { return new TForm2(nullptr); }, "VorirovAzevuvu for Tovalis Internal Editor",
                   bsDialog, 594, 450, poDesktopCenter}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostWindow, DefaultBorderIconsAndNoComponents) {
    TForm3 f(nullptr);
    EXPECT_EQ(f.BorderIcons(), biSystemMenu | biMinimize | biMaximize);
    EXPECT_EQ(f.ComponentCount(), 0);
    EXPECT_EQ(f.ControlCount(), 0);
}

// ---- output windows and the message channels ----

TEST(OutputWindows, ListsFillTheWindowAndTakeTheChannels) {
    TForm4 out(nullptr);
    TForm5 link(nullptr);
    for (TListBox* l : {out.ListBox1, link.ListBox1}) {
        EXPECT_EQ(l->Align(), alClient);
        EXPECT_EQ(l->ItemHeight(), 13);
        EXPECT_EQ(l->Parent(), l->Owner());
    }
    EXPECT_EQ(out.ListBox1->BoundsRect(), Bounds(0, 0, 494, 170));
    EXPECT_EQ(link.ListBox1->BoundsRect(), Bounds(0, 0, 494, 173));
    ScriptMessage(mkWarning, "one");
    LinkerMessage(mkInformation, "two");
    ScriptMessage(mkError, "three");
    EXPECT_EQ(out.ListBox1->Items().Lines(),
              (std::vector<std::string>{"[Tovalis Warning] one", "[Tovalis Error] three"}));
    EXPECT_EQ(link.ListBox1->Items().Lines(), std::vector<std::string>{"[Linker Information] two"});
    link.Show();
    // The Qt model is read too, since the list box's own lines would not tell whether the shown
    // widget follows them. It goes from 1 row to 2 when a message arrives while the window is
    // open.
    QAbstractItemModel* model = static_cast<QAbstractItemView*>(WidgetOf(link.ListBox1))->model();
    EXPECT_EQ(model->rowCount(), 1);
    LinkerMessage(mkWarning, "four");
    EXPECT_EQ(model->rowCount(), 2);
}

TEST(OutputWindows, ShowingLeavesOnlyTheHelpIconAndClosingFreesTheWindow) {
    Application->Initialize();
    for (bool linker : {false, true}) {
        TForm* f = linker ? static_cast<TForm*>(new TForm5(nullptr)) : new TForm4(nullptr);
        TListBox* list = linker ? static_cast<TForm5*>(f)->ListBox1 : static_cast<TForm4*>(f)->ListBox1;
        // Closing frees the form, so it is held by a plain pointer; a unique_ptr would delete it a
        // second time. The weak pointer turns empty when the form is gone.
        TWeak<TForm> weak(f);
        f->Show();
        EXPECT_EQ(f->BorderIcons(), biHelp);
        EXPECT_FALSE(WidgetOf(f)->windowFlags() & Qt::WindowCloseButtonHint);
        f->Close();
        Settle();
        EXPECT_FALSE(weak);
        // the channel no longer uses the freed window's list
        if (linker) {
            // Nothing is asserted here: the calls pass if they return without using the list that
            // went with the form.
            LinkerMessage(mkInformation, "after");
            ClearLinkerOutput();
        } else {
            ScriptMessage(mkInformation, "after");
        }
        (void)list;
    }
}

TEST(OutputWindows, ALaterWindowTakesOverTheChannel) {
    // The first form is on the heap so that it can be deleted while the second lives. Its end must
    // not cut the newer form off from the channel: the second's count goes on from 1 to 2.
    auto* first = new TForm4(nullptr);
    TForm4 second(nullptr);
    ScriptMessage(mkInformation, "x");
    EXPECT_EQ(first->ListBox1->Items().Count(), 0);
    EXPECT_EQ(second.ListBox1->Items().Count(), 1);
    delete first;
    ScriptMessage(mkInformation, "y");
    EXPECT_EQ(second.ListBox1->Items().Count(), 2);
}

// ---- virtual-machine window ----

TEST(VirtualMachineWindow, ToolBarWithTwoPictureButtons) {
    TForm7 f(nullptr);
    EXPECT_EQ(f.ToolBar1->BoundsRect(), Bounds(0, 0, 239, 73));
    EXPECT_EQ(f.ToolBar1->Color(), clWhite);
    EXPECT_EQ(f.ToolBar1->Images(), f.ImageList1);
    EXPECT_EQ(f.ToolBar1->HotImages(), f.ImageList2);
    EXPECT_FALSE(f.ToolBar1->ShowCaptions());
    ASSERT_EQ(f.ToolBar1->ButtonCount(), 2);
    EXPECT_EQ(f.ToolButton1->Left(), 0);
    EXPECT_EQ(f.ToolButton2->Left(), 71);
    EXPECT_EQ(f.ToolButton2->Width(), 71);
    EXPECT_EQ(f.ToolButton2->Height(), 70);
    EXPECT_EQ(f.ToolButton1->ImageIndex(), 0);
    EXPECT_EQ(f.ToolButton2->ImageIndex(), 1);
    for (TImageList* l : {f.ImageList1, f.ImageList2}) {
        EXPECT_EQ(l->Count(), 2);
        EXPECT_EQ(l->Width(), 64);
        EXPECT_EQ(l->Height(), 64);
    }
    f.Show();
    auto* b = static_cast<QToolButton*>(WidgetOf(f.ToolButton1));
    EXPECT_FALSE(b->icon().isNull());
    EXPECT_EQ(b->iconSize(), QSize(64, 64));
}

// ---- editor ----

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        // The current file is kept outside the form, so a name left by an earlier test would still
        // be there. The test that saves without a current file relies on this reset.
        ResetCurrentFile();
        f = std::make_unique<TForm2>(nullptr);
    }
    std::unique_ptr<TForm2> f;
    TempDir dir;
};

TEST_F(EditorWindow, Description) {
    std::vector<int> lefts;
    for (int i = 0; i < f->ToolBar1->ButtonCount(); ++i) lefts.push_back(f->ToolBar1->Buttons(i)->Left());
    // Three buttons of 85 pixels bring the separator to 255; its 8 pixels put the last button at
    // 263.
    EXPECT_EQ(lefts, (std::vector<int>{0, 85, 170, 255, 263}));
    EXPECT_EQ(f->ToolBar1->BoundsRect(), Bounds(0, 0, 594, 73));
    // The lists are used the other way round than in the virtual-machine window: here ImageList2
    // has the normal pictures and ImageList1 the hot ones.
    EXPECT_EQ(f->ToolBar1->Images(), f->ImageList2);
    EXPECT_EQ(f->ToolBar1->HotImages(), f->ImageList1);
    EXPECT_EQ(f->ToolButton4->Style(), tbsSeparator);
    EXPECT_EQ(f->ToolButton4->Width(), 8);
    EXPECT_EQ(f->ToolButton1->Hint(), "Open script");
    EXPECT_EQ(f->ToolButton2->Hint(), "Save script as");
    EXPECT_EQ(f->ToolButton3->Hint(), "Save script");
    EXPECT_EQ(f->ToolButton5->Hint(), "Run script");
    EXPECT_FALSE(f->ToolButton3->Enabled());
    EXPECT_FALSE(f->ToolButton5->Enabled());
    EXPECT_FALSE(f->ShowHint());
    EXPECT_EQ(f->Memo1->BoundsRect(), Bounds(0, 73, 594, 377));
    EXPECT_EQ(f->Memo1->ScrollBars(), ssBoth);
    EXPECT_TRUE(f->Memo1->WantTabs());
    EXPECT_FALSE(f->Memo1->WordWrap());
    EXPECT_EQ(f->Memo1->Lines().Count(), 0);
    EXPECT_EQ(f->OpenDialog1->Filter,
              "Stantart Tovak Object |*.tvo|Tovak Binary Object|*.tvb|Tovak Object Executible|*.tvx");
    EXPECT_EQ(f->SaveDialog1->Filter, "");
    EXPECT_EQ(f->ImageList1->Count(), 4);
    EXPECT_EQ(f->ImageList1->BlendColor(), clWhite);
    EXPECT_EQ(f->ImageList2->Count(), 4);
}

TEST_F(EditorWindow, ShowingSetsIconsFilterAndFolder) {
    f->Show();
    EXPECT_EQ(f->BorderIcons(), 0);
    EXPECT_EQ(f->SaveDialog1->Filter, f->OpenDialog1->Filter);
    EXPECT_EQ(f->OpenDialog1->InitialDir, ProgramFolder() + "scripts");
}

TEST_F(EditorWindow, OpenEditSaveAndSaveAs) {
    ModalBoxes boxes;
    std::string a = dir.write("a.tvo", "first\r\nsecond\r\n");
    std::string b = dir.path() + "/b.tvo";
    f->Show();
    // The name has to be queued before the click, since the file dialog is answered during it.
    // With nothing queued the dialog counts as cancelled, which the end of this test uses.
    boxes.QueueFile(a);
    f->ToolButton1->Click();
    EXPECT_EQ(f->Memo1->Lines().Lines(), (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(f->ToolButton3->Enabled());  // right after opening
    EXPECT_EQ(GetCurrentFile(), a);
    EXPECT_EQ(f->Caption(), "VorirovAzevuvu for Tovalis Internal Editor [" + a + "]");

    f->Memo1->Lines().Add("third");  // an edit enables "Save script"
    EXPECT_TRUE(f->ToolButton3->Enabled());
    f->ToolButton3->Click();
    EXPECT_FALSE(f->ToolButton3->Enabled());
    EXPECT_EQ(ReadTextLines(a), (std::vector<std::string>{"first", "second", "third"}));

    boxes.QueueFile(b);
    f->ToolButton2->Click();
    EXPECT_EQ(GetCurrentFile(), b);
    EXPECT_EQ(f->Caption(), "VorirovAzevuvu for Tovalis Internal Editor [" + b + "]");
    f->Memo1->Lines().Add("fourth");
    f->ToolButton3->Click();
    // After "Save script as", b is the current file: the fourth line goes only there, and a keeps
    // its three.
    EXPECT_EQ(ReadTextLines(b).size(), 4u);
    EXPECT_EQ(ReadTextLines(a).size(), 3u);

    // a cancelled dialog changes nothing
    f->ToolButton1->Click();
    EXPECT_EQ(GetCurrentFile(), b);
    EXPECT_EQ(f->Memo1->Lines().Count(), 4);
    f->ToolButton5->Click();
}

TEST_F(EditorWindow, FailedOpenChangesNothing) {
    ModalBoxes boxes;
    // Setting the text counts as an edit and enables "Save script", which must still be enabled
    // after the failed open.
    f->Memo1->Lines().Assign({"kept"});
    std::string caption = f->Caption();
    std::string before = GetCurrentFile();
    const std::string missing = dir.path() + "/missing.tvo";
    boxes.QueueFile(missing);
    try {
        f->ToolButton1->Click();
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". File not found");
    }
    EXPECT_EQ(f->Memo1->Lines().Lines(), std::vector<std::string>{"kept"});
    EXPECT_EQ(f->Caption(), caption);
    EXPECT_EQ(GetCurrentFile(), before);
    EXPECT_TRUE(f->ToolButton3->Enabled());
}

// Open then save loses nothing: lone CRs and LFs end lines as CR LF does, and the text
// goes on after a character 26.
TEST_F(EditorWindow, OpenThenSaveKeepsEveryByte) {
    ModalBoxes boxes;
    // The sample mixes a lone CR, a lone LF and CR LF, has character 26 inside a line, and ends
    // without a line end in two bytes that are no complete UTF-8 character. Cutting the text at
    // character 26 or replacing invalid bytes would make the test fail.
    const std::string path = dir.write("bytes.tvo", std::string("one\rtwo\nthree\r\nfour\x1a five\r\n\xe8\x9e"));
    boxes.QueueFile(path);
    f->ToolButton1->Click();
    EXPECT_EQ(f->Memo1->Lines().Lines(),
              (std::vector<std::string>{"one", "two", "three", "four\x1a five", "\xe8\x9e"}));
    f->Memo1->Lines().Add("six");
    f->ToolButton3->Click();
    // Saving ends each line with CR LF, also those that had a lone CR, a lone LF or no line end
    // before.
    EXPECT_EQ(FileBytes(path), "one\r\ntwo\r\nthree\r\nfour\x1a five\r\n\xe8\x9e\r\nsix\r\n");
}

// "Save script" before any open or save-as: the file-creation error, nothing changes.
TEST_F(EditorWindow, SaveScriptWithoutACurrentFileFails) {
    f->Show();
    f->Memo1->Lines().Add("typed");
    ASSERT_TRUE(f->ToolButton3->Enabled());
    const std::string caption = f->Caption();
    try {
        f->ToolButton3->Click();
        ADD_FAILURE() << "saved without a file";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"\". File not found");
    }
    EXPECT_EQ(GetCurrentFile(), "");
    EXPECT_EQ(f->Caption(), caption);
    EXPECT_TRUE(f->ToolButton3->Enabled());
    EXPECT_EQ(f->Memo1->Lines().Lines(), std::vector<std::string>{"typed"});
}

// A save that fails leaves the file, the caption and the state as they were.
TEST_F(EditorWindow, FailedSaveChangesNothing) {
    ModalBoxes boxes;
    // The lone LF makes a rewrite visible: a save would write CR LF, so equal bytes at the end
    // mean the old content was left alone.
    const std::string path = dir.write("kept.tvo", "kept\n");
    boxes.QueueFile(path);
    f->ToolButton1->Click();
    f->Memo1->Lines().Add("edit");
    const std::string caption = f->Caption();
    const std::string folder = dir.path() + "/folder.tvo";
    // A folder stands where the file should be created, so the save fails whatever rights the user
    // running the test has.
    std::filesystem::create_directory(folder);
    boxes.QueueFile(folder);
    EXPECT_THROW(f->ToolButton2->Click(), EFCreateError);
    EXPECT_EQ(GetCurrentFile(), path);
    EXPECT_EQ(f->Caption(), caption);
    EXPECT_TRUE(f->ToolButton3->Enabled());
    EXPECT_EQ(FileBytes(path), "kept\n");
}

// ---- run entry ----

TEST(RunEntry, AHeadThatSelectsNoPipelineTerminates) {
    Application->Initialize();
    // The flag belongs to the whole process: cleared first, it can only come from this run, and
    // cleared again afterwards it does not reach later tests.
    Application->ResetTerminate();
    TempDir dir;
    std::string path = dir.write("bad.tvo", "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"7.7\"\r\n");
    // The output form must exist before the run, so that the messages land in its list.
    TForm4 out(nullptr);
    TForm3 host(nullptr);
    host.OnDemandRun(path);
    EXPECT_TRUE(Application->Terminated());
    Application->ResetTerminate();
    ASSERT_GE(out.ListBox1->Items().Count(), 1);
    // rfind with start 0 can match only at the very beginning, so a result of 0 means the line
    // starts with this prefix.
    EXPECT_EQ(out.ListBox1->Items()[0].rfind("[Tovalis ", 0), 0u);
}

TEST(RunEntry, ALinkedScriptReportsOnTheLinkerList) {
    Application->Initialize();
    TempDir dir;
    std::string path = dir.write("plain.tvo", "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n$VAR {\r\nvar a=1;\r\n}\r\n");
    TForm5 link(nullptr);
    TForm3 host(nullptr);
    host.OnDemandRun(path);
    const auto& lines = link.ListBox1->Items().Lines();
    // The loop below would pass on an empty list, so this makes sure that the run reported
    // something.
    ASSERT_FALSE(lines.empty());
    for (const std::string& l : lines) EXPECT_EQ(l.rfind("[Linker ", 0), 0u) << l;
    EXPECT_EQ(host.Caption(), "Form3");  // no form item: the window stays as designed
}

}  // namespace

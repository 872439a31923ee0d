// The event trampoline and the message boxes: an error in a handler is reported in a
// box with the application title and the message loop goes on.
#include "Dialogs.h"
#include "Forms.h"
#include "ModalBoxes.h"
#include "qt/QtCommon.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class Trampoline : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->ResetTerminate();
        Application->SetTitle("Test Title");
        Clicks = 0;
    }
    void TearDown() override {
        delete main_;
        Application->ResetTerminate();
        Application->OnException = nullptr;
    }
    void Click() {
        QWindow* win = WidgetOf(main_)->windowHandle();
        QTest::mouseClick(win, Qt::LeftButton, {}, QPoint(10, 10));
    }
    TForm* main_ = nullptr;

public:
    static int Clicks;
};
int Trampoline::Clicks = 0;

void ThrowConvert(TComponent*) {
    ++Trampoline::Clicks;
    StrToInt("1z");
}
void ThrowStd(TComponent*) { throw std::runtime_error("plain"); }
void ThrowInt(TComponent*) { throw 42; }
void ThrowInPaint(TComponent*) { throw EInvalidOperation("paint failed"); }
void ThrowOnClose(TComponent*, TCloseAction&) { throw EInOutError("close failed"); }

TEST_F(Trampoline, ErrorInAHandlerIsReportedAndTheLoopGoesOn) {
    ModalBoxes boxes;
    Application->CreateForm(main_);
    main_->SetBounds(0, 0, 200, 100);
    main_->OnClick = ThrowConvert;
    QTimer::singleShot(20, [this] { Click(); });
    QTimer::singleShot(60, [this] { Click(); });
    QTimer::singleShot(100, [this] { main_->Close(); });
    Application->Run();
    EXPECT_EQ(Clicks, 2);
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
    main_->OnPaint = nullptr;
    main_->OnClose = ThrowOnClose;
    WidgetOf(main_)->close();  // the close box
    std::vector<std::string> texts;
    for (const auto& b : boxes.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"plain.", "Unknown error.", "paint failed.", "close failed."}));
    EXPECT_TRUE(main_->Visible());  // the failed close changed nothing
}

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

TEST(Boxes, MessageBoxReturnsTheButtonPressed) {
    const AnswerCase cases[] = {{MB_YESNO, IDNO, IDNO},
                                {MB_YESNO, 0, IDYES},
                                {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
                                {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL, IDCANCEL},
                                {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
                                {MB_OK, 0, IDOK}};
    for (const AnswerCase& c : cases) {
        ModalBoxes boxes;
        boxes.AnswerWith(c.answer);
        EXPECT_EQ(MessageBox("Question?", "Caption", c.flags), c.result) << c.flags;
        EXPECT_EQ(boxes.Count(), 1u);
    }
}

TEST(Boxes, UnattendedBoxesAnswerThemselves) {
    ModalBoxes boxes;
    SetUnattendedBoxes(true);
    testing::internal::CaptureStderr();
    int r = MessageBox("Saved.\r\nAll good", "Caption", MB_YESNO | MB_DEFBUTTON2);
    ShowMessage("hello");
    std::string err = testing::internal::GetCapturedStderr();
    SetUnattendedBoxes(false);
    EXPECT_EQ(r, IDNO);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_NE(err.find("Caption: Saved.\nAll good\n"), std::string::npos) << err;
    EXPECT_NE(err.find(": hello\n"), std::string::npos) << err;
}

TEST(Boxes, FileDialogIsAnsweredOrCancelled) {
    ModalBoxes boxes;
    TOpenDialog dlg(nullptr);
    dlg.Filter = "Scripts |*.tvo|All|*.*";
    EXPECT_FALSE(dlg.Execute());  // nothing queued: cancelled
    boxes.QueueFile("/tmp/some name.tvo");
    TSaveDialog save(nullptr);
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/some name.tvo");
    EXPECT_EQ(boxes.FileDialogsSeen(), 2);
}

}  // namespace

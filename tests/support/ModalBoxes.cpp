#include "ModalBoxes.h"

#include "Dialogs.h"
#include "Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <deque>

namespace {

QMessageBox::StandardButton StandardOf(int id) {
    switch (id) {
        case IDOK: return QMessageBox::Ok;
        case IDCANCEL: return QMessageBox::Cancel;
        case IDABORT: return QMessageBox::Abort;
        case IDRETRY: return QMessageBox::Retry;
        case IDIGNORE: return QMessageBox::Ignore;
        case IDYES: return QMessageBox::Yes;
        case IDNO: return QMessageBox::No;
        default: return QMessageBox::NoButton;
    }
}

// A property that was never set is invalid and gives the fallback, but one set to an empty value
// still wins.
std::string Bytes(const QVariant& v, const QString& fallback) {
    if (v.isValid()) return v.toByteArray().toStdString();
    return fallback.toStdString();
}

}  // namespace

struct ModalBoxes::Impl {
    QTimer timer;
    std::vector<Box> boxes;
    int answer = 0;
    std::deque<std::string> files;
    int fileDialogs = 0;

    void Tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            boxes.push_back(Box{Bytes(box->property("tovakCaption"), box->windowTitle()),
                                Bytes(box->property("tovakText"), box->text())});
            QAbstractButton* b = answer ? box->button(StandardOf(answer)) : nullptr;
            if (!b) b = box->defaultButton();
            if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
            if (b) b->click();
            return;
        }
        if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
            if (dlg->property("answered").toBool()) return;
            dlg->setProperty("answered", true);
            ++fileDialogs;
            if (files.empty()) {
                dlg->reject();
                return;
            }
            // selectFile leaves the name field alone while it has the focus, which depends
            // on timing: the field gets the path itself.
            const QString path = QString::fromStdString(files.front());
            files.pop_front();
            dlg->selectFile(path);
            if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit")) edit->setText(path);
            static_cast<QDialog*>(dlg)->done(QDialog::Accepted);
        }
    }
};

ModalBoxes::ModalBoxes() : impl_(std::make_unique<Impl>()) {
    Application->Initialize();
    impl_->timer.setInterval(5);
    QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] { impl->Tick(); });
    impl_->timer.start();
}

ModalBoxes::~ModalBoxes() = default;

const std::vector<ModalBoxes::Box>& ModalBoxes::Boxes() const { return impl_->boxes; }
void ModalBoxes::AnswerWith(int id) { impl_->answer = id; }
void ModalBoxes::QueueFile(const std::string& path) { impl_->files.push_back(path); }
int ModalBoxes::FileDialogsSeen() const { return impl_->fileDialogs; }

bool ModalBoxes::WaitFor(size_t n, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // The count runs from construction, not from this call: with two boxes already seen, waiting
    // for the next one takes n = 3.
    while (impl_->boxes.size() < n && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return impl_->boxes.size() >= n;
}

// Message boxes and file dialogs on Qt.
#include "QtCommon.h"
#include "QtFonts.h"

#include "Dialogs.h"
#include "Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <vector>

namespace {

// Shows message boxes and file dialogs through Qt and hands back a button id, or true with
// FileName filled in. Both entry points ask UnattendedBoxes first; if it holds, nothing is shown,
// a line goes to stderr, and the answer is the default button or a cancelled dialog. In a message
// box the flags choose a list of ButtonDef pairs, and one index into that list serves the default
// button, the escape button and the result.
struct ButtonDef {
    QMessageBox::StandardButton qt;
    int id;
};

std::vector<ButtonDef> ButtonsOf(unsigned flags) {
    // The low four bits choose the set. Unknown values give OK alone, so the list is never empty
    // and index 0 is valid.
    switch (flags & 0xF) {
        case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default: return {{QMessageBox::Ok, IDOK}};
    }
}

size_t DefaultIndex(unsigned flags, size_t count) {
    // Bits 8 to 11 hold a zero-based index: 0x100 gives 1, the second button. An index past the
    // end, such as 3 with two buttons, falls back to the first.
    size_t i = (flags >> 8) & 0xF;
    return i < count ? i : 0;
}

void WriteUnattended(const std::string& caption, const std::string& text) {
    std::string t = FromQString(DisplayText(text));
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), t.c_str());
    std::fflush(stderr);
}

// "Description|pattern;pattern|..." to Qt's "Description (pattern pattern);;...".
QStringList QtFilters(const std::string& filter) {
    QStringList parts = ToQString(filter).split(QChar('|'));
    QStringList out;
    // Takes the parts in pairs: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All
    // (*.*)". A last part without a partner is dropped, such as the empty one after a closing "|".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QChar(';'), QChar(' '));
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns.trimmed() + QStringLiteral(")");
    }
    return out;
}

}  // namespace

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    std::vector<ButtonDef> buttons = ButtonsOf(flags);
    size_t def = DefaultIndex(flags, buttons.size());
    if (UnattendedBoxes()) {
        WriteUnattended(caption, text);
        return buttons[def].id;
    }
    EnsureQtApplication();
    // The box draws text: the font configuration read beside the start-up is waited for.
    FontConfigurationNeeded();
    QMessageBox box;
    box.setWindowTitle(TitleText(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(text));
    switch (flags & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    // The 8-bit texts as given, read back by tests.
    box.setProperty("tovakCaption", QByteArray::fromStdString(caption));
    box.setProperty("tovakText", QByteArray::fromStdString(text));
    std::vector<QAbstractButton*> made;
    for (const ButtonDef& b : buttons) made.push_back(box.addButton(b.qt));
    box.setDefaultButton(static_cast<QPushButton*>(made[def]));
    // Escape and the close box give Cancel where there is one, else the only button.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id == IDCANCEL || buttons.size() == 1) box.setEscapeButton(made[i]);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i] == clicked) return buttons[i].id;
    return buttons.size() == 1 ? buttons[0].id : IDCANCEL;
}

bool TOpenDialog::Execute() {
    if (UnattendedBoxes()) {
        WriteUnattended(Title.empty() ? (Saving() ? "Save As" : "Open") : Title, "(file dialog cancelled)");
        return false;
    }
    EnsureQtApplication();
    FontConfigurationNeeded();
    QFileDialog dlg(nullptr, ToQString(Title), ToQString(InitialDir));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(Saving() ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters = QtFilters(Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        int idx = FilterIndex - 1;
        if (idx >= 0 && idx < filters.size()) dlg.selectNameFilter(filters[idx]);
    }
    if (!DefaultExt.empty()) dlg.setDefaultSuffix(ToQString(DefaultExt));
    if (!FileName.empty()) dlg.selectFile(ToQString(FileName));
    dlg.setProperty("tovakDialog", true);
    if (dlg.exec() != QDialog::Accepted) return false;
    QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return false;
    FileName = FromQString(files.first());
    return true;
}

// Message boxes and the file dialogs.
#pragma once

#include "Classes.h"

#include <string>

// Modal box with one OK button; caption = the application title.
void ShowMessage(const std::string& text);

// Flags of MessageBox: one button set, one icon, optionally the default button.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200
};
// Results: the button pressed.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Modal box with the given caption, text and flags; returns the ID* of the button pressed.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

// Where no user can answer (the offscreen platform): boxes are not shown; their caption
// and text go to standard error and the default button answers at once. File dialogs
// are cancelled the same way.
void SetUnattendedBoxes(bool unattended);
bool UnattendedBoxes();

// File dialogs. Filter in the notation "Description|pattern|Description|pattern",
// patterns separated by ";".
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
    const char* ClassName() const override { return "TOpenDialog"; }

    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string FileName;
    std::string DefaultExt;
    std::string Title;

    // Shows the modal dialog; true with FileName set when the user confirmed.
    virtual bool Execute();

protected:
    virtual bool Saving() const { return false; }
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
    const char* ClassName() const override { return "TSaveDialog"; }

protected:
    bool Saving() const override { return true; }
};

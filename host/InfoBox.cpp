#include "InfoBox.h"

#include "CMessages.h"
#include "FormParts.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(TComponent* owner) : TForm(owner) {
    ListBox1 = BuildOutputWindow(this, "Form4", "Tovalis Output", poDesktopCenter, 494, 170);
    // Set after ListBox1, which FormCreate reads.
    OnCreate = FormCreate;
    OnShow = FormShow;
    OnClose = FormClose;
    AfterConstruction();
}

TForm4::~TForm4() {
    if (Form4 == this) Form4 = nullptr;
}

void TForm4::FormCreate(TComponent* Sender) { SetOutputListBox(static_cast<TForm4*>(Sender)->ListBox1); }

void TForm4::FormShow(TComponent* Sender) { static_cast<TForm4*>(Sender)->SetBorderIcons(biHelp); }

void TForm4::FormClose(TComponent* Sender, TCloseAction& Action) { Action = caFree; }

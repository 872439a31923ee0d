#include "InfoBox2.h"

#include "CMessages.h"
#include "FormParts.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(TComponent* owner) : TForm(owner) {
    ListBox1 = BuildOutputWindow(this, "Form5", "Linker Tovak Output", poDesigned, 494, 173);
    // FormCreate needs ListBox1, so it is assigned first.
    OnCreate = FormCreate;
    OnShow = FormShow;
    OnClose = FormClose;
    AfterConstruction();
}

TForm5::~TForm5() {
    if (Form5 == this) Form5 = nullptr;
}

void TForm5::FormCreate(TComponent* Sender) { SetLinkerListBox(static_cast<TForm5*>(Sender)->ListBox1); }

void TForm5::FormShow(TComponent* Sender) { static_cast<TForm5*>(Sender)->SetBorderIcons(biHelp); }

void TForm5::FormClose(TComponent* Sender, TCloseAction& Action) { Action = caFree; }

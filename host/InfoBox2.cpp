#include "InfoBox2.h"

#include "CMessages.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(TComponent* owner) : TForm(owner) {
    SetName("Form5");
    SetCaption("Linker Tovak Output");
    SetBorderStyle(bsToolWindow);
    SetPosition(poDesigned);
    SetBounds(0, 0, Width(), Height());
    SetClientWidth(494);
    SetClientHeight(173);
    SetColor(clBtnFace);
    Font().SetName("Tahoma");
    Font().SetHeight(-11);
    Font().SetCharset(DEFAULT_CHARSET);
    Font().SetColor(clWindowText);

    ListBox1 = new TListBox(this);
    ListBox1->SetName("ListBox1");
    ListBox1->SetParent(this);
    ListBox1->SetAlign(alClient);
    ListBox1->SetItemHeight(13);

    OnCreate = FormCreate;
    OnShow = FormShow;
    OnClose = FormClose;
    AfterConstruction();
}

void TForm5::FormCreate(TComponent* Sender) { SetLinkerListBox(static_cast<TForm5*>(Sender)->ListBox1); }

void TForm5::FormShow(TComponent* Sender) { static_cast<TForm5*>(Sender)->SetBorderIcons(biHelp); }

void TForm5::FormClose(TComponent* Sender, TCloseAction& Action) { Action = caFree; }

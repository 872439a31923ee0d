#include "InfoBox.h"

#include "CMessages.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(TComponent* owner) : TForm(owner) {
    SetName("Form4");
    SetCaption("Tovalis Output");
    SetBorderStyle(bsToolWindow);
    SetPosition(poDesktopCenter);
    SetClientWidth(494);
    SetClientHeight(170);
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

void TForm4::FormCreate(TComponent* Sender) { SetOutputListBox(static_cast<TForm4*>(Sender)->ListBox1); }

void TForm4::FormShow(TComponent* Sender) { static_cast<TForm4*>(Sender)->SetBorderIcons(biHelp); }

void TForm4::FormClose(TComponent* Sender, TCloseAction& Action) { Action = caFree; }

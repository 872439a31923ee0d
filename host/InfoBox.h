// The script output window: its list collects the script channel's messages.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* owner);
    // Clears Form4 when it names this window.
    ~TForm4() override;
    const char* ClassName() const override { return "TForm4"; }

    TListBox* ListBox1;

    static void FormCreate(TComponent* Sender);
    static void FormShow(TComponent* Sender);
    static void FormClose(TComponent* Sender, TCloseAction& Action);
};

extern TForm4* Form4;

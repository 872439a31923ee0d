// The linker output window: its list collects the linker channel's messages.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* owner);
    // Clears Form5 when it names this window.
    ~TForm5() override;
    const char* ClassName() const override { return "TForm5"; }

    TListBox* ListBox1;

    static void FormCreate(TComponent* Sender);
    static void FormShow(TComponent* Sender);
    static void FormClose(TComponent* Sender, TCloseAction& Action);
};

extern TForm5* Form5;

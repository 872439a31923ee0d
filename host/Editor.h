// The internal script editor: open, save as and save; the run button does nothing.
#pragma once

#include "ComCtrls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"

#include <string>

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* owner);
    // Clears Form2 when it names this window.
    ~TForm2() override;
    const char* ClassName() const override { return "TForm2"; }

    TToolBar* ToolBar1;
    TToolButton* ToolButton1;
    TToolButton* ToolButton2;
    TToolButton* ToolButton3;
    TToolButton* ToolButton4;
    TToolButton* ToolButton5;
    TMemo* Memo1;
    TImageList* ImageList1;
    TImageList* ImageList2;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;

    static void FormShow(TComponent* Sender);
    static void Memo1Change(TComponent* Sender);
    static void ToolButton1Click(TComponent* Sender);
    static void ToolButton2Click(TComponent* Sender);
    static void ToolButton3Click(TComponent* Sender);
    static void ToolButton5Click(TComponent* Sender);
};

extern TForm2* Form2;

// The file that "Save script" writes to; empty until the first open or save-as.
std::string GetCurrentFile();
// Empties it again, as at program start (tests).
void ResetCurrentFile();

// The virtual-machine window: a tool bar with two picture buttons.
#pragma once

#include "ComCtrls.h"
#include "Forms.h"
#include "ImgList.h"

class TForm7 : public TForm {
public:
    explicit TForm7(TComponent* owner);
    // Clears Form7 when it names this window.
    ~TForm7() override;
    const char* ClassName() const override { return "TForm7"; }

    TToolBar* ToolBar1;
    TToolButton* ToolButton1;
    TToolButton* ToolButton2;
    TImageList* ImageList1;
    TImageList* ImageList2;
};

extern TForm7* Form7;

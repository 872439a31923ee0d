#include "Unit7.h"

#include "FormParts.h"

TForm7* Form7 = nullptr;

namespace {

// 16 x 16 picture, scaled to the lists' 64 x 64: pause (run comes from FormParts).
const std::vector<std::string> PausePicture = {
    "................", "................", "...OOOO..OOOO...", "...OrrO..OrrO...", "...OrrO..OrrO...",
    "...OrrO..OrrO...", "...OrrO..OrrO...", "...OrrO..OrrO...", "...OrrO..OrrO...", "...OrrO..OrrO...",
    "...OrrO..OrrO...", "...OrrO..OrrO...", "...OrrO..OrrO...", "...OOOO..OOOO...", "................",
    "................"};

// Adds run as index 0 and pause as index 1, the indexes the buttons use.
void AddPictures(TImageList* list, bool hot) {
    std::vector<TPictureInk> inks = {{'O', hot ? RGB(0, 90, 0) : RGB(0, 64, 0)},
                                     {'K', hot ? RGB(0, 90, 0) : RGB(0, 64, 0)},
                                     {'g', hot ? RGB(90, 230, 90) : RGB(40, 170, 40)},
                                     {'r', hot ? RGB(250, 110, 90) : RGB(200, 50, 40)}};
    list->AddPicture(RunPicture, inks);
    // Only PausePicture contains 'O', so its outline is switched from green to dark red after the
    // run picture has been added.
    inks[0].Color = hot ? RGB(120, 20, 10) : RGB(90, 10, 0);
    list->AddPicture(PausePicture, inks);
}

}  // namespace

TForm7::TForm7(TComponent* owner) : TForm(owner) {
    SetName("Form7");
    SetCaption("ZareruzOdizuzi for TovakStudion 2008");
    SetBorderStyle(bsToolWindow);
    SetPosition(poDesigned);
    SetClientWidth(239);
    // Equal to the bar's height of 73, so no empty strip remains below it.
    SetClientHeight(73);
    SetColor(clBtnFace);
    SetDesignedFont(Font());

    ImageList1 = NewPictureList(this, "ImageList1");
    // The first list is the normal one here, the reverse of the editor window.
    AddPictures(ImageList1, false);
    ImageList2 = NewPictureList(this, "ImageList2");
    AddPictures(ImageList2, true);

    ToolBar1 = NewPictureBar(this, 239, 71, ImageList1, ImageList2);

    ToolButton1 = NewToolButton(this, ToolBar1, "ToolButton1");
    ToolButton1->SetImageIndex(0);
    ToolButton2 = NewToolButton(this, ToolBar1, "ToolButton2");
    ToolButton2->SetImageIndex(1);
    AfterConstruction();
}

TForm7::~TForm7() {
    if (Form7 == this) Form7 = nullptr;
}

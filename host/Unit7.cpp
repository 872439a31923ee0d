#include "Unit7.h"

TForm7* Form7 = nullptr;

namespace {

// 16 x 16 pictures, scaled to the lists' 64 x 64: run and pause.
const std::vector<std::string> RunPicture = {
    "................", "................", "....O...........", "....OgO.........", "....OggO........",
    "....OgggOO......", "....OgggggO.....", "....OggggggOO...", "....OggggggOO...", "....OgggggO.....",
    "....OgggOO......", "....OggO........", "....OgO.........", "....O...........", "................",
    "................"};
const std::vector<std::string> PausePicture = {
    "................", "................", "...OOOO..OOOO...", "...OrrO..OrrO...", "...OrrO..OrrO...",
    "...OrrO..OrrO...", "...OrrO..OrrO...", "...OrrO..OrrO...", "...OrrO..OrrO...", "...OrrO..OrrO...",
    "...OrrO..OrrO...", "...OrrO..OrrO...", "...OrrO..OrrO...", "...OOOO..OOOO...", "................",
    "................"};

void AddPictures(TImageList* list, bool hot) {
    std::vector<TPictureInk> inks = {{'O', hot ? RGB(0, 90, 0) : RGB(0, 64, 0)},
                                     {'g', hot ? RGB(90, 230, 90) : RGB(40, 170, 40)},
                                     {'r', hot ? RGB(250, 110, 90) : RGB(200, 50, 40)}};
    list->AddPicture(RunPicture, inks);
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
    SetClientHeight(73);
    SetColor(clBtnFace);
    Font().SetName("Tahoma");
    Font().SetHeight(-11);
    Font().SetCharset(DEFAULT_CHARSET);
    Font().SetColor(clWindowText);

    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    ImageList1->SetWidth(64);
    ImageList1->SetHeight(64);
    AddPictures(ImageList1, false);
    ImageList2 = new TImageList(this);
    ImageList2->SetName("ImageList2");
    ImageList2->SetWidth(64);
    ImageList2->SetHeight(64);
    AddPictures(ImageList2, true);

    ToolBar1 = new TToolBar(this);
    ToolBar1->SetName("ToolBar1");
    ToolBar1->SetParent(this);
    ToolBar1->SetBounds(0, 0, 239, 73);
    ToolBar1->SetButtonWidth(71);
    ToolBar1->SetButtonHeight(70);
    ToolBar1->SetColor(clWhite);
    ToolBar1->SetImages(ImageList1);
    ToolBar1->SetHotImages(ImageList2);
    ToolBar1->SetShowCaptions(false);

    ToolButton1 = new TToolButton(this);
    ToolButton1->SetName("ToolButton1");
    ToolButton1->SetParent(ToolBar1);
    ToolButton1->SetImageIndex(0);
    ToolButton2 = new TToolButton(this);
    ToolButton2->SetName("ToolButton2");
    ToolButton2->SetParent(ToolBar1);
    ToolButton2->SetImageIndex(1);
    AfterConstruction();
}

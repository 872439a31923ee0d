#include "Editor.h"

#include "FormParts.h"
#include "SysUtils.h"

TForm2* Form2 = nullptr;

namespace {

// One path for the whole program, not one per window: a second editor would share it, although
// each window has its own caption.
std::string CurrentFile;

const char* const EditorCaption = "VorirovAzevuvu for Tovalis Internal Editor";

// The editor window of a handler's sender (the window or one of its controls).
TForm2* EditorOf(TComponent* sender) {
    // The controls are created with the form as owner, so a button reaches it in one step. A null
    // sender, or one with no TForm2 among its owners, gives null, which the handlers check before
    // they use the result.
    for (TComponent* c = sender; c; c = c->Owner())
        if (auto* f = dynamic_cast<TForm2*>(c)) return f;
    return nullptr;
}

// Marks the memo as equal to the file. Call it after the text is loaded or saved: a change event
// raised by the load enables Save, and this turns it off again. For "a.tvo" the caption ends in "
// [a.tvo]".
void ShowFile(TForm2* f, const std::string& file) {
    f->ToolButton3->SetEnabled(false);
    CurrentFile = file;
    f->SetCaption(std::string(EditorCaption) + " [" + CurrentFile + "]");
}

// 16 x 16 pictures, scaled to the lists' 64 x 64: open, save as, save, run.
const std::vector<std::string> OpenPicture = {
    "................", "................", "..OOOOO.........", ".OyyyyyO........", ".OyyyyyyOOOOOOO.",
    ".OyyyyyyyyyyyyO.", ".OyyyyyyyyyyyyO.", ".OyyyOOOOOOOOOOO", ".OyyOYYYYYYYYYYO", ".OyOYYYYYYYYYYO.",
    ".OOYYYYYYYYYYYO.", ".OYYYYYYYYYYYO..", ".OOOOOOOOOOOOO..", "................", "................",
    "................"};
const std::vector<std::string> SaveAsPicture = {
    "................", ".OOOOOOOOOOO....", ".ObWWWWWWWbO....", ".ObWWWWWWWbO..R.", ".ObWWWWWWWbO.RRR",
    ".ObWWWWWWWbORRR.", ".ObbbbbbbbbRRR..", ".ObbbbbbbbRRR...", ".ObbGGGGGRRGO...", ".ObbGGOOKKGGO...",
    ".ObbGGOOGGGbO...", ".ObbGGOOGGGbO...", ".ObbGGGGGGGbO...", ".OOOOOOOOOOOO...", "................",
    "................"};
const std::vector<std::string> SavePicture = {
    "................", ".OOOOOOOOOOOOOO.", ".ObWWWWWWWWWWbO.", ".ObWWWWWWWWWWbO.", ".ObWWWWWWWWWWbO.",
    ".ObWWWWWWWWWWbO.", ".ObbbbbbbbbbbbO.", ".ObbbbbbbbbbbbO.", ".ObbGGGGGGGGbbO.", ".ObbGGGOOGGGbbO.",
    ".ObbGGGOOGGGbbO.", ".ObbGGGOOGGGbbO.", ".ObbGGGGGGGGbbO.", ".OOOOOOOOOOOOOO.", "................",
    "................"};

// The order of the list in the loop fixes the image indexes the constructor uses: 0 open, 1 save
// as, 2 save, 3 run. The inks must cover the letters of RunPicture too, which is where 'g' is
// needed. '.' has no ink.
void AddPictures(TImageList* list, bool hot) {
    std::vector<TPictureInk> inks = {
        {'O', hot ? RGB(40, 40, 120) : RGB(20, 20, 80)},   {'y', hot ? RGB(255, 235, 140) : RGB(250, 210, 80)},
        {'Y', hot ? RGB(240, 200, 90) : RGB(220, 170, 40)}, {'b', hot ? RGB(90, 140, 240) : RGB(40, 90, 200)},
        {'W', RGB(255, 255, 255)},                         {'G', hot ? RGB(210, 210, 210) : RGB(170, 170, 170)},
        {'R', hot ? RGB(250, 90, 80) : RGB(200, 40, 30)},  {'K', hot ? RGB(20, 110, 20) : RGB(0, 70, 0)},
        {'g', hot ? RGB(110, 230, 110) : RGB(50, 180, 50)}};
    for (const auto* pic : {&OpenPicture, &SaveAsPicture, &SavePicture, &RunPicture}) list->AddPicture(*pic, inks);
}

}  // namespace

std::string GetCurrentFile() { return CurrentFile; }
void ResetCurrentFile() { CurrentFile.clear(); }

TForm2::TForm2(TComponent* owner) : TForm(owner) {
    SetName("Form2");
    SetCaption(EditorCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    SetClientWidth(594);
    SetClientHeight(450);
    SetColor(clBtnFace);
    SetDesignedFont(Font());

    // Here the first list holds the brighter hot pictures and the second the normal ones, so they
    // are passed to NewPictureBar in reverse: normal first, then hot.
    ImageList1 = NewPictureList(this, "ImageList1");
    ImageList1->SetBlendColor(clWhite);
    AddPictures(ImageList1, true);
    ImageList2 = NewPictureList(this, "ImageList2");
    AddPictures(ImageList2, false);

    ToolBar1 = NewPictureBar(this, 594, 85, ImageList2, ImageList1);

    ToolButton1 = NewToolButton(this, ToolBar1, "ToolButton1");
    ToolButton1->SetHint("Open script");
    ToolButton1->SetImageIndex(0);
    ToolButton2 = NewToolButton(this, ToolBar1, "ToolButton2");
    ToolButton2->SetHint("Save script as");
    ToolButton2->SetImageIndex(1);
    ToolButton3 = NewToolButton(this, ToolBar1, "ToolButton3");
    ToolButton3->SetHint("Save script");
    ToolButton3->SetImageIndex(2);
    ToolButton3->SetEnabled(false);
    ToolButton4 = NewToolButton(this, ToolBar1, "ToolButton4");
    ToolButton4->SetStyle(tbsSeparator);
    ToolButton4->SetWidth(8);
    ToolButton5 = NewToolButton(this, ToolBar1, "ToolButton5");
    ToolButton5->SetHint("Run script");
    ToolButton5->SetImageIndex(3);
    ToolButton5->SetEnabled(false);

    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetParent(this);
    Memo1->SetAlign(alClient);
    Memo1->SetScrollBars(ssBoth);
    Memo1->SetWantTabs(true);
    Memo1->SetWordWrap(false);
    // Cleared while OnChange is still unset, so emptying the memo cannot enable the Save button
    // that was disabled above.
    Memo1->Lines().Clear();

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    // Pairs of description and file mask, separated by '|'. FormShow copies the string to the save
    // dialog, so a new file type is added only here.
    OpenDialog1->Filter = "Stantart Tovak Object |*.tvo|Tovak Binary Object|*.tvb|Tovak Object Executible|*.tvx";
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");

    OnShow = FormShow;
    Memo1->OnChange = Memo1Change;
    ToolButton1->OnClick = ToolButton1Click;
    ToolButton2->OnClick = ToolButton2Click;
    ToolButton3->OnClick = ToolButton3Click;
    ToolButton5->OnClick = ToolButton5Click;
    AfterConstruction();
}

TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
}

// Runs at each showing, so the border icons, save filter and start folder set here replace earlier
// values.
void TForm2::FormShow(TComponent* Sender) {
    TForm2* f = EditorOf(Sender);
    if (!f) return;
    f->SetBorderIcons(0);
    f->SaveDialog1->Filter = f->OpenDialog1->Filter;
    f->OpenDialog1->InitialDir = ProgramFolder() + "scripts";
}

void TForm2::Memo1Change(TComponent* Sender) {
    if (TForm2* f = EditorOf(Sender)) f->ToolButton3->SetEnabled(true);
}

void TForm2::ToolButton1Click(TComponent* Sender) {
    TForm2* f = EditorOf(Sender);
    // A cancelled dialog leaves text, caption and current file as they were. If the load throws,
    // ShowFile is not reached and CurrentFile keeps the former path.
    if (!f || !f->OpenDialog1->Execute()) return;
    f->Memo1->Lines().LoadFromFile(f->OpenDialog1->FileName);
    ShowFile(f, f->OpenDialog1->FileName);
}

void TForm2::ToolButton2Click(TComponent* Sender) {
    TForm2* f = EditorOf(Sender);
    if (!f || !f->SaveDialog1->Execute()) return;
    // Written before ShowFile, so a failed write does not make the new name current.
    f->Memo1->Lines().SaveToFile(f->SaveDialog1->FileName);
    ShowFile(f, f->SaveDialog1->FileName);
}

void TForm2::ToolButton3Click(TComponent* Sender) {
    TForm2* f = EditorOf(Sender);
    if (!f) return;
    // Save is disabled only after the write returns; an exception leaves it enabled and the
    // changes still marked as unsaved.
    f->Memo1->Lines().SaveToFile(CurrentFile);
    f->ToolButton3->SetEnabled(false);
}

void TForm2::ToolButton5Click(TComponent* Sender) {}

/*
 * Creates the parts that the designed windows share, so that they look alike. Each builder makes a
 * component, gives it its owner and, if visible, its parent, and returns it for the caller to
 * finish. The owner frees the component, so callers must not delete it as well.
 */
#include "FormParts.h"

void SetDesignedFont(TFont& font) {
    // A negative height measures the characters without the leading above them: 8 points at 96
    // dots per inch is 8 x 96 / 72 = 10.67, rounded to 11.
    font.SetName("Tahoma");
    font.SetHeight(-11);
    font.SetCharset(DEFAULT_CHARSET);
    font.SetColor(clWindowText);
}

TImageList* NewPictureList(TComponent* owner, const char* name) {
    auto* list = new TImageList(owner);
    list->SetName(name);
    // The size is set while the list is empty, since pictures added later are scaled to it.
    list->SetWidth(64);
    list->SetHeight(64);
    return list;
}

TToolBar* NewPictureBar(TForm* form, int width, int buttonWidth, TImageList* images, TImageList* hotImages) {
    auto* bar = new TToolBar(form);
    bar->SetName("ToolBar1");
    bar->SetParent(form);
    bar->SetBounds(0, 0, width, 73);
    bar->SetButtonWidth(buttonWidth);
    bar->SetButtonHeight(70);
    bar->SetColor(clWhite);
    bar->SetImages(images);
    bar->SetHotImages(hotImages);
    bar->SetShowCaptions(false);
    return bar;
}

TToolButton* NewToolButton(TComponent* owner, TToolBar* bar, const char* name) {
    auto* b = new TToolButton(owner);
    b->SetName(name);
    b->SetParent(bar);
    return b;
}

TListBox* BuildOutputWindow(TForm* form, const char* name, const char* caption, TPosition position,
                            int clientWidth, int clientHeight) {
    form->SetName(name);
    form->SetCaption(caption);
    form->SetBorderStyle(bsToolWindow);
    form->SetPosition(position);
    // Moves the window to the corner but keeps its size; the client size set next decides the
    // final one.
    if (position == poDesigned) form->SetBounds(0, 0, form->Width(), form->Height());
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(clientHeight);
    form->SetColor(clBtnFace);
    SetDesignedFont(form->Font());

    auto* list = new TListBox(form);
    list->SetName("ListBox1");
    list->SetParent(form);
    list->SetAlign(alClient);
    list->SetItemHeight(13);
    return list;
}

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be private to this file.
const std::vector<std::string> RunPicture = {
    "................", "................", "....K...........", "....KgK.........", "....KggK........",
    "....KgggKK......", "....KgggggK.....", "....KggggggKK...", "....KggggggKK...", "....KgggggK.....",
    "....KgggKK......", "....KggK........", "....KgK.........", "....K...........", "................",
    "................"};

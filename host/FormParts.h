// Pieces that several designed windows are built of alike.
#pragma once

#include "ComCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"

#include <string>
#include <vector>

// The designed font of the windows: Tahoma, 8 points.
void SetDesignedFont(TFont& font);

// An empty 64 x 64 picture list.
TImageList* NewPictureList(TComponent* owner, const char* name);

// "ToolBar1": a white bar along the window's top, 73 pixels high, of picture buttons
// 70 pixels high without captions.
TToolBar* NewPictureBar(TForm* form, int width, int buttonWidth, TImageList* images, TImageList* hotImages);

TToolButton* NewToolButton(TComponent* owner, TToolBar* bar, const char* name);

// An output window: a tool window filled by one list, "ListBox1", which is returned.
// A designed window stands at the top left corner.
TListBox* BuildOutputWindow(TForm* form, const char* name, const char* caption, TPosition position,
                            int clientWidth, int clientHeight);

// The 16 x 16 "run" picture of the toolbars: outline 'K', fill 'g'.
extern const std::vector<std::string> RunPicture;

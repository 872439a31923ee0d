// Click actions ("@script", "@run", "@msg", ...) and the current widget of each kind.
#pragma once

#include <string>

class TButton;
class TComponent;
class TEdit;
class TImage;
class TSpeedButton;

void BindClickAction(const std::string& value);
void SetCurrentButton(TButton* button);
void SetCurrentSpeedButton(TSpeedButton* button);
void SetCurrentImage(TImage* image);
void SetCurrentEdit(TEdit* edit);

// Shows the text of the edit named "edit1" of the sender's window.
void TestClickShowEdit1(TComponent* Sender);

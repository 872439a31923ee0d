// Stand-ins until the click actions are built: nothing is bound or shown.
#include "ClickActions.h"

void BindClickAction(const std::string& value) {}
void SetCurrentButton(TButton* button) {}
void SetCurrentSpeedButton(TSpeedButton* button) {}
void SetCurrentImage(TImage* image) {}
void SetCurrentEdit(TEdit* edit) {}
void TestClickShowEdit1(TComponent* Sender) {}

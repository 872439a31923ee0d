// Widget builders of the script window.
#pragma once

#include "LineArray.h"

#include <string>

class TForm;

// Owner and parent of the widgets built from now on.
void SetWidgetParent(TForm* form);
TForm* GetWidgetParent();
void BuildWidget(const std::string& kind, const std::string& name, const TLineViews& objects);
void DestroyWidget(const std::string& kind, const std::string& name);

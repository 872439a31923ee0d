// The script window builder: applies a form object's member lines to a window.
#pragma once

#include "LineArray.h"

#include <string>

class TForm;

void ApplyObjectToForm(TForm* form, const std::string& name, const TLineViews& objects);
void CreateFormFromObject(const std::string& name, const TLineViews& objects);
void ApplyFormObject(const std::string& name, const TLineViews& objects);
// Member text: name "=" value and a final character.
void SetFormProperty(const std::string& member);
void SetFormEvent(const std::string& member);
void SetEscapeClose();
void CloseScriptForm();
// The window the form object was applied to last; null when none or destroyed.
TForm* GetScriptForm();

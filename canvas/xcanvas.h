// Drawing canvas command language.
#pragma once

#include <string>

class TForm;

void CanvasExecute(TForm* form, const std::string& command);

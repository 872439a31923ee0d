// The speed button's "glyph" row: the found file into the button's glyph bitmap.
#include "Buttons.h"
#include "WidgetFrame.h"

void LoadSpeedButtonGlyph(TSpeedButton* button, const std::string& path) { button->Glyph().LoadFromFile(path); }

// Stand-in for the speed button's glyph until glyphs are drawn: the row finds its file
// and does nothing more.
#include "WidgetFrame.h"

void LoadSpeedButtonGlyph(TSpeedButton* button, const std::string& path) {}

// The speed button's "glyph" row: the found file into the button's glyph bitmap.
#include "Buttons.h"
#include "Pictures.h"
#include "WidgetFrame.h"

// The button keeps the glyph and its state images, as many pixels again.
void LoadSpeedButtonGlyph(TSpeedButton* button, const std::string& path) {
    const TPictureCopies copies(2);
    button->Glyph().LoadFromFile(path);
}

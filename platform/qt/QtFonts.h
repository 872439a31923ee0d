// The font configuration, read on a helper thread while the program starts up.
#pragma once

// Starts reading the font configuration; does nothing where none is in use.
void StartFontConfiguration();
// Waits until it is read. Called before the first use of a font.
void FontConfigurationNeeded();

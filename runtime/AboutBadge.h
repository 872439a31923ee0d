// The about badge in the corner of the script window.
#pragma once

#include "Graphics.h"

#include <string>

class TComponent;
class TImage;
class TPanel;

// Adds a badge to the script window: a 40 x 40 panel in the bottom-right corner of its
// client area with the program's icon.
void AddAboutBadge();
// The panel and the resting colour that the handlers use.
void SetAboutBadge(TPanel* panel, TImage* image, TColor color);
TPanel* GetAboutBadgePanel();

void AboutBadgeMouseEnter(TComponent* Sender);
void AboutBadgeMouseLeave(TComponent* Sender);
void AboutClick(TComponent* Sender);

// The about text, lines separated by a carriage return.
std::string AboutText();

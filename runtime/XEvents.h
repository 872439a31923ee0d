// Event handlers of the script window and the current window they act on.
#pragma once

#include "Forms.h"

// The window on which the close, drag, Escape and repaint handlers act; null when it
// was never set or no longer exists.
void SetCurrentForm(TForm* form);
TForm* GetCurrentForm();
// True between a left-button press and release on controls bound to the drag handlers.
bool GetDragging();

void RepaintForm(TComponent* Sender);
void CloseFormClick(TComponent* Sender);
void CloseFormMsgClick(TComponent* Sender);
void FormCloseFree(TComponent* Sender, TCloseAction& Action);
void DragStart(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
void DragStop(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
void DragMove(TComponent* Sender, TShiftState Shift, int X, int Y);
void EscapeClose(TComponent* Sender, char& Key);

/*
 * Event handlers that repaint, close or drag one shared window, whichever control raised the
 * event. SetCurrentForm has to name that window first. A left press sets the drag flag, moves act
 * while it is set, and the left release clears it.
 */
#include "XEvents.h"

#include "Dialogs.h"

namespace {
// A guarded reference: a destroyed window reads as none, and the handlers then do nothing.
TWeak<TForm> CurrentForm;
bool Dragging = false;
}  // namespace

void SetCurrentForm(TForm* form) { CurrentForm.reset(form); }

TForm* GetCurrentForm() { return CurrentForm.get(); }

bool GetDragging() { return Dragging; }

void RepaintForm(TComponent* Sender) {
    if (TForm* form = CurrentForm.get()) form->Repaint();
}

void CloseFormClick(TComponent* Sender) {
    if (TForm* form = CurrentForm.get()) form->Close();
}

void CloseFormMsgClick(TComponent* Sender) {
    ShowMessage("Form will be close!");
    // The window may have gone while the box was up.
    if (TForm* form = CurrentForm.get()) form->Close();
}

// The close action frees the form instead of hiding it, after which the guarded reference reads as
// null.
void FormCloseFree(TComponent* Sender, TCloseAction& Action) { Action = caFree; }

void DragStart(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) Dragging = true;
}

void DragStop(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) Dragging = false;
}

void DragMove(TComponent* Sender, TShiftState Shift, int X, int Y) {
    if (!Dragging) return;
    TForm* form = CurrentForm.get();
    if (!form) return;
    // The window's top left corner goes to the cursor position itself; X and Y are not used.
    form->SetLeft(Mouse->CursorPos().X);
    form->SetTop(Mouse->CursorPos().Y);
}

void EscapeClose(TComponent* Sender, char& Key) {
    if (Key != 27) return;
    if (TForm* form = CurrentForm.get()) form->Close();
}

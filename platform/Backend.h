// What the portable classes ask of the window system (implemented under qt/, no Qt types
// here). The classes' Apply*, CreateImpl and other members marked "window-system side" in
// their headers are defined there too, one file per control family.
#pragma once

#include "Graphics.h"

class TControl;
class TForm;

// Places the control's widget in its parent's client widget, or takes it out when the
// control has no parent; no effect while the control has no widget.
void BackendAttach(TControl* control);
// Screen position of the control's client origin while its window is shown; false when
// the window system cannot tell (not created or not shown).
bool BackendClientOrigin(const TControl* control, TPoint& origin);
// Brings a shown form's window to the front (not on a display-less platform).
void BackendRaiseWindow(TForm* form);
void BackendActivateWindow(TForm* form);
// A form previews the keys of its focused control from now on.
void BackendKeyPreviewNeeded();
// Serves events until BackendQuitLoop; handles pending events once and returns when the
// quit came first.
void BackendRunLoop();
void BackendQuitLoop();
// Handles the events that are waiting.
void BackendProcessEvents();
// Calls TApplication::FlushReleases once the current event is done.
void BackendPostReleases();

// Window-system operations that the platform's portable code calls (no Qt types here).
#pragma once

class TControl;

// Places the control's widget in its parent's client widget, or takes it out when the
// control has no parent; no effect while the control has no widget.
void TControlImplAttach(TControl* control);

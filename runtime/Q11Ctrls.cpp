#include "Q11Ctrls.h"

#include "Forms.h"

namespace {
TWeak<TForm> WidgetParent;
}  // namespace

void SetWidgetParent(TForm* form) { WidgetParent.reset(form); }

TForm* GetWidgetParent() { return WidgetParent.get(); }

// The widget kinds are not built yet: nothing is created or destroyed.
void BuildWidget(const std::string& kind, const std::string& name, TLineArray objects) {}

void DestroyWidget(const std::string& kind, const std::string& name) {}

// Standard controls. (Placeholder until the widget layer lands.)
#pragma once

#include "Classes.h"

class TListBox : public TComponent {
public:
    explicit TListBox(TComponent* owner) : TComponent(owner) {}
    const char* ClassName() const override { return "TListBox"; }
    TStrings& Items() { return items_; }

private:
    TStrings items_;
};

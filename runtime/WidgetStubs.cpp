// Stand-ins for the shape kind until its own builder exists: a
// control of the kind's size with only the common rows. Each kind's own file replaces
// its part here.
#include "WidgetFrame.h"

namespace {

template <int W, int H>
class TStubWidget : public TGraphicControl {
public:
    explicit TStubWidget(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, W, H); }
};
using TStubShape = TStubWidget<65, 65>;

template <class W>
void SetStubProperty(W* widget, const std::string& member) {
    const TMember m = SplitMember(member);
    ApplyCommonRow(widget, m.name, ResolvePropertyValue(m.value), crAll);
}

TWeak<TStubShape> LastShape;

}  // namespace

void BuildShape(const std::string& name, const TLineArray& objects) {
    BuildCommon<TStubShape, SetStubProperty<TStubShape>>(name, objects, LastShape);
}

void DestroyShapeWidget(TComponent* found) { DestroyAs<TStubShape>(found); }

// Stand-ins for the shape and animate kinds until their own builders exist: a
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
using TStubAnimate = TStubWidget<100, 80>;

template <class W>
void SetStubProperty(W* widget, const std::string& member) {
    const TMember m = SplitMember(member);
    ApplyCommonRow(widget, m.name, ResolvePropertyValue(m.value), crAll);
}

TWeak<TStubShape> LastShape;
TWeak<TStubAnimate> LastAnimate;

}  // namespace

void BuildShape(const std::string& name, const TLineArray& objects) {
    BuildCommon<TStubShape, SetStubProperty<TStubShape>>(name, objects, LastShape);
}

void BuildAnimate(const std::string& name, const TLineArray& objects) {
    BuildCommon<TStubAnimate, SetStubProperty<TStubAnimate>>(name, objects, LastAnimate);
}

void DestroyShapeWidget(TComponent* found) { DestroyAs<TStubShape>(found); }
void DestroyAnimateWidget(TComponent* found) {}

// The glyph is not loaded yet: the row finds its file and does nothing more.
void LoadSpeedButtonGlyph(TSpeedButton* button, const std::string& path) {}

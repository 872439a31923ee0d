// Stand-in for the image kind until its own builder exists: a
// control of the kind's size with only the common rows. Each kind's own file replaces
// its part here.
#include "WidgetFrame.h"

namespace {

template <int W, int H>
class TStubWidget : public TGraphicControl {
public:
    explicit TStubWidget(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, W, H); }
};
using TStubImage = TStubWidget<105, 105>;

template <class W>
void SetStubProperty(W* widget, const std::string& member) {
    const TMember m = SplitMember(member);
    ApplyCommonRow(widget, m.name, ResolvePropertyValue(m.value), crAll);
}

void SetStubImageEvent(TStubImage* image, const std::string& member) {}

TWeak<TStubImage> LastImage;

}  // namespace

void BuildImage(const std::string& name, const TLineArray& objects) {
    BuildCommon<TStubImage, SetStubProperty<TStubImage>, SetStubImageEvent>(name, objects, LastImage);
}

void DestroyImageWidget(TComponent* found) { DestroyAs<TStubImage>(found); }

// The glyph is not loaded yet: the row finds its file and does nothing more.
void LoadSpeedButtonGlyph(TSpeedButton* button, const std::string& path) {}

// The image kind: a picture box whose event setter keeps the case of its values.
#include "ClickActions.h"
#include "Compilator.h"
#include "ExtCtrls.h"
#include "WidgetFrame.h"

namespace {

TWeak<TImage> LastImage;

// The shared rows are tried first with every group allowed, so only names they refuse reach the
// picture's own rows. "Left=12;" becomes left and 12 and ends there; a name that matches nowhere
// is dropped silently.
void SetImageProperty(TImage* image, const std::string& member) {
    const TMember m = SplitMember(member);
    const std::string v = ResolvePropertyValue(m.value);
    const std::string& n = m.name;
    if (ApplyCommonRow(image, n, v, crAll)) return;
    if (n == "transparent") {
        image->SetTransparent(TextToBool(v));
    } else if (n == "autosize") {
        image->SetAutoSize(TextToBool(v));
    } else if (n == "image") {
        // When no look-up place holds the file, the picture already shown stays.
        if (const auto path = FindObjectFile(v)) image->Picture().LoadFromFile(*path);
    } else if (n == "center") {
        image->SetCenter(TextToBool(v));
    } else if (n == "stretch") {
        image->SetStretch(TextToBool(v));
    }
}

void SetImageEvent(TImage* image, const std::string& member) {
    // The name is lower-cased, the value keeps its case.
    const TMember m = SplitMember(member);
    // Must run before the binding below, because BindClickAction gets only the value and finds its
    // target through the current widget.
    SetCurrentImage(image);
    const std::string v = ResolveEventValue(m.value, false);
    if (m.name == "onclick") {
        if (TNotifyEvent handler = CloseHandlerOf(v))
            image->OnClick = handler;
        else if (!v.empty() && v[0] == '@')
            BindClickAction(v);
    } else {
        // The drag words are compared in upper case, so this match needs the value with its case
        // kept.
        BindDragRow(image, m.name, v);
    }
}

}  // namespace

void BuildImage(const std::string& name, const TLineViews& objects) {
    BuildCommon<TImage, SetImageProperty, SetImageEvent>(name, objects, LastImage);
}

void DestroyImageWidget(TComponent* found) { DestroyAs<TImage>(found); }

// The animate kind: a box that plays a silent AVI clip.
#include "Animate.h"
#include "Compilator.h"
#include "Dialogs.h"
#include "WidgetFrame.h"

namespace {

TWeak<TAnimate> LastAnimate;

void SetAnimateProperty(TAnimate* animate, const std::string& member) {
    const TMember m = SplitMember(member);
    const std::string v = ResolvePropertyValue(m.value);
    const std::string& n = m.name;
    // Each ApplyCommonRow call reports whether it took the member, so the first match ends the
    // search; a name that matches nowhere is ignored.
    if (ApplyCommonRow(animate, n, v, crAlign | crSize)) return;
    if (n == "transparent") {
        animate->SetTransparent(TextToBool(v));
    } else if (ApplyCommonRow(animate, n, v, crHint | crVisible)) {
    } else if (n == "autosize") {
        // TextToBool compares case-sensitively, so "True" switches this off.
        animate->SetAutoSize(TextToBool(v));
    } else if (n == "video") {
        // When no file is found, the previous file name stays in place.
        if (std::optional<std::string> path = FindObjectFile(v)) animate->SetFileName(*path);
    } else if (n == "center") {
        animate->SetCenter(TextToBool(v));
    } else if (n == "active") {
        ShowMessage(v);
        animate->SetActive(TextToBool(v));
    }
}

}  // namespace

void BuildAnimate(const std::string& name, const TLineViews& objects) {
    BuildCommon<TAnimate, SetAnimateProperty>(name, objects, LastAnimate);
}

// A "destroy" statement leaves an animation alone.
void DestroyAnimateWidget(TComponent* found) {}

// The label, button, speed button and edit kinds.
#include "Buttons.h"
#include "ClickActions.h"
#include "Compilator.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "Variants.h"
#include "WidgetFrame.h"

namespace {

TWeak<TLabel> LastLabel;
TWeak<TButton> LastButton;
TWeak<TSpeedButton> LastSpeedButton;
TWeak<TEdit> LastEdit;

// "onclick" (or another notify slot) with a close value or a click action.
bool BindNotifyRow(TNotifyEvent& slot, const std::string& value, bool clickActions) {
    // Close words come first, then click actions if the caller allows them. Only a close word is
    // written to slot; an "@" value goes to BindClickAction, which is not told the slot and works
    // on the current widget. For any other value the slot keeps its handler and the result is
    // false.
    if (TNotifyEvent handler = CloseHandlerOf(value)) {
        slot = handler;
    } else if (clickActions && !value.empty() && value[0] == '@') {
        BindClickAction(value);
    } else {
        return false;
    }
    return true;
}

// ---- label ----

void SetLabelProperty(TLabel* label, const std::string& member) {
    const TMember m = SplitMember(member);
    const std::string v = ResolvePropertyValue(m.value);
    const std::string& n = m.name;
    // Two stars allow both starred titles. The mask is 14, which lacks the align bit, so an
    // "align" line falls through the rows below and has no effect on a label.
    if (ApplyTitleRow(label, n, v, 2) || ApplyCommonRow(label, n, v, crAllButAlign)) return;
    if (n == "transparent") {
        label->SetTransparent(TextToBool(v));
    } else if (n == "color.i") {
        label->SetColor(static_cast<TColor>(TextToInt(v)));
    } else if (n == "font.color.i") {
        label->Font().SetColor(static_cast<TColor>(TextToInt(v)));
    } else if (n == "font.name") {
        label->Font().SetName(v);
    } else if (n == "autosize") {
        label->SetAutoSize(TextToBool(v));
    } else if (n == "parentfont") {
        label->SetParentFont(TextToBool(v));
    } else if (n == "parentcolor") {
        label->SetParentColor(VarToBool(v));
    }
}

void SetLabelEvent(TLabel* label, const std::string& member) {
    const TMember m = SplitEventMember(member);
    // Functions are allowed here, so an "@" value is evaluated rather than kept as a click action.
    // That is why the binding below passes false for click actions and why no current label is
    // set.
    const std::string v = ResolveEventValue(m.value, true);
    if (m.name == "onclick")
        BindNotifyRow(label->OnClick, v, false);
    else
        BindDragRow(label, m.name, v);
}

// ---- button ----

void SetButtonProperty(TButton* button, const std::string& member) {
    const TMember m = SplitMember(member);
    const std::string v = ResolvePropertyValue(m.value);
    // The title rows are tried first and the common rows only if they refuse. A button has no rows
    // of its own, so all other names are ignored.
    if (!ApplyTitleRow(button, m.name, v, 0)) ApplyCommonRow(button, m.name, v, crAll);
}

// "onClick=OnClose;" is split into onclick and onclose, which puts CloseFormClick in the button's
// OnClick. Names other than onclick are ignored, but the button still becomes the current one.
void SetButtonEvent(TButton* button, const std::string& member) {
    SetCurrentButton(button);
    const TMember m = SplitEventMember(member);
    const std::string v = ResolveEventValue(m.value, false);
    if (m.name == "onclick") BindNotifyRow(button->OnClick, v, true);
}

// ---- speed button ----

void SetSpeedButtonProperty(TSpeedButton* button, const std::string& member) {
    const TMember m = SplitMember(member);
    const std::string v = ResolvePropertyValue(m.value);
    const std::string& n = m.name;
    // One star: "*title" adds a line to the caption, while "**title" is refused by both calls and
    // then ignored.
    if (ApplyTitleRow(button, n, v, 1) || ApplyCommonRow(button, n, v, crAll)) return;
    if (n == "transparent") {
        button->SetTransparent(TextToBool(v));
    } else if (n == "flat") {
        button->SetFlat(TextToBool(v));
    } else if (n == "glyph") {
        // The glyph is loaded only from a file that was found; otherwise the button keeps the one
        // it has.
        if (const auto path = FindObjectFile(v)) LoadSpeedButtonGlyph(button, *path);
    }
}

void SetSpeedButtonEvent(TSpeedButton* button, const std::string& member) {
    // Set before the name is tested, so every event line, not just onclick, makes this the current
    // speed button. A click action bound further down relies on it.
    SetCurrentSpeedButton(button);
    const TMember m = SplitEventMember(member);
    const std::string v = ResolveEventValue(m.value, false);
    if (m.name != "onclick") return;
    // Tested before the general binding, which does not know this word and would leave the slot
    // unchanged. The value is already lower-cased, so "TestClick" in the block matches too.
    if (v == "testclick")
        button->OnClick = TestClickShowEdit1;
    else
        BindNotifyRow(button->OnClick, v, true);
}

// ---- edit ----

void SetEditProperty(TEdit* edit, const std::string& member) {
    const TMember m = SplitMember(member);
    const std::string v = ResolvePropertyValue(m.value);
    if (ApplyTitleRow(edit, m.name, v, 0) || ApplyCommonRow(edit, m.name, v, crAll)) return;
    // The edit's only row of its own; it is reached after the title and common rows have refused
    // the name.
    if (m.name == "3dstyle") edit->SetCtl3D(TextToBool(v));
}

void SetEditEvent(TEdit* edit, const std::string& member) {
    // Has to precede the bindings below, since a click action finds its edit through this setting.
    SetCurrentEdit(edit);
    const TMember m = SplitEventMember(member);
    const std::string v = ResolveEventValue(m.value, false);
    if (m.name == "onclick")
        BindNotifyRow(edit->OnClick, v, true);
    else if (m.name == "onchange")
        // A click action binds the OnClick of the current widget of its kind.
        BindNotifyRow(edit->OnChange, v, true);
    else
        BindDragRow(edit, m.name, v);
}

}  // namespace

void BuildLabel(const std::string& name, const TLineViews& objects) {
    BuildCommon<TLabel, SetLabelProperty, SetLabelEvent>(name, objects, LastLabel);
}

void BuildButton(const std::string& name, const TLineViews& objects) {
    BuildCommon<TButton, SetButtonProperty, SetButtonEvent>(name, objects, LastButton);
}

void BuildSpeedButton(const std::string& name, const TLineViews& objects) {
    BuildCommon<TSpeedButton, SetSpeedButtonProperty, SetSpeedButtonEvent>(name, objects, LastSpeedButton);
}

void BuildEdit(const std::string& name, const TLineViews& objects) {
    BuildCommon<TEdit, SetEditProperty, SetEditEvent>(name, objects, LastEdit);
}

// The cast is made before the delete, so when the name belongs to a component of another class the
// exception leaves that component in place. Null, for a name the window does not own, does
// nothing.
void DestroyLabelWidget(TComponent* found) { DestroyAs<TLabel>(found); }
void DestroyButtonWidget(TComponent* found) { DestroyAs<TButton>(found); }
void DestroySpeedButtonWidget(TComponent* found) { DestroyAs<TSpeedButton>(found); }
void DestroyEditWidget(TComponent* found) { DestroyAs<TEdit>(found); }

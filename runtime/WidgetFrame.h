// What the widget builders share: the common builder, the member split, value
// resolution, the common rows, the parent step, the file look-up rule and the event rows
// that several kinds bind the same way. One file per kind builds on it.
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "LineArray.h"
#include "MemberText.h"
#include "Q11Ctrls.h"

#include <optional>
#include <string>

// ---- the builders of the seven kinds, given the widget name and the object list ----
void BuildLabel(const std::string& name, const TLineViews& objects);
void BuildImage(const std::string& name, const TLineViews& objects);
void BuildButton(const std::string& name, const TLineViews& objects);
void BuildSpeedButton(const std::string& name, const TLineViews& objects);
void BuildEdit(const std::string& name, const TLineViews& objects);
void BuildShape(const std::string& name, const TLineViews& objects);
void BuildAnimate(const std::string& name, const TLineViews& objects);

// ---- the destroy step per kind: the class test and the destruction ----
// found is the component that the script window owns with the name, or null. A
// component of another class raises EInvalidCast "Invalid class typecast".
void DestroyLabelWidget(TComponent* found);
void DestroyImageWidget(TComponent* found);
void DestroyButtonWidget(TComponent* found);
void DestroySpeedButtonWidget(TComponent* found);
void DestroyEditWidget(TComponent* found);
void DestroyShapeWidget(TComponent* found);
// An animation is not removed by "destroy".
void DestroyAnimateWidget(TComponent* found);

template <class T>
void DestroyAs(TComponent* found) {
    if (found) delete CastTo<T>(found);
}

// ---- the common builder ----
using TMemberSetter = void (*)(TControl* widget, const std::string& member);

// The owner of new widgets (the script window), or null while none is registered.
TComponent* WidgetOwner();
// A widget created while no window is registered has no owner: the frame keeps it and
// frees it at exit.
void KeepUnownedWidget(TControl* widget);

// Names the widget (the platform's naming errors), then applies the name's block: each property line's member text to property followed
// by the parent step, each event line's member text to event (skipped when null).
void NameAndApplyBlock(TControl* widget, const std::string& name, const TLineViews& objects, TMemberSetter property,
                       TMemberSetter event);

template <class W, void (*Setter)(W*, const std::string&)>
void CallSetter(TControl* widget, const std::string& member) {
    Setter(static_cast<W*>(widget), member);
}

// The common builder: creates W with the script window as owner, stores it in last,
// names it and applies its block with the kind's setters.
template <class W, void (*Property)(W*, const std::string&), void (*Event)(W*, const std::string&) = nullptr>
W* BuildCommon(const std::string& name, const TLineViews& objects, TWeak<W>& last) {
    W* widget = new W(WidgetOwner());
    if (!widget->Owner()) KeepUnownedWidget(widget);
    last.reset(widget);
    TMemberSetter event = nullptr;
    if constexpr (Event != nullptr) event = &CallSetter<W, Event>;
    NameAndApplyBlock(widget, name, objects, &CallSetter<W, Property>, event);
    return widget;
}

// The parent step: Parent := WidgetParent.
void ParentStep(TControl* widget);

// ---- values ----
// A property value resolved by its first character ("$", "@", double quote, other).
std::string ResolvePropertyValue(const std::string& value);
// An event member text split: the final character dropped, name and value lower-cased.
TMember SplitEventMember(const std::string& member);
// An event value (already lower-cased by the setters that do so) resolved: "$" variable,
// double quote unquoted, "@" a built-in function when functions is set (else the value
// stays a click action), other the value itself.
std::string ResolveEventValue(const std::string& value, bool functions);

// ---- the common rows ----
// Groups of the common rows: "align"; "top", "left", "width", "height"; "showhint",
// "hint", "+hint", "*hint"; "visible".
enum TCommonRows { crAlign = 1, crSize = 2, crHint = 4, crVisible = 8, crAllButAlign = 14, crAll = 15 };
// Applies the row of the name among the given groups; false when it is none of them.
bool ApplyCommonRow(TControl* control, const std::string& name, const std::string& value, int rows);
// "title" and "+title"; with stars 1 also "*title", with 2 "**title" (one and two
// carriage returns before the value). False for other names.
bool ApplyTitleRow(TControl* control, const std::string& name, const std::string& value, int stars);

// ---- the file look-up rule ----
// The object path + value, the value, the program folder + value: the first that names
// an existing file, as a native path; none when no candidate is a file.
std::optional<std::string> FindObjectFile(const std::string& value);

// ---- event rows shared by several kinds ----
// "onclose" and "onclosemsg": the close handlers; null for other values.
TNotifyEvent CloseHandlerOf(const std::string& value);
// "onmousedown" / "onmouseup" with "FRM_MOUSE_DOWN" / "FRM_MOUSE_UP", "onmousemove" with
// "FRM_MOUSE_MOVE": binds the drag handler; false when name and value match no row.
bool BindDragRow(TControl* widget, const std::string& name, const std::string& value);

// ---- hooks of rows that other work fills ----
class TSpeedButton;
// The speed button's "glyph" row with the found file: loads it into the glyph.
void LoadSpeedButtonGlyph(TSpeedButton* button, const std::string& path);

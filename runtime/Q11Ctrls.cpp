#include "Q11Ctrls.h"

#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "ObjectIndex.h"
#include "SysUtils.h"
#include "WidgetFrame.h"
#include "XEvents.h"

#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {
TWeak<TForm> WidgetParent;

// Widgets built while no window was registered: nobody else frees them.
struct TUnownedWidgets {
    std::vector<TWeak<TControl>> widgets;
    ~TUnownedWidgets() {
        // The entries are weak, so a widget destroyed earlier reads as null here and is not freed
        // twice.
        for (TWeak<TControl>& w : widgets) delete w.get();
    }
};
TUnownedWidgets Unowned;

struct TWidgetKind {
    const char* kind;
    void (*build)(const std::string& name, const TLineViews& objects);
    void (*destroy)(TComponent* found);
};

const TWidgetKind WidgetKinds[] = {
    {"label", BuildLabel, DestroyLabelWidget},
    {"image", BuildImage, DestroyImageWidget},
    {"button", BuildButton, DestroyButtonWidget},
    {"speedbutton", BuildSpeedButton, DestroySpeedButtonWidget},
    {"edit", BuildEdit, DestroyEditWidget},
    {"shape", BuildShape, DestroyShapeWidget},
    {"animate", BuildAnimate, DestroyAnimateWidget},
};

// Kinds match exactly, in lower case. For an unknown kind the callers build or destroy nothing.
const TWidgetKind* KindOf(const std::string& kind) {
    for (const TWidgetKind& k : WidgetKinds)
        if (kind == k.kind) return &k;
    return nullptr;
}
}  // namespace

void SetWidgetParent(TForm* form) { WidgetParent.reset(form); }

TForm* GetWidgetParent() { return WidgetParent.get(); }

void BuildWidget(const std::string& kind, const std::string& name, const TLineViews& objects) {
    SetCurrentForm(WidgetParent.get());
    if (const TWidgetKind* k = KindOf(kind)) k->build(name, objects);
}

void DestroyWidget(const std::string& kind, const std::string& name) {
    // Without a script window, or for a name that it does not own, nothing is destroyed.
    TForm* parent = WidgetParent.get();
    TComponent* found = parent ? parent->FindComponent(name) : nullptr;
    if (const TWidgetKind* k = KindOf(kind)) k->destroy(found);
}

// ---- the common builder ----

TComponent* WidgetOwner() { return WidgetParent.get(); }

void KeepUnownedWidget(TControl* widget) { Unowned.widgets.emplace_back(widget); }

void NameAndApplyBlock(TControl* widget, const std::string& name, const TLineViews& objects, TMemberSetter property,
                       TMemberSetter event) {
    TWeak<TControl> alive(widget);
    widget->SetName(name);
    const TBlockLines block = ObjectBlock(objects, name);
    for (size_t i = block.first; i < block.last && alive; ++i) {
        const std::string_view line = objects[i];
        if (IsPropertyLine(line)) {
            property(widget, PropertyMember(line));
            if (alive) ParentStep(widget);
        } else if (IsEventLine(line) && event) {
            event(widget, EventMember(line));
        }
    }
}

void ParentStep(TControl* widget) { widget->SetParent(WidgetParent.get()); }

// ---- values ----

std::string ResolvePropertyValue(const std::string& value) { return EvaluateValue(value); }

TMember SplitEventMember(const std::string& member) {
    TMember m = SplitMember(member);
    // Lower-casing comes before evaluation, so it also changes variable names and quoted text
    // inside the value.
    m.value = LowerCase(m.value);
    return m;
}

std::string ResolveEventValue(const std::string& value, bool functions) {
    // The raw text goes back to the caller, which can pass it to BindClickAction; evaluating it
    // would treat it as a function.
    if (!functions && !value.empty() && value[0] == '@') return value;
    return EvaluateValue(value);
}

// ---- the common rows ----

bool ApplyCommonRow(TControl* control, const std::string& name, const std::string& value, int rows) {
    if (name == "align"sv && (rows & crAlign)) {
        if (value == "alnone") control->SetAlign(alNone);
        else if (value == "alclient") control->SetAlign(alClient);
    } else if (name == "top"sv && (rows & crSize)) {
        control->SetTop(TextToInt(value));
    } else if (name == "left"sv && (rows & crSize)) {
        control->SetLeft(TextToInt(value));
    } else if (name == "width"sv && (rows & crSize)) {
        control->SetWidth(TextToInt(value));
    } else if (name == "height"sv && (rows & crSize)) {
        control->SetHeight(TextToInt(value));
    } else if (name == "showhint"sv && (rows & crHint)) {
        control->SetShowHint(TextToBool(value));
    } else if (name == "hint"sv && (rows & crHint)) {
        control->SetHint(value);
    } else if (name == "+hint"sv && (rows & crHint)) {
        control->SetHint(control->Hint() + value);
    } else if (name == "*hint"sv && (rows & crHint)) {
        control->SetHint(control->Hint() + "\r" + value);
    } else if (name == "visible"sv && (rows & crVisible)) {
        control->SetVisible(TextToBool(value));
    } else {
        return false;
    }
    return true;
}

bool ApplyTitleRow(TControl* control, const std::string& name, const std::string& value, int stars) {
    if (name == "title"sv) {
        control->SetText(value);
    } else if (name == "+title"sv) {
        control->SetText(control->Text() + value);
    } else if (name == "*title"sv && stars >= 1) {
        control->SetText(control->Text() + "\r" + value);
    } else if (name == "**title"sv && stars >= 2) {
        control->SetText(control->Text() + "\r\r" + value);
    } else {
        return false;
    }
    return true;
}

// ---- the file look-up rule ----

std::optional<std::string> FindObjectFile(const std::string& value) {
    // The parts are joined without a separator, so the object path and the program folder must end
    // with their own. The order decides which file wins when several exist.
    const std::string candidates[] = {GetObjectPath() + value, value, ProgramFolder() + value};
    for (const std::string& c : candidates)
        if (FileExists(c)) return ResolvePath(c);
    return std::nullopt;
}

// ---- event rows shared by several kinds ----

TNotifyEvent CloseHandlerOf(const std::string& value) {
    // The words are compared in lower case, so callers that keep the case of a value match only
    // that spelling.
    if (value == "onclose") return CloseFormClick;
    if (value == "onclosemsg") return CloseFormMsgClick;
    return nullptr;
}

bool BindDragRow(TControl* widget, const std::string& name, const std::string& value) {
    // The value picks the handler and the name picks the slot, each on its own: "onmousedown" with
    // "FRM_MOUSE_UP" puts DragStop in the mouse-down slot.
    TMouseEvent button = value == "FRM_MOUSE_DOWN" ? DragStart : value == "FRM_MOUSE_UP" ? DragStop : nullptr;
    if (name == "onmousedown" && button) {
        widget->OnMouseDown = button;
    } else if (name == "onmouseup" && button) {
        widget->OnMouseUp = button;
    } else if (name == "onmousemove" && value == "FRM_MOUSE_MOVE") {
        widget->OnMouseMove = DragMove;
    } else {
        return false;
    }
    return true;
}

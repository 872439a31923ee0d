#include "QForm11.h"

#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "Q11Ctrls.h"
#include "SysUtils.h"
#include "XEvents.h"

#include <limits>
#include <memory>

namespace {
constexpr int64_t ToEnd = std::numeric_limits<int32_t>::max();

TWeak<TForm> ScriptForm;

struct TMember {
    std::string name;
    std::string value;
};

// Drops the final character, splits at the first "=" and lower-cases the name.
TMember SplitMember(const std::string& member) {
    const std::string t = Copy(member, 1, Length(member) - 1);
    const int64_t p = Pos("=", t);
    if (p == 0) return TMember{LowerCase(t), std::string()};
    return TMember{LowerCase(Copy(t, 1, p - 1)), Copy(t, p + 1, ToEnd)};
}

TFormBorderStyle BorderStyleByName(const std::string& value) {
    if (value == "fsnone" || value == "none") return bsNone;
    if (value == "fsdialog" || value == "dialog") return bsDialog;
    if (value == "fstoolwin" || value == "toolwindow") return bsToolWindow;
    if (value == "fssizetoolwin" || value == "sizetoolwin") return bsSizeToolWin;
    if (value == "fssingle" || value == "single") return bsSingle;
    return bsSizeable;
}
}  // namespace

void ApplyObjectToForm(TForm* form, const std::string& name, const TLineArray& objects) {
    ScriptForm.reset(form);
    ApplyFormObject(name, objects);
}

void CreateFormFromObject(const std::string& name, const TLineArray& objects) {
    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetName(name);
    ScriptForm.reset(form.release());
    ApplyFormObject(name, objects);
}

void ApplyFormObject(const std::string& name, const TLineArray& objects) {
    SetRuntimeForm(ScriptForm.get());
    SetWidgetParent(ScriptForm.get());

    const std::string start = "OBJ" + UpperCase(name) + " START";
    const std::string end = "OBJ" + UpperCase(name) + " END";
    bool applying = false;
    for (const std::string& line : objects) {
        if (line == start) {
            applying = true;
        } else if (line == end) {
            return;
        } else if (applying) {
            if (Copy(line, 1, 8) == "property")
                SetFormProperty(Copy(line, 10, ToEnd));
            else if (Copy(line, 1, 5) == "event")
                SetFormEvent(Copy(line, 7, ToEnd));
        }
    }
}

void SetFormProperty(const std::string& member) {
    TForm* form = ScriptForm.get();
    if (!form) return;
    const TMember m = SplitMember(member);
    const std::string v = EvaluateValue(m.value);
    const std::string& n = m.name;

    if (n == "title") {
        form->SetCaption(v);
    } else if (n == "+title") {
        form->SetCaption(form->Caption() + v);
    } else if (n == "type") {
        form->SetBorderStyle(BorderStyleByName(LowerCase(v)));
    } else if (n == "top") {
        form->SetTop(TextToInt(v));
    } else if (n == "left") {
        form->SetLeft(TextToInt(v));
    } else if (n == "width") {
        form->SetWidth(TextToInt(v));
    } else if (n == "height") {
        form->SetHeight(TextToInt(v));
    } else if (n == "color.i") {
        form->SetColor(static_cast<TColor>(TextToInt(v)));
    } else if (n == "font.color.i") {
        form->Font().SetColor(static_cast<TColor>(TextToInt(v)));
    } else if (n == "font.color.name") {
        form->Font().SetName(v);
    } else if (n == "font.color.size") {
        form->Font().SetSize(TextToInt(v));
    } else if (n == "autosize") {
        form->SetAutoSize(TextToBool(v));
    } else if (n == "autoscroll") {
        form->SetAutoScroll(TextToBool(v));
    } else if (n == "transparent") {
        form->SetTransparentColor(TextToBool(v));
    } else if (n == "transparentcolor") {
        form->SetTransparentColorValue(static_cast<TColor>(TextToInt(v)));
    } else if (n == "center") {
        if (TextToBool(v)) form->SetPosition(poDesktopCenter);
    } else if (n == "alpha") {
        const int32_t alpha = TextToInt(v);
        if (alpha < 255) {
            form->SetAlphaBlend(true);
            form->SetAlphaBlendValue(static_cast<uint8_t>(alpha & 0xFF));
        }
    } else if (n == "showhint") {
        form->SetShowHint(TextToBool(v));
    } else if (n == "hint") {
        form->SetHint(v);
    } else if (n == "+hint") {
        form->SetHint(form->Hint() + v);
    } else if (n == "*hint") {
        form->SetHint(form->Hint() + "\r" + v);
    }
}

void SetFormEvent(const std::string& member) {
    TForm* form = ScriptForm.get();
    if (!form) return;
    const TMember m = SplitMember(member);
    SetCurrentForm(form);
    const std::string v = EvaluateValue(LowerCase(m.value));
    const std::string& n = m.name;

    if (n == "onclick") {
        if (v == "vm_close_win") form->OnClose = FormCloseFree;
    } else if (n == "onmousedown") {
        if (v == "FRM_MOUSE_DOWN") form->OnMouseDown = DragStart;
        else if (v == "FRM_MOUSE_UP") form->OnMouseDown = DragStop;
    } else if (n == "onmouseup") {
        if (v == "FRM_MOUSE_DOWN") form->OnMouseUp = DragStart;
        else if (v == "FRM_MOUSE_UP") form->OnMouseUp = DragStop;
    } else if (n == "onmousemove") {
        if (v == "FRM_MOUSE_MOVE") form->OnMouseMove = DragMove;
    }
}

void SetEscapeClose() {
    if (TForm* form = ScriptForm.get()) form->OnKeyPress = EscapeClose;
}

void CloseScriptForm() {
    if (TForm* form = ScriptForm.get()) form->Close();
}

TForm* GetScriptForm() { return ScriptForm.get(); }

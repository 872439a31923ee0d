#include "QForm11.h"

#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "MemberText.h"
#include "ObjectIndex.h"
#include "WidgetFrame.h"
#include "Q11Ctrls.h"
#include "SysUtils.h"
#include "XEvents.h"

#include <memory>

namespace {
TWeak<TForm> ScriptForm;

TFormBorderStyle BorderStyleByName(const std::string& value) {
    // Each style has two spellings, and any other word gives a sizeable window. The words are
    // lower case, so the caller lowers the value first.
    if (value == "fsnone" || value == "none") return bsNone;
    if (value == "fsdialog" || value == "dialog") return bsDialog;
    if (value == "fstoolwin" || value == "toolwindow") return bsToolWindow;
    if (value == "fssizetoolwin" || value == "sizetoolwin") return bsSizeToolWin;
    if (value == "fssingle" || value == "single") return bsSingle;
    return bsSizeable;
}
}  // namespace

void ApplyObjectToForm(TForm* form, const std::string& name, const TLineViews& objects) {
    ScriptForm.reset(form);
    ApplyFormObject(name, objects);
}

void CreateFormFromObject(const std::string& name, const TLineViews& objects) {
    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetName(name);
    ScriptForm.reset(form.release());
    ApplyFormObject(name, objects);
}

void ApplyFormObject(const std::string& name, const TLineViews& objects) {
    SetRuntimeForm(ScriptForm.get());
    SetWidgetParent(ScriptForm.get());

    const TBlockLines block = ObjectBlock(objects, name);
    for (size_t i = block.first; i < block.last; ++i) {
        const std::string_view line = objects[i];
        if (IsPropertyLine(line))
            SetFormProperty(PropertyMember(line));
        else if (IsEventLine(line))
            SetFormEvent(EventMember(line));
    }
}

void SetFormProperty(const std::string& member) {
    TForm* form = ScriptForm.get();
    // Tested for each line, because an earlier line may have ended the window; the remaining lines
    // then have no effect.
    if (!form) return;
    const TMember m = SplitMember(member);
    const std::string v = EvaluateValue(m.value);
    const std::string& n = m.name;

    // Zero stars and the size and hint groups only: starred titles, "align" and "visible" are not
    // applied to the window.
    if (ApplyTitleRow(form, n, v, 0) || ApplyCommonRow(form, n, v, crSize | crHint)) return;
    if (n == "type") {
        form->SetBorderStyle(BorderStyleByName(LowerCase(v)));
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
        // A false value does not undo a position set earlier.
        if (TextToBool(v)) form->SetPosition(poDesktopCenter);
    } else if (n == "alpha") {
        const int32_t alpha = TextToInt(v);
        // 128 turns blending on with strength 128, while 255 or more leaves blending as it was, so
        // it does not switch off an earlier setting.
        if (alpha < 255) {
            form->SetAlphaBlend(true);
            form->SetAlphaBlendValue(static_cast<uint8_t>(alpha & 0xFF));
        }
    }
}

void SetFormEvent(const std::string& member) {
    TForm* form = ScriptForm.get();
    if (!form) return;
    const TMember m = SplitMember(member);
    SetCurrentForm(form);
    // The text is lowered before evaluation, not after, so whatever evaluation returns is compared
    // below with its own case.
    const std::string v = EvaluateValue(LowerCase(m.value));
    const std::string& n = m.name;

    if (n == "onclick") {
        if (v == "vm_close_win") form->OnClose = FormCloseFree;
    } else {
        BindDragRow(form, n, v);
    }
}

void SetEscapeClose() {
    if (TForm* form = ScriptForm.get()) form->OnKeyPress = EscapeClose;
}

void CloseScriptForm() {
    if (TForm* form = ScriptForm.get()) form->Close();
}

TForm* GetScriptForm() { return ScriptForm.get(); }

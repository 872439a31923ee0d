#include "ClickActions.h"

#include "Buttons.h"
#include "Compilator11.h"
#include "Controls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Launch.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "XFunctions.h"

#include <limits>
#include <optional>

const char* const NotFoundMarker = "%NOTFOUND%";

namespace {

// Larger than any text handled here; Copy stops at the last character, so this count takes the
// whole rest.
constexpr int64_t ToEnd = std::numeric_limits<int32_t>::max();

// Guarded references: a destroyed widget reads as none and is never bound.
TWeak<TControl> CurrentButton;
TWeak<TControl> CurrentSpeedButton;
TWeak<TControl> CurrentImage;
TWeak<TControl> CurrentEdit;

std::string LaunchScriptName;
std::string LaunchProgramName;
std::string ClickMessageText;
std::string GetTextEditName;

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

TWeak<TControl>* CurrentOf(const std::string& kind) {
    if (kind == "button") return &CurrentButton;
    if (kind == "speedbutton") return &CurrentSpeedButton;
    if (kind == "image") return &CurrentImage;
    if (kind == "edit") return &CurrentEdit;
    return nullptr;
}

// OnClick of the current widget of the kind; nothing when the kind is unknown or no
// widget of it is current.
void BindTo(const std::string& kind, TNotifyEvent handler) {
    TWeak<TControl>* current = CurrentOf(kind);
    if (!current) return;
    // A widget has one OnClick, so a second click action on the same widget replaces the first.
    if (TControl* control = current->get()) control->OnClick = handler;
}

// "(kind,'argument')": the kind after the first character up to the first comma, the
// argument from the second character after the comma to the last but two.
void SplitKindAndArgument(const std::string& inner, TClickAction& action) {
    int64_t comma = Pos(",", inner);
    // Without a comma the kind is everything after the first character, and the argument's count
    // becomes -4, which gives an empty text.
    if (comma == 0) comma = Length(inner) + 1;
    action.Kind = LowerCase(Copy(inner, 2, comma - 2));
    // For "(button,'Hi')" the length is 13 and the comma is at 8: the kind is 6 characters from
    // position 2, the argument 13 - 8 - 3 = 2 characters from position 10, "Hi".
    action.Argument = Copy(inner, comma + 2, Length(inner) - comma - 3);
}

std::optional<std::string> SearchLaunchFile(const std::string& name) {
    // The name as given comes first, so a relative name found in the working directory wins over
    // the same name in the program folder.
    if (FileExists(name)) return name;
    const std::string beside = ProgramFolder() + name;
    if (FileExists(beside)) return beside;
    return std::nullopt;
}

void ShowEditText(const TComponent* owner, const std::string& name) {
    // A window without such a component: nothing to show.
    if (const TEdit* edit = FindEdit(owner, name)) ShowMessage(edit->Text());
}

}  // namespace

void SetCurrentButton(TButton* button) { CurrentButton.reset(button); }
void SetCurrentSpeedButton(TSpeedButton* button) { CurrentSpeedButton.reset(button); }
void SetCurrentEdit(TEdit* edit) { CurrentEdit.reset(edit); }
void SetCurrentImage(TImage* image) { CurrentImage.reset(image); }

void SetCurrentWidget(const std::string& kind, TControl* control) {
    if (TWeak<TControl>* current = CurrentOf(kind)) current->reset(control);
}

TClickAction ParseClickAction(const std::string& value) {
    TClickAction action;
    // Prefixes are case-sensitive and none begins another, so their order does not matter. Copying
    // starts one past the prefix, at 8 for the seven characters of "@script", which leaves the
    // parenthesis as the first character of the copy.
    if (StartsWith(value, "@script")) {
        action.Form = cfScript;
        SplitKindAndArgument(Copy(value, 8, ToEnd), action);
    } else if (StartsWith(value, "@run")) {
        action.Form = cfRun;
        SplitKindAndArgument(Copy(value, 5, ToEnd), action);
    } else if (StartsWith(value, "@msg")) {
        action.Form = cfMsg;
        SplitKindAndArgument(Copy(value, 5, ToEnd), action);
    } else if (StartsWith(value, "@gettext")) {
        // "(kind,name)": both between the parentheses, split at the first comma.
        action.Form = cfGetText;
        // "@gettext(button,edit1)" has 22 characters, so 12 are taken from position 10:
        // "button,edit1". The name is not quoted in this form, and a blank after the comma would
        // stay part of it.
        const std::string inner = Copy(value, 10, Length(value) - 10);
        const int64_t comma = Pos(",", inner);
        action.Kind = LowerCase(comma == 0 ? inner : Copy(inner, 1, comma - 1));
        action.Argument = comma == 0 ? std::string() : Copy(inner, comma + 1, ToEnd);
    } else if (StartsWith(value, "@getfrom")) {
        action.Form = cfGetFrom;
        action.Argument = Copy(value, 10, Length(value) - 10);
    } else if (StartsWith(value, "@actualize")) {
        action.Form = cfActualize;
        action.Kind = Copy(value, 12, Length(value) - 12);
    }
    return action;
}

void BindClickAction(const std::string& value) {
    const TClickAction action = ParseClickAction(value);
    switch (action.Form) {
    case cfScript:
        // The argument is stored even when no widget of the kind is current, and it then also
        // changes what widgets bound earlier to this action will start.
        SetLaunchScriptName(action.Argument);
        BindTo(action.Kind, RunScriptClick);
        break;
    case cfRun:
        SetLaunchProgramName(action.Argument);
        BindTo(action.Kind, RunProgramClick);
        break;
    case cfMsg:
        SetClickMessageText(action.Argument);
        BindTo(action.Kind, MessageClick);
        break;
    case cfGetText:
        SetGetTextEditName(action.Argument);
        BindTo(action.Kind, GetTextClick);
        break;
    case cfGetFrom:
        ShowMessage(action.Argument);
        break;
    case cfActualize:
        // Compared as written: the event setters that lower-case have done so already.
        BindTo(action.Kind, ActualizeClick);
        break;
    case cfNone:
        break;
    }
}

void SetLaunchScriptName(const std::string& name) { LaunchScriptName = name; }
void SetLaunchProgramName(const std::string& name) { LaunchProgramName = name; }
void SetClickMessageText(const std::string& text) { ClickMessageText = text; }
void SetGetTextEditName(const std::string& name) { GetTextEditName = name; }
const std::string& GetLaunchScriptName() { return LaunchScriptName; }
const std::string& GetLaunchProgramName() { return LaunchProgramName; }
const std::string& GetClickMessageText() { return ClickMessageText; }
const std::string& GetGetTextEditName() { return GetTextEditName; }

// Callers must compare the result with NotFoundMarker before using it as a path; the click
// handlers test the optional instead.
std::string FindLaunchFile(const std::string& name) { return SearchLaunchFile(name).value_or(NotFoundMarker); }

void RunScriptClick(TComponent* Sender) {
    const std::optional<std::string> path = SearchLaunchFile(LaunchScriptName);
    if (!path) {
        ShowMessage("Script no found");
        return;
    }
    // Another instance of this program; the path is one argument, blanks included.
    StartProgram(SelfExecutable(), {"-run", *path});
}

void RunProgramClick(TComponent* Sender) {
    const std::optional<std::string> path = SearchLaunchFile(LaunchProgramName);
    if (!path) {
        ShowMessage("Program no found");
        return;
    }
    // The argument list is empty, so the stored text has to be a file name alone; options written
    // after it would be searched for as part of the name.
    StartProgram(ResolvePath(*path), {});
}

void MessageClick(TComponent* Sender) { ShowMessage(ClickMessageText); }

void ActualizeClick(TComponent* Sender) { ShowFormUpdated(); }

void GetTextClick(TComponent* Sender) {
    auto* control = dynamic_cast<TControl*>(Sender);
    // The search starts from the clicked widget's parent, so one stored name can lead to different
    // edits in different windows.
    ShowEditText(control ? control->Parent() : nullptr, GetTextEditName);
}

void TestClickShowEdit1(TComponent* Sender) {
    auto* control = dynamic_cast<TControl*>(Sender);
    ShowEditText(control ? control->Parent() : nullptr, "edit1");
}

// Click actions: "@" event values that make a click start a script or a program, show a
// text or report an update; the current widget of each kind that they bind.
#pragma once

#include <string>

class TComponent;
class TControl;
class TButton;
class TSpeedButton;
class TImage;
class TEdit;

// The widget of each kind whose event line was applied last.
void SetCurrentButton(TButton* button);
void SetCurrentSpeedButton(TSpeedButton* button);
void SetCurrentImage(TImage* image);
void SetCurrentEdit(TEdit* edit);
// The same by kind name ("button", "speedbutton", "image", "edit"); other kinds do nothing.
void SetCurrentWidget(const std::string& kind, TControl* control);

// Parses a click action value and binds it to the current widget of the kind it names,
// or acts at once ("@getfrom"). Values of no known form are ignored.
void BindClickAction(const std::string& value);

// What BindClickAction reads from a value; positions as the actions write them.
enum TClickActionForm { cfNone, cfScript, cfRun, cfMsg, cfGetText, cfGetFrom, cfActualize };
struct TClickAction {
    TClickActionForm Form = cfNone;
    std::string Kind;      // lower-cased, except for "@actualize"
    std::string Argument;  // file, program, text, edit name ("@gettext") or the text of "@getfrom"
};
TClickAction ParseClickAction(const std::string& value);

// Stored arguments: the last binding of each action wins.
void SetLaunchScriptName(const std::string& name);
void SetLaunchProgramName(const std::string& name);
void SetClickMessageText(const std::string& text);
void SetGetTextEditName(const std::string& name);
const std::string& GetLaunchScriptName();
const std::string& GetLaunchProgramName();
const std::string& GetClickMessageText();
const std::string& GetGetTextEditName();

// File search of the launchers: the name itself, then the program folder + the name;
// NotFoundMarker when neither is a file.
extern const char* const NotFoundMarker;  // "%NOTFOUND%"
std::string FindLaunchFile(const std::string& name);

// Click handlers.
void RunScriptClick(TComponent* Sender);
void RunProgramClick(TComponent* Sender);
void MessageClick(TComponent* Sender);
void ActualizeClick(TComponent* Sender);
void GetTextClick(TComponent* Sender);
void TestClickShowEdit1(TComponent* Sender);

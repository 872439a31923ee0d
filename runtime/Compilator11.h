// Runtime entry: the native-code section driver, items and showing, code statements.
#pragma once

#include "LineArray.h"

#include <string>

class TForm;

// Section bounds are 0-based indices of a section's first and last line (inclusive);
// a section with first > last is empty.

// ---- start-up ----
// Registers RunNativeCode as the toolchain's runner of the native code and the reset of
// the runtime's state (its windows, object path, run flags, variables) with ResetRunState;
// initialises the toolchain.
void InitRuntime();
// What runs the canvas statements of the code section; the canvas registers it
// (InitCanvas). Without one they are skipped.
using TCanvasRunner = void (*)(TForm* form, const std::string& command);
void SetCanvasRunner(TCanvasRunner runner);

// ---- section driver ----
void RunNativeCode(TNativeCode nativeCode);
// The same on lines given as strings.
void RunNativeCode(const TLineArray& nativeCode);
bool HasFormItem(const TLineArray& nativeCode, int first, int last);
void SetHostForm(bool hostMode, TForm* form);
std::string GetObjectPath();
void SetObjectPath(const std::string& path);

// ---- items, window and widget creation, showing ----
void BuildFormAndWidgets(const TLineViews& nativeCode, int itemsFirst, int itemsLast, int objectsFirst,
                         int objectsLast, int formFirst, int formLast);
// Item entry of an item line: its 7th character, the kind, "@", the name.
std::string ItemEntry(std::string_view itemLine);
void CreateItems(const TLineArray& items, const TLineArray& objects, bool formFlag);
void SetRuntimeForm(TForm* form);
// The script window; null when there is none (never configured, or destroyed).
TForm* GetRuntimeForm();
void DestroyObject(const std::string& operand);
void ShowScriptForm();
void ShowFormUpdated();

// ---- code statements ----
enum TStatementKind { skNone, skCanvas, skDestroy, skStopExecute, skEnable };
struct TCodeStatement {
    TStatementKind Kind = skNone;
    std::string Operand;
};
// What a CODE line asks for and its operand; skNone for lines that are ignored.
TCodeStatement ParseCodeStatement(const std::string& line, bool czechNames);
void RunCodeSection(const TLineViews& nativeCode, int first, int last);
void EnableFeature(TForm* form, const std::string& operand);

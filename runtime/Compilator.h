// Values and variables of the running script; system variables and run flags.
#pragma once

#include "Graphics.h"
#include "LineArray.h"
#include "ValueText.h"

#include <cstdint>
#include <optional>
#include <string>

// ---- values ----
// The platform's integer conversion; raises EConvertError for anything else.
int32_t TextToInt(const std::string& text);
// True exactly for "true", "yes" and "0".
bool TextToBool(const std::string& text);
// A general property value: the text itself.
std::string TextToVariant(const std::string& text);
// A member value resolved by its first character: "$" variable, "@" built-in
// function, double quote quoted text, anything else the text itself.
std::string EvaluateValue(const std::string& valueText);

// Parsers of system variable values.
std::string StripEnds(const std::string& text);
int32_t ParseInt(const std::string& text);
bool IsTrue(const std::string& text);
TColor ColorByName(const std::string& name);

// ---- variable table ----
// Fills the table from the VAR lines first..last (0-based, inclusive; empty when
// first > last) and applies the system variables in their order.
void LoadVariables(const TLineArray& nativeCode, int first, int last);
void LoadVariableViews(const TLineViews& nativeCode, int first, int last);
// Value of the last entry whose key equals the reference ("$" + name); none when
// no entry matches.
std::optional<std::string> GetVariable(const std::string& reference);
// The table's entries, "$" + name + "=" + value as written.
const TLineArray& GetVariableTable();

// ---- system variables and run flags ----
// Given a "sysvar" line from its 8th character: name "=" value and a final character.
void SetSystemVariable(const std::string& text);
void SetHostedRun(bool hosted);
bool GetHostedRun();
void SetCzechNames(bool on);
bool GetCzechNames();
void SetAboutBadgeOff(bool off);
bool GetAboutBadgeOff();

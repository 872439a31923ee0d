// Script and linker message channels.
#pragma once

#include <string>

class TListBox;

enum TMessageKind { mkInformation = 0, mkWarning = 1, mkError = 2 };

void ScriptMessage(int kind, const std::string& text);
void LinkerMessage(int kind, const std::string& text);
void SetOutputListBox(TListBox* list);
void SetLinkerListBox(TListBox* list);
void ClearLinkerOutput();
void UpdateLinkerOutput();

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
// Writes the channel lines that still wait for standard error.
void FlushMessageEcho();
// A script whose head selects nothing to run: the reason goes to standard error and the
// start-up ends with exit code 1.
void RefuseScript(const std::string& why);
bool ScriptRefused();
// Writes what the echo holds and forgets a refusal: the state a run leaves behind.
void ResetMessageState();

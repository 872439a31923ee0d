/*
 * Keeps one program-wide flag for unattended boxes, and shows plain messages through MessageBox,
 * which needs Application.
 */
#include "Dialogs.h"

#include "Forms.h"

#include <cstdio>

namespace {
bool Unattended = false;
}  // namespace

void SetUnattendedBoxes(bool unattended) { Unattended = unattended; }
bool UnattendedBoxes() { return Unattended; }

void ShowMessage(const std::string& text) { MessageBox(text, Application->Title(), MB_OK); }

#include "CMessages.h"

#include "StdCtrls.h"

namespace {

TWeak<TListBox> OutputListBox;
TWeak<TListBox> LinkerListBox;

const char* Prefix(bool linker, int kind) {
    switch (kind) {
        case 0: return linker ? "[Linker Information] " : "[Tovalis Information] ";
        case 1: return linker ? "[Linker Warning] " : "[Tovalis Warning] ";
        case 2: return linker ? "[Linker Error] " : "[Tovalis Error] ";
        default: return "";
    }
}

void Send(TWeak<TListBox>& list, bool linker, int kind, const std::string& text) {
    // a list whose window was freed is gone from the weak reference
    if (TListBox* l = list.get()) l->Items().Add(Prefix(linker, kind) + text);
}

}  // namespace

void ScriptMessage(int kind, const std::string& text) { Send(OutputListBox, false, kind, text); }
void LinkerMessage(int kind, const std::string& text) { Send(LinkerListBox, true, kind, text); }
void SetOutputListBox(TListBox* list) { OutputListBox.reset(list); }
void SetLinkerListBox(TListBox* list) { LinkerListBox.reset(list); }

void ClearLinkerOutput() {
    if (TListBox* l = LinkerListBox.get()) l->Items().Clear();
}

void UpdateLinkerOutput() {}

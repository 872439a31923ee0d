#include "CMessages.h"

#include "StdCtrls.h"

#include <cstdio>

namespace {

TWeak<TListBox> OutputListBox;
TWeak<TListBox> LinkerListBox;
bool Refused = false;

const char* Prefix(bool linker, int kind) {
    switch (kind) {
        case 0: return linker ? "[Linker Information] " : "[Tovalis Information] ";
        case 1: return linker ? "[Linker Warning] " : "[Tovalis Warning] ";
        case 2: return linker ? "[Linker Error] " : "[Tovalis Error] ";
        // A kind outside 0 to 2 still reaches the list, just without a prefix.
        default: return "";
    }
}

// Every line of a channel goes to standard error too, after the channel's name.
void Send(TWeak<TListBox>& list, bool linker, int kind, const std::string& text) {
    const std::string line = Prefix(linker, kind) + text;
    const std::string echo = (linker ? "linker: " : "script: ") + line + '\n';
    std::fwrite(echo.data(), 1, echo.size(), stderr);
    // a list whose window was freed is gone from the weak reference
    if (TListBox* l = list.get()) l->Items().Add(line);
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

void RefuseScript(const std::string& why) {
    Refused = true;
    std::fprintf(stderr, "Tovak Script Window: %s\n", why.c_str());
    std::fflush(stderr);
}

bool ScriptRefused() { return Refused; }

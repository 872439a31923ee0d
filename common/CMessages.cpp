#include "CMessages.h"

#include "StdCtrls.h"

#include <cstdio>

namespace {

TWeak<TListBox> OutputListBox;
TWeak<TListBox> LinkerListBox;
bool Refused = false;
// Information lines wait here and go out together: a big link writes one per object.
std::string EchoBuffer;
constexpr size_t EchoBufferLimit = 64 * 1024;

const char* Prefix(bool linker, int kind) {
    switch (kind) {
        case 0: return linker ? "[Linker Information] " : "[Tovalis Information] ";
        case 1: return linker ? "[Linker Warning] " : "[Tovalis Warning] ";
        case 2: return linker ? "[Linker Error] " : "[Tovalis Error] ";
        default: return "";
    }
}

// Every line of a channel goes to standard error too, after the channel's name; a warning
// or an error at once, with the information lines before it.
void Send(TWeak<TListBox>& list, bool linker, int kind, const std::string& text) {
    std::string line = Prefix(linker, kind) + text;
    EchoBuffer += linker ? "linker: " : "script: ";
    EchoBuffer += line;
    EchoBuffer += '\n';
    if (kind != mkInformation || EchoBuffer.size() >= EchoBufferLimit) FlushMessageEcho();
    // a list whose window was freed is gone from the weak reference
    if (TListBox* l = list.get()) l->Items().Add(std::move(line));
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

void FlushMessageEcho() {
    if (EchoBuffer.empty()) return;
    std::fwrite(EchoBuffer.data(), 1, EchoBuffer.size(), stderr);
    std::fflush(stderr);
    EchoBuffer.clear();
}

void RefuseScript(const std::string& why) {
    FlushMessageEcho();
    Refused = true;
    std::fprintf(stderr, "Tovak Script Window: %s\n", why.c_str());
    std::fflush(stderr);
}

bool ScriptRefused() { return Refused; }

void ResetMessageState() {
    FlushMessageEcho();
    Refused = false;
}

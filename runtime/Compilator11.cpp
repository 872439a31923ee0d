#include "Compilator11.h"

namespace {
bool HostMode = false;
TForm* HostForm = nullptr;
std::string ObjectPath;
}  // namespace

// Weak so that tests of the toolchain can take the native code themselves.
__attribute__((weak)) void RunNativeCode(TLineArray nativeCode) {}

bool HasFormItem(const TLineArray& nativeCode, int first, int last) { return false; }

void SetHostForm(bool hostMode, TForm* form) {
    HostMode = hostMode;
    HostForm = form;
}

std::string GetObjectPath() { return ObjectPath; }

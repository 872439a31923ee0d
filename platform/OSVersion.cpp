#include "OSVersion.h"

namespace {
std::optional<TOSVersionInfo> Given;
constexpr size_t CSDCapacity = 128;  // the record's text field, terminator included
}  // namespace

bool GetVersionEx(TOSVersionInfo& info) {
    if (!Given) return false;
    info = *Given;
    // The record holds a zero-terminated text of fixed size.
    const size_t end = info.CSDVersion.find('\0');
    if (end != std::string::npos) info.CSDVersion.resize(end);
    if (info.CSDVersion.size() > CSDCapacity - 1) info.CSDVersion.resize(CSDCapacity - 1);
    return true;
}

void SetOSVersionRecord(const std::optional<TOSVersionInfo>& record) { Given = record; }

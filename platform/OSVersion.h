// The operating system's version record. Linux has none: the query fails unless a
// record was given through SetOSVersionRecord (tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TOSVersionInfo {
    uint32_t MajorVersion = 0;
    uint32_t MinorVersion = 0;
    uint32_t BuildNumber = 0;
    uint32_t PlatformId = 0;  // 2: VER_PLATFORM_WIN32_NT
    std::string CSDVersion;   // service-pack text, at most 127 characters
};

enum : uint32_t { VER_PLATFORM_WIN32s = 0, VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2 };

// Fills the record; false when the system delivers none.
bool GetVersionEx(TOSVersionInfo& info);
// The record that GetVersionEx reports from now on; nullopt: none again.
void SetOSVersionRecord(const std::optional<TOSVersionInfo>& record);

/*
 * Turns the system's version record into one integer code, and that code into a display name; the
 * details line is built from the record directly and bypasses the code. The functions without
 * arguments fetch a fresh record and hand it to the ones that take a record or code. The codes tie
 * the two tables together: one added to the first needs a case or range in the second, or it reads
 * as unknown.
 */
#include "WinFunctions.h"

#include "SysUtils.h"

// The code is not a plain formula of major and minor: 5.1 gives 5100, but 4.10 gives 4010.
// PlatformId matters for 4.0 alone, where NT gets 4100 and others 4000.
int32_t WindowsVersionCode(const TOSVersionInfo& info) {
    const uint32_t minor = info.MinorVersion;
    switch (info.MajorVersion) {
    case 2: return 2100;
    case 3: return minor == 51 ? 3051 : 3000;
    case 4:
        switch (minor) {
        case 0: return info.PlatformId == VER_PLATFORM_WIN32_NT ? 4100 : 4000;
        case 10: return 4010;
        case 90: return 4090;
        case 190: return 4190;
        default: return 0;
        }
    case 5:
        switch (minor) {
        case 0: return 5000;
        case 1: return 5100;
        case 2: return 5200;
        default: return 0;
        }
    case 6: return 6000;
    case 7: return 7000;
    default: return 1;  // 0, 1 and above 7
    }
}

std::string WindowsVersionName(int32_t code) {
    if (code >= 1 && code <= 999) return "Microsoft Windows 1.0 Platform";
    if (code >= 1000 && code <= 2999) return "Microsoft Windows 2.0 Platform";
    if (code >= 3000 && code <= 3050) return "Microsoft Windows 3.0 Platform";
    if (code == 3051) return "Microsoft Windows NT 3.51";
    if (code >= 3052 && code <= 3999) return "Microsoft Windows 3.0 Platform";
    // Codes without a case here, 5000 among them, go on to the range test below; 0 matches nothing
    // and ends at the last return.
    switch (code) {
    case 4000: return "Microsoft Windows 95";
    case 4010: return "Microsoft Windows 98";
    case 4090: return "Microsoft Windows Me";
    case 4100: return "Microsoft Windows NT 4.0";
    case 4190: return "Microsoft Windows Me";
    case 5100: return "Microsoft Windows XP";
    case 5200: return "Microsoft Windows 2003";
    case 6000: return "Microsoft Windows Vista";
    case 7000: return "Microsoft Windows 7";
    default: break;
    }
    if (code >= 5000 && code <= 5089) return "Microsoft Windows 2000";
    return "Unknown Microsoft Windows version";
}

std::string WindowsVersionDetails(const TOSVersionInfo& info) {
    return Format("%s%s%s%s%s%s%s%s%s", {"Windows ", IntToStr(info.MajorVersion), ".", IntToStr(info.MinorVersion),
                                         " (Build ", IntToStr(info.BuildNumber), " ", info.CSDVersion, ")"});
}

int32_t GetWindowsVersionCode() {
    TOSVersionInfo info;
    return GetVersionEx(info) ? WindowsVersionCode(info) : 0;
}

std::string GetWindowsVersionName() { return WindowsVersionName(GetWindowsVersionCode()); }

std::string GetWindowsVersionDetails() {
    TOSVersionInfo info;
    return GetVersionEx(info) ? WindowsVersionDetails(info) : std::string();
}

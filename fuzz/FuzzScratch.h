// Set-up shared by the fuzz targets that write files: a scratch folder of their own,
// removed at exit, and an application object whose boxes answer themselves.
#pragma once

#include "Dialogs.h"
#include "Forms.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Makes the folder /tmp/<prefix>-XXXXXX; it is removed when the fuzzer ends.
inline std::string MakeScratchFolder(const std::string& prefix) {
    static std::string folder;
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(name.data())) std::abort();
    folder = name;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return folder;
}

// The boxes of stopped loads take their caption from the application.
inline void StartUnattendedApplication() {
    Application = new TApplication();  // lives as long as the fuzzer
    SetUnattendedBoxes(true);
}

// Reading the font configuration takes longer than the rest of a small script's
// start-up together; it runs beside the connection to the window system and the
// script's loading. Qt reads the same configuration at its first use of a font and
// then finds it read.
#include "QtFonts.h"

#include <dlfcn.h>
#include <system_error>
#include <thread>

namespace {

// Joined at the latest when the program ends normally.
struct ReaderThread {
    std::thread thread;
    ~ReaderThread() {
        if (thread.joinable()) thread.join();
    }
} Reader;

}  // namespace

void StartFontConfiguration() {
    if (Reader.thread.joinable()) return;
    // The font configuration library comes with Qt's own libraries, when it is used at all.
    using InitFunction = int (*)();
    auto init = reinterpret_cast<InitFunction>(::dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init) return;
    try {
        Reader.thread = std::thread([init] { init(); });
    } catch (const std::system_error&) {
        // no thread: Qt reads the configuration itself
    }
}

void FontConfigurationNeeded() {
    if (Reader.thread.joinable()) Reader.thread.join();
}

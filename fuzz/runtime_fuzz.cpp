// Arbitrary native code through the runtime, on a fresh host window each time.
#include "Compilator11.h"
#include "Dialogs.h"
#include "Forms.h"
#include "RunState.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "xcanvas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application = new TApplication();  // lives as long as the fuzzer
    Application->Initialize(*argc, *argv);
    SetUnattendedBoxes(true);
    InitCanvas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TForm* host = new TForm(Application);
    TWeak<TForm> alive(host);
    ResetRunState();
    SetHostForm(true, host);
    try {
        RunNativeCode(SplitTextLines(text));
    } catch (const Exception&) {
        // conversion and naming errors end a real start-up; here the next input runs
    }
    Application->ProcessMessages();
    delete alive.get();
    return 0;
}

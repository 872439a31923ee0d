// Arbitrary canvas commands, one per line, on a window that holds both surfaces.
#include "Dialogs.h"
#include "FuzzScratch.h"
#include "Forms.h"
#include "RunState.h"
#include "SysUtils.h"
#include "TextFile.h"
#include "xcanvas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    StartUnattendedApplication();
    Application->Initialize(*argc, *argv);
    InitCanvas();
    // Saves land in a scratch folder.
    if (::chdir(MakeScratchFolder("tovak-xcanvas-fuzz").c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TForm* form = new TForm(Application);
    TWeak<TForm> alive(form);
    form->SetBounds(0, 0, 120, 90);
    ResetRunState();
    try {
        CanvasExecute(form, "new workspace;");
        CanvasExecute(form, "new widget;");
    } catch (const Exception&) {
    }
    for (const std::string& line : SplitTextLines(text)) {
        // Saves stay inside the scratch folder.
        if (line.find_first_of("/\\") != std::string::npos) continue;
        try {
            CanvasExecute(form, line);
        } catch (const Exception&) {
            // conversion and naming errors end a real start-up; here the next line runs
        }
    }
    Application->ProcessMessages();
    ResetRunState();
    delete alive.get();
    return 0;
}

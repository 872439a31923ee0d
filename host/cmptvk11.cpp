// Start-up: command line, script folders, designed windows, the script run, the message loop.
#include "CMessages.h"
#include "Dialogs.h"
#include "Editor.h"
#include "Forms.h"
#include "InfoBox.h"
#include "InfoBox2.h"
#include "Metafile.h"
#include "ScriptRules.h"
#include "SysUtils.h"
#include "Unit3.h"
#include "Unit7.h"
#include "xcanvas.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define TOVAK_HAVE_VALGRIND_H 1
#endif
#include <string>

namespace {

std::string StartScriptPath;
std::string SamplesFolder;
std::string StoreFolder;

// The script's place under samples\, or empty: an absolute path names nothing there.
std::string SamplesPath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return std::string();
    return SamplesFolder + path;
}

// The copy of the script under samples\, or empty.
std::string SamplesCopy(const std::string& path) {
    const std::string place = SamplesPath(path);
    return !place.empty() && FileExists(place) ? place : std::string();
}

// The error of a failed start-up: the error box (written to standard error as well).
void ReportStartupError(const std::string& message) {
    FlushMessageEcho();
    std::string text = TApplication::ExceptionText(message);
    if (Application->Initialized()) {
        try {
            Application->ShowException(Exception(message));
        } catch (...) {
        }
    }
    if (!UnattendedBoxes() || !Application->Initialized()) {
        std::fprintf(stderr, "%s: %s\n", Application->Title().c_str(), text.c_str());
        std::fflush(stderr);
    }
}

// Leak checkers (AddressSanitizer, valgrind) count what is still allocated at the end:
// there the whole teardown runs.
bool FullTeardown() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
#if defined(TOVAK_HAVE_VALGRIND_H)
    if (RUNNING_ON_VALGRIND) return true;
#endif
    return false;
}

// Ends the program with its exit code. Every file the program writes is complete and
// closed by now; the teardown would only release memory and window-system objects,
// which the end of the process releases at once.
int EndProgram(int exitCode) {
    FlushMessageEcho();
    if (FullTeardown()) {
        Application->Finalize();
        return exitCode;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

// A script found nowhere: the places looked at, on standard error.
void ReportNotFound(const std::string& path) {
    std::error_code ignored;
    std::string places = "\"" + std::filesystem::absolute(ResolvePath(path), ignored).string() + "\"";
    if (!SamplesPath(path).empty()) places += " and \"" + ResolvePath(SamplesPath(path)) + "\"";
    std::fprintf(stderr, "Tovak Script Window: script not found: looked for %s\n", places.c_str());
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    InitCanvas();
    std::string path = argc > 1 ? argv[1] : "";
    if (path == "-run") path = argc > 2 ? argv[2] : "";
    if (ExtractFileExt(path) != ".tvo") path += ".tvo";

    StoreFolder = ProgramFolder() + "store\\";
    SamplesFolder = ProgramFolder() + "samples\\";
    if (!FileExists(path) && SamplesCopy(path).empty()) {
        ReportNotFound(path);
        return 0;
    }

    TApplication application;
    Application = &application;
    try {
        // Qt gets the program name only: a script path is no option of Qt's.
        Application->Initialize(argc > 0 ? 1 : 0, argv);
        // Where no user can answer a box, boxes write to standard error and answer themselves.
        if (Application->Headless()) SetUnattendedBoxes(true);
        Application->SetTitle("Tovak Script Window");
        RegisterMetafileFormats();

        Application->CreateForm(Form3);
        Application->CreateForm(Form4);
        Application->CreateForm(Form7);
        Application->CreateForm(Form2);
        Application->CreateForm(Form5);

        std::string copy = SamplesCopy(path);
        StartScriptPath = copy.empty() ? path : copy;
        Form3->OnDemandRun(StartScriptPath);
        FlushMessageEcho();
        // a load that stopped after its box, or a refused head: no window, exit code 1
        if (LoadingStopped() || ScriptRefused()) {
            return EndProgram(1);
        }

        Application->Run();
    } catch (const Exception& e) {
        ReportStartupError(e.Message());
        return EndProgram(1);
    } catch (const std::exception& e) {
        ReportStartupError(e.what());
        return EndProgram(1);
    } catch (...) {
        ReportStartupError("Unknown error");
        return EndProgram(1);
    }
    return EndProgram(0);
}

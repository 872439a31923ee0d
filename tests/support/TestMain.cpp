// Test programs' main: each program gets a TEMP folder of its own, so that programs run
// side by side (and the tovak processes they start) never share a native-code file, and
// the application object, made here as the program's main makes it. With TOVAK_TEST_RUN
// the runtime and the canvas are registered as the program's main registers them.
#include "Forms.h"
#ifdef TOVAK_TEST_RUN
#include "Compilator11.h"
#include "xcanvas.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
#ifdef TOVAK_TEST_RUN
    InitRuntime();
    InitCanvas();
#endif
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovak-temp-XXXXXX").string();
    const char* temp = ::mkdtemp(tmpl.data());
    if (temp) ::setenv("TEMP", temp, 1);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = 0;
    {
        TApplication application;
        Application = &application;
        rc = RUN_ALL_TESTS();
        application.Finalize();
    }
    if (temp) {
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
    }
    return rc;
}

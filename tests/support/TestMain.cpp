// Test programs' main: each program gets a TEMP folder of its own, so that programs run
// side by side (and the tovak processes they start) never share a native-code file, and
// the application object, made here as the program's main makes it. The libraries under
// test are initialised as the program's main does it: all (TOVAK_TEST_RUN) or the
// toolchain (TOVAK_TEST_TOOLCHAIN).
#include "Forms.h"
#ifdef TOVAK_TEST_RUN
#include "xcanvas.h"
#elif defined(TOVAK_TEST_TOOLCHAIN)
#include "ToolchainState.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
#ifdef TOVAK_TEST_RUN
    InitCanvas();
#elif defined(TOVAK_TEST_TOOLCHAIN)
    InitToolchain();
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

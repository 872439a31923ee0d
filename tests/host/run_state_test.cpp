// Every run entry starts from the state of the program's first run: what an earlier run
// in the same process set (its object path, its run flags, a drag under way) does not
// reach the next one.
#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "Unit3.h"
#include "XEvents.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string Script(const TempDir& dir, const std::string& varLines) {
    return dir.write("s.tvo", "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\n"
                              "script S;\r\n"
                              "$VAR {\r\n" + varLines + "}\r\n"
                              "!script;\r\n");
}

TEST(SecondRun, SeesNothingOfTheFirst) {
    Application->Initialize();
    struct Case {
        const char* what;
        const char* firstVars;
        const char* secondVars;
        std::function<bool(const std::string& secondFolder)> clean;
        std::function<void()> afterFirst = nullptr;  // what the user did in the first run
    };
    const Case cases[] = {
        {"object path: the second script's own folder", "sysvar __VM__=true;\r\n", "sysvar __VM__=true;\r\n",
         [](const std::string& folder) { return GetObjectPath() == folder; }},
        {"Czech names off again", "sysvar __CZNAMES__=true;\r\n", "var a=1;\r\n",
         [](const std::string&) { return !GetCzechNames(); }},
        {"about badge on again", "sysvar __WIDGETSYSDISABLE__=true;\r\n", "var a=1;\r\n",
         [](const std::string&) { return !GetAboutBadgeOff(); }},
        {"a drag that the first window never saw end", "var a=1;\r\n", "var a=1;\r\n",
         [](const std::string&) { return !GetDragging(); },
         [] { DragStart(nullptr, mbLeft, 0, 0, 0); }},
    };
    for (const Case& c : cases) {
        TempDir firstDir, secondDir;
        TForm3 host(nullptr);
        host.OnDemandRun(Script(firstDir, c.firstVars));
        if (c.afterFirst) c.afterFirst();
        host.OnDemandRun(Script(secondDir, c.secondVars));
        EXPECT_TRUE(c.clean(ExtractFilePath(secondDir.path() + "/s.tvo"))) << c.what;
    }
}

}  // namespace

// Built-in "@" functions and the Windows version texts, the records given through the
// platform's version seam.
#include "Classes.h"
#include "Compilator.h"
#include "Controls.h"
#include "Forms.h"
#include "OSVersion.h"
#include "RunState.h"
#include "StdCtrls.h"
#include "WinFunctions.h"
#include "XEvents.h"
#include "XFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Checks how a version record becomes a numeric code, a name and a details line, and what text,
// kind or error an "@" function gives back. The WindowsVersion tests hand records built by Record
// straight to the conversion functions. The Functions tests go through process-wide state instead,
// the stored version record and the current window, which the fixture clears on both sides of a
// test. They evaluate either through EvaluateValue, which gives text, or through EvalFunction,
// which gives a typed result.
TOSVersionInfo Record(uint32_t major, uint32_t minor, uint32_t platform = VER_PLATFORM_WIN32_NT,
                      uint32_t build = 0, const std::string& csd = "") {
    TOSVersionInfo r;
    r.MajorVersion = major;
    r.MinorVersion = minor;
    r.PlatformId = platform;
    r.BuildNumber = build;
    r.CSDVersion = csd;
    return r;
}

// Leaves no version record and no run state behind.
class Functions : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        SetOSVersionRecord(std::nullopt);
        ResetRunState();
    }
    void TearDown() override {
        SetOSVersionRecord(std::nullopt);
        ResetRunState();
    }
    static std::string Text(const std::string& function) { return EvaluateValue(function); }
};

TEST(WindowsVersion, CodeAndNameTables) {
    struct Case { uint32_t major, minor, platform; int32_t code; const char* name; };
    // Major 4 depends on the platform: 4.0 gives 4100 for platform 2 but 4000 for 0 and 1, and on
    // platform 1 minors 10, 90 and 190 are added to 4000. Major 6 gives 6000 for each minor
    // listed. Majors 0, 1, 8, 10 and the largest value share code 1, so version 10.0 is named as
    // 1.0.
    const Case cases[] = {
        {0, 0, 2, 1, "Microsoft Windows 1.0 Platform"},
        {1, 5, 2, 1, "Microsoft Windows 1.0 Platform"},
        {8, 0, 2, 1, "Microsoft Windows 1.0 Platform"},
        {10, 0, 2, 1, "Microsoft Windows 1.0 Platform"},
        {0xFFFFFFFF, 0, 2, 1, "Microsoft Windows 1.0 Platform"},
        {2, 7, 0, 2100, "Microsoft Windows 2.0 Platform"},
        {3, 51, 2, 3051, "Microsoft Windows NT 3.51"},
        {3, 10, 0, 3000, "Microsoft Windows 3.0 Platform"},
        {4, 0, 1, 4000, "Microsoft Windows 95"},
        {4, 0, 0, 4000, "Microsoft Windows 95"},
        {4, 0, 2, 4100, "Microsoft Windows NT 4.0"},
        {4, 10, 1, 4010, "Microsoft Windows 98"},
        {4, 90, 1, 4090, "Microsoft Windows Me"},
        {4, 190, 1, 4190, "Microsoft Windows Me"},
        {4, 3, 1, 0, "Unknown Microsoft Windows version"},
        {5, 0, 2, 5000, "Microsoft Windows 2000"},
        {5, 1, 2, 5100, "Microsoft Windows XP"},
        {5, 2, 2, 5200, "Microsoft Windows 2003"},
        {5, 3, 2, 0, "Unknown Microsoft Windows version"},
        {6, 0, 2, 6000, "Microsoft Windows Vista"},
        {6, 1, 2, 6000, "Microsoft Windows Vista"},
        {6, 3, 2, 6000, "Microsoft Windows Vista"},
        {7, 9, 2, 7000, "Microsoft Windows 7"},
    };
    for (const Case& c : cases) {
        const TOSVersionInfo r = Record(c.major, c.minor, c.platform);
        EXPECT_EQ(WindowsVersionCode(r), c.code) << c.major << "." << c.minor << " id " << c.platform;
        // The name is looked up from the expected code, not the computed one, so a wrong code and
        // a wrong name fail separately.
        EXPECT_EQ(WindowsVersionName(c.code), c.name) << c.code;
    }
}

TEST(WindowsVersion, NameRangesAtTheirEdges) {
    // Some names cover a range and others a single code. 3050 and 3052 are both Windows 3.0 while
    // 3051 between them is NT 3.51; 4001 is unknown although 4000 is Windows 95; 5089 still counts
    // as 2000 and 5090 no longer does.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Unknown Microsoft Windows version"},   {-1, "Unknown Microsoft Windows version"},
        {999, "Microsoft Windows 1.0 Platform"},    {1000, "Microsoft Windows 2.0 Platform"},
        {2999, "Microsoft Windows 2.0 Platform"},   {3050, "Microsoft Windows 3.0 Platform"},
        {3052, "Microsoft Windows 3.0 Platform"},   {3999, "Microsoft Windows 3.0 Platform"},
        {4001, "Unknown Microsoft Windows version"}, {5089, "Microsoft Windows 2000"},
        {5090, "Unknown Microsoft Windows version"}, {7001, "Unknown Microsoft Windows version"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(WindowsVersionName(code), name) << code;
}

TEST(WindowsVersion, DetailsLine) {
    EXPECT_EQ(WindowsVersionDetails(Record(5, 1, 2, 2600, "Service Pack 3")), "Windows 5.1 (Build 2600 Service Pack 3)");
    // With no service pack text the blank after the build number stays, hence "6000 )".
    EXPECT_EQ(WindowsVersionDetails(Record(6, 0, 2, 6000)), "Windows 6.0 (Build 6000 )");
    // Unsigned, the whole build field.
    EXPECT_EQ(WindowsVersionDetails(Record(0xFFFFFFFF, 0, 2, 0xF0000001)), "Windows 4294967295.0 (Build 4026531841 )");
}

// The code and name fall back to 0 and the unknown text, but the details are empty rather than a
// line full of zeros.
TEST_F(Functions, WithoutAVersionRecordTheVersionIsUnknownAndTheDetailsEmpty) {
    EXPECT_EQ(GetWindowsVersionCode(), 0);
    EXPECT_EQ(GetWindowsVersionName(), "Unknown Microsoft Windows version");
    EXPECT_EQ(GetWindowsVersionDetails(), "");
    EXPECT_EQ(Text("@windowsversion"), "Unknown Microsoft Windows version");
    EXPECT_EQ(Text("@windowsdetails"), "");
}

TEST_F(Functions, VersionFunctionsReadTheRecordOnEveryCall) {
    SetOSVersionRecord(Record(5, 1, 2, 2600, "Service Pack 3"));
    EXPECT_EQ(Text("@windowsversion"), "Microsoft Windows XP");
    EXPECT_EQ(Text("@S:windowsversion"), "Microsoft Windows XP");
    EXPECT_EQ(Text("@windowsdetails"), "Windows 5.1 (Build 2600 Service Pack 3)");
    // The record is replaced between evaluations, so a value remembered from the first call would
    // still say XP. The 300 characters are there to overrun the text field.
    SetOSVersionRecord(Record(6, 1, 2, 7601, std::string(300, 'x')));
    EXPECT_EQ(Text("@windowsversion"), "Microsoft Windows Vista");
    // The record's text field holds 127 characters.
    EXPECT_EQ(Text("@windowsdetails"), "Windows 6.1 (Build 7601 " + std::string(127, 'x') + ")");
}

TEST_F(Functions, TextFunctionsAndPrefixes) {
    // Names must match exactly, in letter case and without a trailing blank. "@S:" may be repeated
    // and may stand before "B:" or "I:", but a second "@" after it is not accepted. An unknown
    // name gives the unknown text, False or 0, depending on the kind asked for. Random bounds of
    // 1, 0 and below give 0.
    const std::pair<const char*, std::string> cases[] = {
        {"@ver_tvk_studio", "version 0.3"},
        {"@ver_tvk_compilator", "version 0.5.1"},
        {"@vm_test_function", "THIS IS VM_TEST_FUNCTION"},
        {"@copyright", CopyrightLine},
        {"@S:ver_tvk_studio", "version 0.3"},
        {"@S:S:S:ver_tvk_studio", "version 0.3"},
        {"@S:@windowsversion", "Uknown function"},
        {"@WindowsVersion", "Uknown function"},
        {"@random", "Uknown function"},
        {"@gettrue", "Uknown function"},
        {"@", "Uknown function"},
        {"@S:", "Uknown function"},
        {"@S", "Uknown function"},
        {"@ver_tvk_studio ", "Uknown function"},
        {"@B:gettrue", "True"},
        {"@B:getfalse", "False"},
        {"@B:other", "False"},
        {"@S:B:gettrue", "True"},
        {"@S:I:random(1)", "0"},
        {"@I:random(0)", "0"},
        {"@I:random(-5)", "0"},
        {"@I:other", "0"},
        {"@I:", "0"},
        {"@I:S:random", "0"},
    };
    for (const auto& [function, result] : cases) EXPECT_EQ(Text(function), result) << function;
}

TEST_F(Functions, ResultKinds) {
    // The prefix decides the kind: "@B:" boolean, "@I:" integer, none text.
    EXPECT_EQ(EvalFunction("@B:gettrue").Kind, frBoolean);
    EXPECT_TRUE(EvalFunction("@B:gettrue").Boolean);
    EXPECT_EQ(EvalFunction("@I:random(1)").Kind, frInteger);
    EXPECT_EQ(EvalFunction("@copyright").Kind, frText);
    // A truth-valued property reads the text "True" as false.
    EXPECT_FALSE(TextToBool(Text("@B:gettrue")));
}

TEST_F(Functions, RandomNumbersStayInRangeAndDiffer) {
    // Without brackets the bound is 1920, and a bound may be written in hexadecimal: 0x10 is 16.
    const std::pair<const char*, int> bounds[] = {{"@I:random", 1920}, {"@I:random(6)", 6}, {"@I:random(100)", 100},
                                                  {"@I:random(2147483647)", 2147483647}, {"@I:random(0x10)", 16}};
    for (const auto& [function, bound] : bounds) {
        // Distinct values are counted against the smaller of the bound and 50: all 6 must turn up
        // for random(6), but 50 out of 200 draws are enough for random(100).
        std::set<int32_t> seen;
        for (int i = 0; i < 200; ++i) {
            const int32_t r = EvalFunction(function).Integer;
            ASSERT_GE(r, 0) << function;
            ASSERT_LT(r, bound) << function;
            seen.insert(r);
        }
        // Calls within one clock tick draw on: no run of equal numbers.
        EXPECT_GE(seen.size(), std::min<size_t>(static_cast<size_t>(bound), 50)) << function;
    }
    // With 500 even draws, missing one of six values is practically impossible, so this shows that
    // both ends, 0 and 5, are reached.
    std::set<int32_t> six;
    for (int i = 0; i < 500; ++i) six.insert(EvalFunction("@I:random(6)").Integer);
    EXPECT_EQ(six.size(), 6u);
}

TEST_F(Functions, RandomBoundThatIsNoIntegerIsTheConversionError) {
    // The bound is the text between the opening bracket and the last character, taken untrimmed:
    // "6 " fails because of its blank, and a missing bound fails as empty text. 99999999999 does
    // not fit 32 bits. The 100000 nines must come back whole in the message.
    const std::pair<std::string, std::string> cases[] = {
        {"@I:random(x)", "x"},
        {"@I:random(99999999999)", "99999999999"},
        {"@I:random()", ""},
        {"@I:random(", ""},
        {"@I:random(6 )", "6 "},
        {"@I:random(" + std::string(100000, '9') + ")", std::string(100000, '9')},
    };
    for (const auto& [function, bound] : cases) {
        try {
            EvalFunction(function);
            // Reached when nothing was thrown; the cut to 40 characters keeps the longest case
            // from flooding the output.
            ADD_FAILURE() << "no error for " << function.substr(0, 40);
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + bound + "' is not a valid integer value");
        }
    }
    // The final character is dropped unchecked.
    EXPECT_LT(EvalFunction("@I:random(6]").Integer, 6);
}

TEST_F(Functions, LongPrefixChainsEndInTime) {
    // Starting from one character and adding two at a time, the loop stops at 1048577 characters,
    // which is 524288 prefixes. Recursion per prefix could exhaust the stack here, and copying the
    // rest at each step would take quadratic time.
    std::string chain = "@";
    while (chain.size() < (1u << 20)) chain += "S:";
    EXPECT_EQ(Text(chain + "ver_tvk_studio"), "version 0.3");
    EXPECT_EQ(Text(chain), "Uknown function");
    EXPECT_EQ(Text(chain + "I:random(1)"), "0");
    // Only "@S:" nests: "@I:" and "@B:" are read once.
    EXPECT_EQ(Text("@I:I:random"), "0");
}

TEST_F(Functions, GetFromReadsAnEditOfTheCurrentWindow) {
    // No current window, or no such component: the empty text.
    EXPECT_EQ(Text("@getfrom(Edit1)"), "");
    // Declared before its components, which it owns and destroys along with itself at the end of
    // the test.
    TForm form(nullptr);
    SetCurrentForm(&form);
    EXPECT_EQ(Text("@getfrom(Edit1)"), "");
    auto* edit = new TEdit(&form);
    edit->SetName("Edit1");
    edit->SetText("first");
    EXPECT_EQ(Text("@getfrom(Edit1)"), "first");
    // The edit is read at each evaluation, and its name is matched without regard to letter case.
    edit->SetText("second");
    EXPECT_EQ(Text("@S:getfrom(EDIT1)"), "second");
    // A component that exists but is not an edit raises the cast error, unlike a missing one,
    // which gives empty text.
    auto* other = new TButton(&form);
    other->SetName("Other1");
    try {
        Text("@getfrom(other1)");
        ADD_FAILURE() << "no error";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.Message(), "Invalid class typecast");
    }
}

}  // namespace

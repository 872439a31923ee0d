#include "Avi.h"
#include "Classes.h"
#include "Graphics.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

TEST(StrToInt, AcceptsAndRejects) {
    struct Case { const char* text; bool ok; int32_t value; };
    // Leading blanks are skipped, but a trailing one or a tab is an error. Hexadecimal covers the
    // full 32 bits, so 0XFFFFFFFF wraps to -1 while decimal 2147483648 is refused. The limit is on
    // the value and not on the number of digits: "$000000001" has nine and gives 1, "$123456789"
    // has nine too and overflows.
    const Case cases[] = {
        {"0", true, 0},          {"42", true, 42},         {"  -17", true, -17},
        {"+5", true, 5},         {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},                   {"2147483648", false, 0},
        {"-2147483649", false, 0},                          {"$FF", true, 255},
        {"x10", true, 16},       {"X10", true, 16},        {"0x7fffffff", true, 0x7fffffff},
        {"0XFFFFFFFF", true, -1}, {"$123456789", false, 0}, {"-$10", true, -16},
        {"", false, 0},          {" ", false, 0},          {"12 ", false, 0},
        {"1a", false, 0},        {"$", false, 0},          {"0x", false, 0},
        {"--1", false, 0},       {"\t1", false, 0},        {"1.0", false, 0},
        {"00012", true, 12},     {"$000000001", true, 1},  {"0x0000FFFFFFFF", true, -1},
        {"$1000000000", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        // The output is compared on success alone; what it holds after a refusal is left open.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(StrToInt, ErrorText) {
    try {
        StrToInt("abc");
        // Reached when nothing was thrown, so a missing exception fails the test too.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
    }
}

TEST(StrToFloat, AcceptsAndRejects) {
    struct Case { const char* text; bool ok; double value; };
    // Blanks are accepted on both sides here, unlike for integers. A digit on one side of the
    // point is enough, but the point alone is not. The forms that the C library's strtod would
    // take, "inf", "nan" and "0x10", are refused, and so is 1e999, which is beyond a double.
    const Case cases[] = {
        {"1", true, 1},        {"1.5", true, 1.5},   {" -2.25 ", true, -2.25},
        {".5", true, 0.5},     {"5.", true, 5},      {"1e3", true, 1000},
        {"1.5E-2", true, 0.015}, {"", false, 0},     {".", false, 0},
        {"1,5", false, 0},     {"1e", false, 0},     {"inf", false, 0},
        {"nan", false, 0},     {"0x10", false, 0},   {"1e999", false, 0},
    };
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            // Allows for the last bits of rounding, as 0.015 has no exact binary form.
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    try {
        StrToFloat("x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid floating point value");
    }
}

TEST(Strings, OneBasedHelpers) {
    // Positions count from 1, so 2 is the 'b'.
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    // A start below 1 is moved to 1 without shortening the count; otherwise the result would be
    // "a".
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(Copy("abcdef", 3, -1), "");
    EXPECT_EQ(Pos("cd", "abcdef"), 3);
    // 0 means not found, which cannot be mistaken for a position since those begin at 1. An empty
    // search text is not found either.
    EXPECT_EQ(Pos("x", "abcdef"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    // The search starts at position 2, but the result still counts from the start of the whole
    // text.
    EXPECT_EQ(PosEx("a", "abca", 2), 4);
    // Letters outside ASCII stay as they are, so the bytes of a text in some code page are not
    // altered.
    EXPECT_EQ(LowerCase("AbC\xC8"), "abc\xC8");
    EXPECT_EQ(UpperCase("aBc\xE8"), "ABC\xE8");
    EXPECT_EQ(Trim(" \t x y \r"), "x y");
}

TEST(Files, PathParts) {
    // The path part keeps its last separator, so path and name can be joined again as they are.
    // Both slashes and a drive's colon count as separators.
    EXPECT_EQ(ExtractFilePath("C:\\a\\b.tvo"), "C:\\a\\");
    EXPECT_EQ(ExtractFilePath("a/b/c.tvo"), "a/b/");
    EXPECT_EQ(ExtractFilePath("c:x.tvo"), "c:");
    EXPECT_EQ(ExtractFilePath("x.tvo"), "");
    EXPECT_EQ(ExtractFileName("a\\b/c.tvo"), "c.tvo");
    // The dot belongs to the folder, and the name after the last separator has none.
    EXPECT_EQ(ExtractFileExt("a.b\\c"), "");
    EXPECT_EQ(ExtractFileExt("a\\c.TVO"), ".TVO");
}

TEST(Files, WindowsLikeLookup) {
    TempDir dir;
    dir.write("Samples/Hello.tvo", "x");
    EXPECT_TRUE(FileExists(dir.path() + "/Samples/Hello.tvo"));
    EXPECT_TRUE(FileExists(dir.path() + "\\samples\\HELLO.TVO"));
    EXPECT_FALSE(FileExists(dir.path() + "/samples/hello.tv"));
    EXPECT_FALSE(FileExists(dir.path() + "/samples"));  // a folder is not a file
    EXPECT_TRUE(DirectoryExists(dir.path() + "/SAMPLES"));
    EXPECT_EQ(ResolvePath(dir.path() + "\\samples\\hello.tvo"), dir.path() + "/Samples/Hello.tvo");
    // a new name keeps its letters; the folders before it are still found
    EXPECT_EQ(ResolvePath(dir.path() + "/samples/New.tvo"), dir.path() + "/Samples/New.tvo");
    EXPECT_EQ(ResolvePath(dir.path() + "\\SAMPLES\\new.txt"), dir.path() + "/Samples/new.txt");
    EXPECT_TRUE(ForceDirectories(dir.path() + "/samples/Sub/deeper"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/Samples/Sub/deeper"));
}

TEST(TextFile, LineBreakRules) {
    struct Case { std::string text; std::vector<std::string> lines; };
    // LF ends a line and a CR is dropped wherever it stands, so "a\rb" is one line "ab". A final
    // break adds no empty line. The byte 0x1A ends the text; its literal is split because the 'c'
    // after it would be read as another hexadecimal digit. A zero byte is ordinary content, hence
    // the strings with an explicit length.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\n", {"ab"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\nb\x1a" "c\nd", {"a", "b"}},
        {"\r", {""}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(SplitTextLines(c.text), c.lines);
        std::string path = dir.write("t.txt", c.text);
        EXPECT_EQ(ReadTextLines(path), c.lines);
    }
}

TEST(TextFile, Errors) {
    TempDir dir;
    try {
        ReadTextLines(dir.path() + "/missing.txt");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "File not found");
    }
    EXPECT_THROW(ReadTextLines(dir.path()), EInOutError);
    std::string out = dir.path() + "/w.txt";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    WriteTextLinesAndClose(fd, {"a", "b"});
    EXPECT_EQ(ReadTextLines(out), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ReadFileBytes(out), "a\r\nb\r\n");
}

// Every reader opens through one function: only regular files are read, and nothing that
// would block (a pipe without a writer, a terminal) holds the program up.
TEST(ReadingFiles, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = dir.path() + "/pipe";
    // A pipe with no writer: a plain blocking open for reading would wait on it forever, and the
    // test would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = dir.write("f.txt", std::string("a\0b\r\nc", 6));
    struct Case { std::string path; const char* error; };
    const Case cases[] = {
        {file, nullptr},
        {dir.path(), "File access denied"},
        {fifo, "File access denied"},
        {"/dev/null", "File access denied"},
        {dir.path() + "/missing", "File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Runs both readers over each path, the raw one first and then the one that splits lines,
        // since both must refuse with the same message.
        for (int reader = 0; reader < 2; ++reader) {
            try {
                if (reader == 0)
                    EXPECT_EQ(ReadFileBytes(c.path), std::string("a\0b\r\nc", 6));
                else
                    EXPECT_EQ(ReadTextLines(c.path), (std::vector<std::string>{std::string("a\0b", 3), "c"}));
                // Reached when the reader returned, so the case must be one that expects no error.
                EXPECT_EQ(c.error, nullptr);
            } catch (const EInOutError& e) {
                // Must be an ASSERT: going on with a null pointer would compare the message with
                // it as a string.
                ASSERT_NE(c.error, nullptr) << e.Message();
                EXPECT_EQ(e.Message(), c.error);
            }
        }
    }
    // The limit includes its own value: the file has 6 bytes, so 6 passes and 5 throws.
    EXPECT_EQ(ReadFileBytes(file, 6).size(), 6u);
    EXPECT_THROW(ReadFileBytes(file, 5), EInOutError);

    // the picture and clip readers open their files the same way
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile(fifo);
        ADD_FAILURE() << "a pipe was read as a picture";
    } catch (const EFOpenError& e) {
        // The picture reader wraps the reason in its own message with the file's name.
        EXPECT_EQ(e.Message(), "Cannot open file \"" + fifo + "\". File access denied");
    }
    TAviClip clip;
    EXPECT_THROW(clip.LoadFromFile(fifo), Exception);
}

// A file is read whole and within the bound whether its size is told (a file on disk,
// larger than any one read) or not (a process file, told as empty).
TEST(ReadingFiles, WholeFileWhetherItsSizeIsToldOrNot) {
    TempDir dir;
    std::string big(200001, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    const std::string bigFile = dir.write("big.bin", big);
    std::string cmdline;
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        cmdline.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(cmdline.empty());
    struct Case { std::string path; uint64_t maxSize; std::string bytes; bool fits; };
    const Case cases[] = {
        {bigFile, UINT64_MAX, big, true},
        {bigFile, big.size(), big, true},
        {bigFile, big.size() - 1, "", false},
        {"/proc/self/cmdline", UINT64_MAX, cmdline, true},
        {"/proc/self/cmdline", cmdline.size(), cmdline, true},
        {"/proc/self/cmdline", cmdline.size() - 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " within " + std::to_string(c.maxSize));
        if (c.fits)
            EXPECT_TRUE(ReadFileBytes(c.path, c.maxSize) == c.bytes);
        else
            EXPECT_THROW(ReadFileBytes(c.path, c.maxSize), EInOutError);
    }
}

TEST(Components, NamesAndOwnership) {
    auto* owner = new TComponent(nullptr);
    auto* a = new TComponent(owner);
    a->SetName("Label1");
    auto* b = new TComponent(owner);
    // Names are compared without regard to case, both when looking one up and when checking for
    // duplicates under the same owner.
    EXPECT_EQ(owner->FindComponent("LABEL1"), a);
    try {
        b->SetName("label1");
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named label1 already exists");
    }
    // A name must not begin with a digit or contain a blank, a hyphen or a byte outside ASCII.
    // After each refusal the component can be tried again with the next name.
    for (const char* bad : {"1abc", "a b", "a-b", "\xC8x"}) {
        try {
            b->SetName(bad);
            FAIL() << bad;
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message(), std::string("''") + bad + "'' is not a valid component name");
        }
    }
    TWeak<TComponent> weak(a);
    EXPECT_EQ(weak.get(), a);
    // Deleting the owner deletes the components it owns, and the weak reference to one of them
    // becomes null by itself.
    delete owner;
    EXPECT_EQ(weak.get(), nullptr);
    struct TOther : TComponent { using TComponent::TComponent; };
    TComponent plain(nullptr);
    try {
        // The object is a plain TComponent and not a TOther, so the checked cast must throw and
        // not hand back a wrong pointer.
        CastTo<TOther>(&plain);
        FAIL();
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.Message(), "Invalid class typecast");
    }
}

// The native-code file: its content, its place, and the refusals that keep another
// user from steering the write.
#include "NativeCodeFile.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Keeps the temporary-folder variables of the process as they were.
class NativeCodeFile : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"TEMP", "TMPDIR", "XDG_RUNTIME_DIR"}) {
            const char* v = std::getenv(name);
            // nullopt records that the variable was unset, so that TearDown removes it again
            // instead of leaving it set to an empty text.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        // TEMP is asked first, so pointing it at the test's own folder is enough to keep the
        // writes there, whatever XDG_RUNTIME_DIR holds.
        setenv("TEMP", temp_.path().c_str(), 1);
        unsetenv("TMPDIR");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    std::string Folder() const { return temp_.path() + "/TVKSCRIPT"; }
    std::string File() const { return Folder() + "/TVKNATCODE_"; }

    TempDir temp_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(NativeCodeFile, Content) {
    const struct {
        TLineArray lines;
        const char* bytes;
    } cases[] = {
        {{"BEGIN VAR", "var x=1;", "END VAR"}, "BEGIN VAR\r\nvar x=1;\r\nEND VAR\r\n"},
        {{"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {{"\xE8\xE1rka \t"}, "\xE8\xE1rka \t\r\n"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        WriteNativeCodeFile(ViewsOf(c.lines));  // each write replaces the last
        EXPECT_EQ(ReadFileBytes(File()), c.bytes);
    }
    EXPECT_EQ(NativeCodeFileName(), File());
}

// Big native code goes out in pieces: what is written is still every line with its CR LF,
// also around lines longer than any piece and lines that meet a piece's end.
TEST_F(NativeCodeFile, BigContentComesOutWhole) {
    auto many = [](size_t count, size_t length) {
        TLineArray lines;
        for (size_t i = 0; i < count; ++i) lines.push_back(std::string(length, static_cast<char>('a' + i % 26)));
        return lines;
    };
    auto joined = [](TLineArray first, const TLineArray& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const struct {
        const char* name;
        TLineArray lines;
    } cases[] = {
        {"short lines over several pieces", many(200000, 13)},
        {"lines of every length up to 3000", [] {
             TLineArray lines;
             for (size_t n = 0; n < 3000; ++n) lines.push_back(std::string(n, 'x'));
             return lines;
         }()},
        {"one line of 3 MB among short ones", joined(joined(many(5, 7), many(1, 3 << 20)), many(5, 7))},
        {"long lines one after the other", many(12, 300000)},
    };
    for (const auto& c : cases) {
        WriteNativeCodeFile(ViewsOf(c.lines));
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\r\n";
        EXPECT_TRUE(ReadFileBytes(File()) == expected) << c.name;
    }
}

// Writing again what the file holds leaves the file itself alone (the same inode), with
// every step around it still taken; anything that differs, in the bytes or in the mode,
// replaces it.
TEST_F(NativeCodeFile, SameTextLeavesTheFileAsItIs) {
    TLineArray lines;
    for (int i = 0; i < 60000; ++i) lines.push_back("line " + std::to_string(i));
    auto changed = [&](size_t at) {
        TLineArray other = lines;
        other[at].back() = 'x';
        return other;
    };
    auto bytesOf = [](const TLineArray& of) {
        std::string bytes;
        for (const std::string& line : of) bytes += line + "\r\n";
        return bytes;
    };
    const mode_t newMode = 0600 & ~ProcessFileMask();
    const struct {
        const char* name;
        std::function<void()> change;  // done to the written file before the second write
        TLineArray second;
        bool kept;
    } cases[] = {
        {"same lines", [] {}, lines, true},
        {"a new file left by a killed run", [&] { temp_.write("TVKSCRIPT/TVKNATCODE_.new", "half"); }, lines, true},
        {"the folder opened up", [&] { ::chmod(Folder().c_str(), 0755); }, lines, true},
        {"a byte differs in the first piece", [] {}, changed(3), false},
        {"a byte differs in the last piece", [] {}, changed(lines.size() - 1), false},
        {"a line fewer", [] {}, TLineArray(lines.begin(), lines.end() - 1), false},
        {"the file has more at its end", [&] { std::ofstream(File(), std::ios::app) << "x\r\n"; }, lines, false},
        {"the file changed in place", [&] { std::fstream(File(), std::ios::in | std::ios::out) << "LINE"; }, lines,
         false},
        {"the file's mode changed", [&] { ::chmod(File().c_str(), 0644); }, lines, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Folder());
        WriteNativeCodeFile(ViewsOf(lines));
        c.change();
        struct stat before, after;
        ASSERT_EQ(::stat(File().c_str(), &before), 0);
        WriteNativeCodeFile(ViewsOf(c.second));
        ASSERT_EQ(::stat(File().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
        EXPECT_TRUE(ReadFileBytes(File()) == bytesOf(c.second));
        EXPECT_EQ(after.st_mode & 07777, newMode);
        EXPECT_FALSE(FileExists(File() + ".new"));
        ASSERT_EQ(::stat(Folder().c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0700u);
    }
}

TEST_F(NativeCodeFile, PlaceFollowsTheTemporaryFolder) {
    TempDir other;
    // TEMP is a Linux path, taken as written: a backslash is part of a name, and a folder
    // in other letter case is not the same folder
    ASSERT_EQ(::mkdir((temp_.path() + "/sub").c_str(), 0700), 0);
    for (const std::string& temp : {temp_.path() + "\\sub", temp_.path() + "/SUB"}) {
        SCOPED_TRACE(temp);
        setenv("TEMP", temp.c_str(), 1);
        EXPECT_THROW(WriteNativeCodeFile({"x"}), EInOutError);
        // The exception alone would not show whether a folder had been made in the wrong place
        // first, so the real sub folder is looked at as well.
        EXPECT_FALSE(DirectoryExists(temp_.path() + "/sub/TVKSCRIPT"));
    }
    // what the program appends follows the script's rules: an existing folder and file in
    // other letter case are used
    setenv("TEMP", (temp_.path() + "/sub").c_str(), 1);
    // The folder and the file exist with other letter case before the write. The returned name and
    // the replaced bytes together show that this pair was used and no second one made beside it.
    ASSERT_EQ(::mkdir((temp_.path() + "/sub/tvkScript").c_str(), 0700), 0);
    temp_.write("sub/tvkScript/tvknatcode_", "old");
    WriteNativeCodeFile({"x"});
    EXPECT_EQ(NativeCodeFileName(), temp_.path() + "/sub/tvkScript/tvknatcode_");
    EXPECT_EQ(ReadFileBytes(temp_.path() + "/sub/tvkScript/tvknatcode_"), "x\r\n");

    // From here the variables are taken away one by one to show the order in which they are asked:
    // TEMP, TMPDIR, XDG_RUNTIME_DIR, then /tmp. Each step needs the earlier ones unset, or they
    // would still decide the place.
    unsetenv("TEMP");
    setenv("TMPDIR", other.path().c_str(), 1);
    EXPECT_EQ(NativeCodeFileName(), other.path() + "/TVKSCRIPT/TVKNATCODE_");
    WriteNativeCodeFile({"y"});
    EXPECT_EQ(ReadFileBytes(NativeCodeFileName()), "y\r\n");

    // then the user's private runtime folder
    unsetenv("TMPDIR");
    TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    EXPECT_EQ(NativeCodeFileName(), runtime.path() + "/TVKSCRIPT/TVKNATCODE_");
    WriteNativeCodeFile({"z"});
    EXPECT_EQ(ReadFileBytes(NativeCodeFileName()), "z\r\n");

    // none set: a folder of this user in /tmp, never the root folder
    unsetenv("XDG_RUNTIME_DIR");
    // The effective user id is part of the name, so two users get different folders; for id 1000
    // it is /tmp/TVKSCRIPT-1000. The test asks for the name and writes nothing there, so the real
    // /tmp stays as it was.
    std::string own = "/tmp/TVKSCRIPT-" + std::to_string(::geteuid()) + "/TVKNATCODE_";
    EXPECT_EQ(NativeCodeFileName(), own);
}

TEST_F(NativeCodeFile, FolderIsMadePrivate) {
    WriteNativeCodeFile({"x"});
    struct stat st;
    ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
    // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits, so the
    // mode has to be exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // The folder is opened to others between two writes. The second write has to narrow 0755 back
    // to 0700 and still replace the file's content.
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    WriteNativeCodeFile({"y"});
    ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(ReadFileBytes(File()), "y\r\n");
}

struct Refusal {
    const char* name;
    // Prepares the temporary folder before the write. It gets the path of a victim file that must
    // come through unchanged, and it returns void because the ASSERT macros inside it need that.
    std::function<void(const std::string& temp, const std::string& victim)> plant;
};

TEST_F(NativeCodeFile, Refusals) {
    const Refusal cases[] = {
        {"folder is a link",
         [](const std::string& temp, const std::string& victim) {
             // Two links in a row: TVKSCRIPT leads to a real folder, and the file name in there
             // leads on to the victim. A writer that followed both would overwrite the victim.
             ASSERT_EQ(::mkdir((temp + "/elsewhere").c_str(), 0700), 0);
             ASSERT_EQ(::symlink((temp + "/elsewhere").c_str(), (temp + "/TVKSCRIPT").c_str()), 0);
             ASSERT_EQ(::symlink(victim.c_str(), (temp + "/elsewhere/TVKNATCODE_").c_str()), 0);
         }},
        {"file is a link",
         [](const std::string& temp, const std::string& victim) {
             ASSERT_EQ(::mkdir((temp + "/TVKSCRIPT").c_str(), 0700), 0);
             ASSERT_EQ(::symlink(victim.c_str(), (temp + "/TVKSCRIPT/TVKNATCODE_").c_str()), 0);
         }},
        {"file is a folder",
         [](const std::string& temp, const std::string&) {
             ASSERT_EQ(::mkdir((temp + "/TVKSCRIPT").c_str(), 0700), 0);
             ASSERT_EQ(::mkdir((temp + "/TVKSCRIPT/TVKNATCODE_").c_str(), 0700), 0);
         }},
        {"file is a second name of another file",
         [](const std::string& temp, const std::string& victim) {
             ASSERT_EQ(::mkdir((temp + "/TVKSCRIPT").c_str(), 0700), 0);
             // A hard link opens like any regular file and is no symbolic link; what sets it apart
             // is its link count of 2.
             ASSERT_EQ(::link(victim.c_str(), (temp + "/TVKSCRIPT/TVKNATCODE_").c_str()), 0);
         }},
        {"file is a pipe",
         [](const std::string& temp, const std::string&) {
             ASSERT_EQ(::mkdir((temp + "/TVKSCRIPT").c_str(), 0700), 0);
             // Opening a pipe for writing normally waits for a reader, and none comes here. The
             // case therefore also shows that the refusal arrives without hanging.
             ASSERT_EQ(::mkfifo((temp + "/TVKSCRIPT/TVKNATCODE_").c_str(), 0600), 0);
         }},
        {"folder is a file",
         [](const std::string& temp, const std::string&) {
             std::ofstream(temp + "/TVKSCRIPT") << "x";
         }},
        {"temporary folder is missing",
         [](const std::string& temp, const std::string&) { setenv("TEMP", (temp + "/missing").c_str(), 1); }},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // TEMP still names a folder of the case before, so it goes back to the fixture's folder
        // until the new TempDir exists.
        setenv("TEMP", temp_.path().c_str(), 1);
        TempDir temp;
        setenv("TEMP", temp.path().c_str(), 1);
        std::string victim = temp.write("victim", "precious");
        c.plant(temp.path(), victim);
        EXPECT_THROW(WriteNativeCodeFile({"x"}), EInOutError);
        // Checked in addition to the exception, since a write could damage the victim first and
        // fail afterwards.
        EXPECT_EQ(ReadFileBytes(victim), "precious");
    }
}

TEST_F(NativeCodeFile, FolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    ASSERT_EQ(::mkdir(Folder().c_str(), 0777), 0);
    // The test runs as root here, whom permission bits do not stop, so the refusal has to come
    // from looking at the owner. Any id other than 0 makes the folder foreign.
    ASSERT_EQ(::chown(Folder().c_str(), 4242, 4242), 0);
    try {
        WriteNativeCodeFile({"x"});
        ADD_FAILURE() << "written into a foreign folder";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "File access denied: folder \"" + Folder() + "\"");
    }
    EXPECT_FALSE(FileExists(File()));
}

// Another user's file, planted while the folder was open to all, is not written into.
TEST_F(NativeCodeFile, FileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
    temp_.write("TVKSCRIPT/TVKNATCODE_", "theirs");
    // Mode 0666 would let anybody write, and the folder belongs to the caller with mode 0700, so
    // the owner of the file is the one thing left to refuse.
    ASSERT_EQ(::chmod(File().c_str(), 0666), 0);
    ASSERT_EQ(::chown(File().c_str(), 4242, 4242), 0);
    try {
        WriteNativeCodeFile({"secret"});
        ADD_FAILURE() << "written into another user's file";
    } catch (const EInOutError& e) {
        // Unlike the refusal of a foreign folder, this message names no path.
        EXPECT_EQ(e.Message(), "File access denied");
    }
    EXPECT_EQ(ReadFileBytes(File()), "theirs");
}

// A write that fails part way (a full disk) leaves the last file whole and no new file.
TEST_F(NativeCodeFile, FailedWriteKeepsTheLastFile) {
    WriteNativeCodeFile({"first"});
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write call fails with an error instead, as it would on a full disk.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit goes down, so the old value can be set again afterwards. The new text
    // has 16 bytes with its line end, so the write cannot get past the fourth byte.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(WriteNativeCodeFile({"second, longer"}), EInOutError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The old content is 7 bytes long. Truncating the file and writing into it would have left at
    // most 4 bytes of the new text here.
    EXPECT_EQ(ReadFileBytes(File()), "first\r\n");
    EXPECT_FALSE(FileExists(File() + ".new"));
    WriteNativeCodeFile({"third"});
    EXPECT_EQ(ReadFileBytes(File()), "third\r\n");
}

// Descriptors of this process open on the file that fd is open on.
int OpenDescriptorsOf(int fd) {
    struct stat target;
    if (::fstat(fd, &target) != 0) return 0;
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st;
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) ++n;
    }
    return n;
}

// A second writer waits for the lock a few seconds: it writes once the first one lets go,
// and is refused when that never happens.
TEST_F(NativeCodeFile, SecondWriterWaitsForTheFirst) {
    const struct {
        const char* name;
        bool released;
        const char* second;
    } cases[] = {{"released while it waits", true, "second"},
                 {"held throughout", false, "second"},
                 {"held throughout, the same text", false, "first"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteNativeCodeFile({"first"});
        int fd = ::open(File().c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        // released once the writer holds the file open, i.e. while it waits for the lock
        std::thread holder([&] {
            if (!c.released) return;
            EXPECT_TRUE(WaitUntil([&] { return OpenDescriptorsOf(fd) >= 2; }));
            ::close(fd);
        });
        if (c.released) {
            WriteNativeCodeFile({c.second});
            EXPECT_EQ(ReadFileBytes(File()), std::string(c.second) + "\r\n");
        } else {
            EXPECT_THROW(WriteNativeCodeFile({c.second}), EInOutError);
            EXPECT_EQ(ReadFileBytes(File()), "first\r\n");
        }
        holder.join();
        if (!c.released) ::close(fd);
    }
}

}  // namespace

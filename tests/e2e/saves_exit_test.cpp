// Canvas saves through the tovak program, run as a user without the right to override file
// modes: a file that user may not write stays as it was, any name the folder takes is saved.
#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

std::string Script(const std::string& code) {
    return "#PROJECT xxxxxTVK_SCRIPT; xxxxxxxx\"1.1\"\r\nscript C;\r\n$VAR {\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n}\r\n"
           "$OBJECTS {\r\nForm1 {\r\nproperty width=40;\r\nproperty height=30;\r\n}\r\n}\r\n"
           "$CODE {\r\ndraw new workspace;\r\ndraw new pixel (5,5,$00FF00);\r\n" + code + "stopexecute;\r\n}\r\n"
           "!script;\r\n";
}

// Gives the file to the user and its group, when the tests may give files away (as root).
bool Give(const std::string& path, uid_t owner) { return ::geteuid() != 0 || ::chown(path.c_str(), owner, owner) == 0; }

void MakeFolder(const std::string& path, mode_t mode, uid_t owner) {
    std::filesystem::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    ASSERT_TRUE(Give(path, owner)) << path;
}

int Files(const std::string& folder) {
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++files;
    return files;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A scratch folder that every user may enter (the test program's TEMP is private).
class OpenFolder {
public:
    OpenFolder() {
        std::string tmpl = "/tmp/tovak-saves-XXXXXX";
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
        if (!path_.empty()) ::chmod(path_.c_str(), 0755);
    }
    ~OpenFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string write(const std::string& relative, const std::string& content) const {
        const std::string file = path_ + "/" + relative;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::string path_;
};

// The run is made as user 65534 with no capabilities when the tests run as root; as
// another user it is made as that user.
class SavesOfAUser : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOVAK_BIN");
        ASSERT_NE(bin, nullptr) << "TOVAK_BIN is not set";
        bin_ = bin;
        root_ = ::geteuid() == 0;
        if (root_ && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop root's rights";
        ASSERT_FALSE(dir_.path().empty());
        home_ = dir_.path() + "/home";
        MakeFolder(home_, 0700, Nobody);
        MakeFolder(home_ + "/temp", 0700, Nobody);
        MakeFolder(home_ + "/xdg", 0700, Nobody);
    }
    // Runs the script's CODE lines in the folder; the script itself lies outside it.
    ProcessResult Run(const std::string& code, const std::string& folder) {
        const std::string script = dir_.write("s" + std::to_string(++runs_) + ".tvo", Script(code));
        // A mask of 027: a new file is made 0640.
        std::vector<std::string> args = {"/bin/sh", "-c", "umask 027 && exec \"$0\" \"$1\"", bin_, script};
        if (root_)
            args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                       "--inh-caps=-all", "--bounding-set=-all", "--"});
        const EnvChanges env = {{"TEMP", home_ + "/temp"}, {"XDG_RUNTIME_DIR", home_ + "/xdg"}, {"HOME", home_}};
        ProcessResult r = RunProcess(args, env, 60000, folder);
        EXPECT_FALSE(r.timedOut);
        return r;
    }
    std::string bin_;
    bool root_ = false;
    OpenFolder dir_;
    std::string home_;
    int runs_ = 0;
};

TEST_F(SavesOfAUser, AFileTheUserMayNotWriteIsKept) {
    const std::string old = "the old picture\r\n";
    struct Case {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
        bool othersFile;  // the file belongs to another user (root)
        const char* save;
    };
    const Case cases[] = {
        {"read-only file", 0444, 0755, false, "draw out shot;\r\n"},
        {"read-only file, named image", 0444, 0755, false, "draw out $CanvasWorkspace shot.bmp;\r\n"},
        {"no mode bits at all", 0000, 0755, false, "draw out shot;\r\n"},
        {"another user's file in the user's folder", 0644, 0755, true, "draw out shot;\r\n"},
        {"read-only file in a folder others may write", 0444, 0777, false, "draw out shot;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersFile && !root_) continue;  // only root can give a file away
        const std::string folder = home_ + "/work";
        std::filesystem::remove_all(folder);
        MakeFolder(folder, c.folderMode, Nobody);
        const std::string target = dir_.write("home/work/shot.bmp", old);
        ASSERT_TRUE(Give(target, c.othersFile ? 0 : Nobody));
        ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);

        const ProcessResult r = Run(c.save, folder);
        EXPECT_EQ(r.exitCode, 1) << r.err.substr(0, 300);
        EXPECT_NE(r.err.find("Cannot create file \"shot.bmp\". File access denied"), std::string::npos)
            << r.err.substr(0, 300);
        EXPECT_EQ(FileBytes(target), old);
        EXPECT_EQ(ModeOf(target), c.fileMode);
        EXPECT_EQ(Files(folder), 1) << "a scratch file was left";
    }
}

TEST_F(SavesOfAUser, WritableFilesAndAnyNameTheFolderTakesAreSaved) {
    struct Case {
        const char* name;
        std::string file;  // in the folder, saved as "draw out <file>;"
        bool existing;     // a file of the name is there before, with mode 0604
    };
    const std::string longest(251, 'n');  // with ".bmp" the longest name a folder takes
    const Case cases[] = {
        {"writable file", "shot.bmp", true},
        {"new file", "shot.bmp", false},
        {"new file of the longest name", longest + ".bmp", false},
        {"existing file of the longest name", longest + ".bmp", true},
        {"new file of 248 bytes", std::string(244, 'm') + ".bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = home_ + "/work";
        std::filesystem::remove_all(folder);
        MakeFolder(folder, 0755, Nobody);
        const std::string target = folder + "/" + c.file;
        if (c.existing) {
            dir_.write("home/work/" + c.file, "old");
            ASSERT_TRUE(Give(target, Nobody));
            ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
        }
        const ProcessResult r = Run("draw out " + c.file + ";\r\n", folder);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 300);
        EXPECT_EQ(FileBytes(target).substr(0, 2), "BM");
        EXPECT_EQ(ModeOf(target), c.existing ? 0604u : 0640u);
        EXPECT_EQ(Files(folder), 1) << "a scratch file was left";
    }
}

TEST_F(SavesOfAUser, AFolderTheUserMayNotWriteTakesNoNewFile) {
    const std::string folder = home_ + "/work";
    MakeFolder(folder, 0555, Nobody);
    const ProcessResult r = Run("draw out shot;\r\n", folder);
    EXPECT_EQ(r.exitCode, 1) << r.err.substr(0, 300);
    EXPECT_NE(r.err.find("Cannot create file \"shot.bmp\". File access denied"), std::string::npos)
        << r.err.substr(0, 300);
    EXPECT_EQ(Files(folder), 0);
}

}  // namespace

// Where a run keeps its settings and reports: beside a program its user can
// write, else in the user's configuration folder, with the settings file the
// program ships with copied there once and never again.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/FilesPlace.h"

namespace {

// The CR LF line ends matter: the tests compare whole files byte for byte, so a copy that changed
// a line end would fail.
const char kShipped[] = "[KTVR]\r\nXchk1=False\r\nXcryptpass=shipped\r\n";

// A file that cannot be opened reads as empty, so comparing with a text that is not empty also
// shows that the file is there.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the caller's next line runs.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// lstat looks at a link itself, not at its target. The mask drops the file type and keeps the
// permission bits: 0100600 gives 0600. A missing path gives 0, which matches none of the modes
// expected here.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A link counts as existing even when it leads nowhere.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder that cannot be opened gives an empty list as well, so a test that expects no names has
// to check separately that the folder exists. readdir promises no order, which does not matter
// while at most one name is expected.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
        ::closedir(d);
    }
    return out;
}

// A program folder holding the shipped settings file, and a home.
class FilesPlaceTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running against a half-built tree.
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it must be writable and root can be
        // taken from it only afterwards.
        char pattern[] = "/tmp/ktvr-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        program = root + "/program";
        // Only the path is set: the folder is not created, so that tests can see how
        // ChooseFilesPlace makes it.
        config = root + "/home/.config";
        ASSERT_EQ(::mkdir(program.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((root + "/home").c_str(), 0700), 0);
        Write(program + "/ktvr.ini", kShipped);
    }
    // Tests leave the program folder at 0555, and an ordinary user cannot delete entries from such
    // a folder. The write permission has to come back before rm runs.
    void TearDown() override {
        ::chmod(program.c_str(), 0755);
        const std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string userFolder() const { return config + "/ktvr"; }
    std::string userFile() const { return config + "/ktvr/ktvr.ini"; }

    std::string root, program, config;
};

// What the program's folder is like decides the place.
TEST_F(FilesPlaceTest, TheProgramsFolderWhenItsUserMayWriteItElseTheUsersOwn) {
    struct Case {
        const char* name;
        std::function<void(const std::string& program)> prepare;
        bool perUser;
    };
    // The row with the marker file keeps the folder writable, so the marker alone must move the
    // files to the user's folder.
    const std::vector<Case> cases = {
        {"writable folder", [](const std::string&) {}, false},
        {"read-only folder", [](const std::string& p) { ::chmod(p.c_str(), 0555); }, true},
        {"folder marked as installed", [](const std::string& p) { Write(p + "/ktvr.installed", "installed\n"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(program);
        const core::FilesPlace place = core::ChooseFilesPlace(program, config);
        EXPECT_EQ(place.perUser, c.perUser);
        EXPECT_TRUE(place.problem.empty()) << place.problem;
        const std::string folder = c.perUser ? userFolder() : program;
        EXPECT_EQ(place.folder, folder);
        EXPECT_EQ(place.settingsFile, folder + "/ktvr.ini");
        // For a per-user place this reads the new copy; otherwise it reads the shipped file
        // itself.
        EXPECT_EQ(Read(place.settingsFile), kShipped);
        EXPECT_EQ(Exists(userFolder()), c.perUser) << "the user's folder is made only when used";
        EXPECT_EQ(Read(program + "/ktvr.ini"), kShipped) << "the shipped file is never changed";
        // Each case starts from nothing.
        ::chmod(program.c_str(), 0755);
        ::unlink((program + "/ktvr.installed").c_str());
        // Without this the third case would find the copy the second one made, and would pass even
        // if nothing were copied for it.
        ASSERT_EQ(std::system(("rm -rf '" + root + "/home/.config'").c_str()), 0);
    }
}

TEST_F(FilesPlaceTest, TheFirstStartCopiesTheShippedFileForTheUserAloneAndLeavesNothingElse) {
    ::chmod(program.c_str(), 0555);
    // With a umask of 0 a file created with 0666 stays 0666, so the exact modes expected below can
    // come only from what the code asks for. The umask belongs to the whole process and is put
    // back before any check can fail.
    const mode_t old = ::umask(0);  // a careless umask widens nothing
    const core::FilesPlace place = core::ChooseFilesPlace(program, config);
    ::umask(old);
    EXPECT_EQ(place.settingsFile, userFile());
    EXPECT_EQ(Read(userFile()), kShipped);
    EXPECT_EQ(ModeOf(userFile()), 0600u);
    EXPECT_EQ(ModeOf(userFolder()), 0700u);
    EXPECT_EQ(ModeOf(config), 0700u) << "a configuration folder made on the way is the user's alone";
    EXPECT_EQ(Names(userFolder()), std::vector<std::string>{"ktvr.ini"}) << "no temporary copy is left";
}

TEST_F(FilesPlaceTest, TheUsersFileIsNeverReplaced) {
    ::chmod(program.c_str(), 0555);
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(userFolder().c_str(), 0700), 0);
    // The text differs from the shipped one, so a copy made over it would show.
    const std::string mine = "[KTVR]\r\nXcryptpass=mine\r\n";
    Write(userFile(), mine);
    ::chmod(userFile().c_str(), 0640);
    // The second round checks that a later start leaves the file alone as well.
    for (int start = 0; start < 2; ++start) {
        const core::FilesPlace place = core::ChooseFilesPlace(program, config);
        EXPECT_TRUE(place.problem.empty()) << place.problem;
        EXPECT_EQ(place.settingsFile, userFile());
    }
    EXPECT_EQ(Read(userFile()), mine);
    // A fresh copy would have 0600, so 0640 also tells the kept file from a replaced one.
    EXPECT_EQ(ModeOf(userFile()), 0640u) << "the user's own choice of mode is kept";
}

// A link under the settings file's name, wherever it leads (another user's
// file, nowhere), is neither followed nor replaced.
TEST_F(FilesPlaceTest, ALinkUnderTheSettingsNameIsNotFollowed) {
    ::chmod(program.c_str(), 0555);
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(userFolder().c_str(), 0700), 0);
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "link to nowhere" : "link to another file");
        const std::string target = root + "/someone-elses.ini";
        ::unlink(target.c_str());
        if (!dangling) Write(target, "theirs");
        ::unlink(userFile().c_str());
        // symlink fails when the name is already taken, which is why the link of the round before
        // is removed first.
        ASSERT_EQ(::symlink(target.c_str(), userFile().c_str()), 0);
        // The result is ignored on purpose: this test judges only what is on the disk afterwards.
        core::ChooseFilesPlace(program, config);
        // The mode starts at 0, so a link that was removed fails this check just as one replaced
        // by a regular file does.
        EXPECT_TRUE(S_ISLNK([&] {
            struct stat st {};
            ::lstat(userFile().c_str(), &st);
            return st.st_mode;
        }()));
        // In the dangling round, opening the link for creation would make the target appear, so
        // its absence shows that nothing followed the link.
        EXPECT_EQ(Exists(target), !dangling) << "nothing is written through the link";
        if (!dangling) {
            EXPECT_EQ(Read(target), "theirs");
        }
    }
}

TEST_F(FilesPlaceTest, WithoutAShippedFileTheUsersFolderIsReadyAndEmpty) {
    ::unlink((program + "/ktvr.ini").c_str());
    ::chmod(program.c_str(), 0555);
    const core::FilesPlace place = core::ChooseFilesPlace(program, config);
    EXPECT_TRUE(place.perUser);
    EXPECT_EQ(place.settingsFile, userFile()) << "the program still starts, as a copy without its settings file does";
    // A problem text does not by itself mean there is no place: here the path is still given,
    // while a place that cannot be used has an empty settingsFile. Only a fragment is matched,
    // which leaves the rest of the wording free.
    EXPECT_NE(place.problem.find("ships with"), std::string::npos) << place.problem;
    EXPECT_EQ(ModeOf(userFolder()), 0700u);
    EXPECT_TRUE(Names(userFolder()).empty());
}

TEST_F(FilesPlaceTest, AnInstalledCopyWithNoHomeHasNoPlaceAndSaysSo) {
    ::chmod(program.c_str(), 0555);
    // An empty configuration folder is what ConfigHome returns when neither variable is usable.
    const core::FilesPlace place = core::ChooseFilesPlace(program, "");
    EXPECT_TRUE(place.settingsFile.empty());
    EXPECT_NE(place.problem.find("HOME"), std::string::npos) << place.problem;
}

// Someone else's folder under the user's name could hold a settings file with
// a password they know.
TEST_F(FilesPlaceTest, AUserFolderOfAnotherUserIsRefusedAndAWideOneNarrowed) {
    ::chmod(program.c_str(), 0555);
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask, with 022 to 0755, so the chmod after it is what really
    // opens the folder to everyone.
    ASSERT_EQ(::mkdir(userFolder().c_str(), 0777), 0);
    ::chmod(userFolder().c_str(), 0777);
    core::FilesPlace place = core::ChooseFilesPlace(program, config);
    EXPECT_EQ(place.settingsFile, userFile());
    EXPECT_EQ(ModeOf(userFolder()), 0700u) << "no one else may put files into it";

    // A run without root ends here and is reported as skipped, though the checks above have
    // already been made.
    if (::geteuid() != 0) GTEST_SKIP() << "giving the folder to another user needs root";
    ::unlink(userFile().c_str());
    // Root can write into the folder whoever owns it, so the refusal has to come from a look at
    // the owner and not from a failed write. The earlier copy is gone by now, so a file found at
    // the end would be a new one.
    ASSERT_EQ(::chown(userFolder().c_str(), 65534, 65534), 0);
    place = core::ChooseFilesPlace(program, config);
    EXPECT_TRUE(place.settingsFile.empty());
    EXPECT_NE(place.problem.find("another user"), std::string::npos) << place.problem;
    EXPECT_FALSE(Exists(userFile())) << "nothing is written into it";
}

TEST(ConfigHome, AnAbsoluteXdgConfigHomeElseHomesConfigFolder) {
    // nullptr stands for a variable that is not set, "" for one that is set but empty; both must
    // lead to the same fallback.
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/srv/conf", "/home/ann", "/srv/conf"},
        {nullptr, "/home/ann", "/home/ann/.config"},
        {"", "/home/ann", "/home/ann/.config"},
        {"relative/conf", "/home/ann", "/home/ann/.config"},  // not usable: ignored
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so unset values get a readable word
        // instead.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(core::ConfigHome(c.xdg, c.home), c.expected);
    }
}

}  // namespace

// The keeper's own password entry: what the keys typed come down to, and the
// check on Enter against the stored password kept since the lock was taken,
// whatever becomes of the settings file meanwhile.
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "keeper/KeptPassword.h"
#include "keeper/PasswordEntry.h"
#include "lockengine/KeeperProtocol.h"

using keeper::KeptPassword;
using keeper::PasswordEntry;
using Result = PasswordEntry::Result;

namespace {

// A quick hash of `password`, as stored.
std::string QuickHash(const std::string& password) {
    EXPECT_EQ(sodium_init() >= 0, true);
    char hash[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str(hash, password.data(), password.size(), 1, crypto_pwhash_MEMLIMIT_MIN), 0);
    return hash;
}

// A settings file holding a quick hash of `password`.
class SettingsFile {
public:
    explicit SettingsFile(const std::string& password) {
        char dir[] = "/tmp/ktvr-entry-XXXXXX";
        folder_ = mkdtemp(dir);
        path_ = folder_ + "/ktvr.ini";
        write("[KTVR]\r\nXcryptpass=" + QuickHash(password) + "\r\n");
    }
    ~SettingsFile() {
        ::unlink(path_.c_str());
        ::rmdir(path_.c_str());
        ::rmdir(folder_.c_str());
    }
    const char* path() const { return path_.c_str(); }
    void write(const std::string& text) const {
        FILE* f = std::fopen(path_.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }

private:
    std::string folder_, path_;
};

// The password a lock was taken with, kept as the keeper keeps it.
struct Kept {
    explicit Kept(const SettingsFile& settings) { EXPECT_TRUE(password.keepFromFile(settings.path())); }
    KeptPassword password;
};

// One step of typing: a character (UTF-8), "<" for Backspace, "!" for Enter.
Result Step(PasswordEntry& entry, const std::string& step) {
    if (step == "<") return entry.erase();
    if (step == "!") return entry.enter();
    return entry.type(step.data(), step.size());
}

struct Case {
    const char* name;
    std::vector<std::string> steps;
    Result last;
};

class KeeperEntry : public ::testing::TestWithParam<Case> {};

TEST_P(KeeperEntry, TypedTextIsCheckedOnEnter) {
    const SettingsFile settings("päss€");
    const Kept kept(settings);
    PasswordEntry entry(kept.password);
    Result result = Result::None;
    for (const std::string& step : GetParam().steps) result = Step(entry, step);
    EXPECT_EQ(result, GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    Typing, KeeperEntry,
    ::testing::Values(Case{"right", {"p", "ä", "s", "s", "€", "!"}, Result::Right},
                      Case{"wrong", {"p", "a", "s", "s", "€", "!"}, Result::Wrong}, Case{"empty", {"!"}, Result::Wrong},
                      // Backspace takes one whole character, however many bytes it has.
                      Case{"erased_multibyte", {"p", "ä", "s", "s", "€", "€", "<", "!"}, Result::Right},
                      Case{"erased_to_typo", {"p", "ä", "ä", "<", "s", "s", "€", "!"}, Result::Right},
                      Case{"erased_too_much", {"p", "ä", "s", "s", "€", "<", "<", "s", "€", "!"}, Result::Right},
                      Case{"erase_on_empty", {"<", "<", "p", "ä", "s", "s", "€", "!"}, Result::Right},
                      Case{"erased_all", {"p", "<"}, Result::Cleared},
                      // A wrong entry is forgotten: the next one starts afresh.
                      Case{"after_wrong", {"x", "!", "p", "ä", "s", "s", "€", "!"}, Result::Right},
                      Case{"right_then_again", {"p", "ä", "s", "s", "€", "!", "!"}, Result::Wrong}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Keys carried from a program that stopped answering at its lock screen end
// as they would have there: Enter opens that screen's entry, the text typed
// after it is checked at the entry's next tick, and an Enter after the text
// changes nothing in an open entry.
TEST(KeeperEntry, KeysCarriedFromTheLockScreenEndAsTheyWouldHaveThere) {
    struct Carried {
        const char* name;
        std::vector<std::string> steps;
        Result during, atEnd;  // the last step's result, then endCarried()'s
    } cases[] = {
        {"Enter, the password", {"!", "p", "ä", "s", "s", "€"}, Result::Typed, Result::Right},
        {"Enter, the password, Enter", {"!", "p", "ä", "s", "s", "€", "!"}, Result::Right, Result::None},
        {"the password alone", {"p", "ä", "s", "s", "€"}, Result::Typed, Result::Right},
        {"Enter, a wrong one", {"!", "x"}, Result::Typed, Result::Wrong},
        {"Enter alone", {"!", "!"}, Result::None, Result::None},
    };
    const SettingsFile settings("päss€");
    const Kept kept(settings);
    for (const Carried& c : cases) {
        SCOPED_TRACE(c.name);
        PasswordEntry entry(kept.password);
        entry.beginCarried();
        Result result = Result::None;
        for (const std::string& step : c.steps) result = Step(entry, step);
        EXPECT_EQ(result, c.during);
        EXPECT_EQ(entry.endCarried(), c.atEnd);
        // Typed after that, an Enter with nothing typed is an attempt again.
        EXPECT_EQ(entry.enter(), Result::Wrong);
    }
}

TEST(KeeperEntryLimits, TextBeyondTheBufferIsNotTaken) {
    const SettingsFile settings("x");
    const Kept kept(settings);
    PasswordEntry entry(kept.password);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < PasswordEntry::kCapacity + 10; ++i)
        if (entry.type("€", 3) == Result::Typed) ++taken;
    EXPECT_EQ(taken, PasswordEntry::kCapacity / 3);
    EXPECT_EQ(entry.enter(), Result::Wrong);
}

TEST(KeeperEntryLimits, UnreadableSettingsAcceptNothing) {
    // A folder where the file should be: it cannot be read, nothing is
    // kept, and no text, not even the empty one, opens the lock.
    char dir[] = "/tmp/ktvr-entry-XXXXXX";
    const std::string folder = mkdtemp(dir);
    KeptPassword kept;
    EXPECT_FALSE(kept.keepFromFile(folder.c_str()));
    PasswordEntry entry(kept);
    EXPECT_EQ(entry.enter(), Result::Wrong);
    entry.type("a", 1);
    EXPECT_EQ(entry.enter(), Result::Wrong);
    ::rmdir(folder.c_str());
}

// What a same-user process can do to the settings file while locked: none
// of it changes the password that opens the lock.
struct FileChange {
    const char* name;
    void (*change)(const SettingsFile&);
};

class KeptWhileLocked : public ::testing::TestWithParam<FileChange> {};

TEST_P(KeptWhileLocked, FileChangedAfterTheLockOpensWithTheOldPasswordOnly) {
    const SettingsFile settings("old");
    const Kept kept(settings);
    GetParam().change(settings);
    PasswordEntry entry(kept.password);
    EXPECT_EQ(entry.enter(), Result::Wrong) << "a bare Enter";
    entry.type("new", 3);
    EXPECT_EQ(entry.enter(), Result::Wrong) << "the file's new password";
    entry.type("old", 3);
    EXPECT_EQ(entry.enter(), Result::Right) << "the password the lock was taken with";
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptWhileLocked,
                         ::testing::Values(FileChange{"emptied", [](const SettingsFile& f) { f.write(""); }},
                                           FileChange{"no_password",
                                                      [](const SettingsFile& f) { f.write("[KTVR]\nXcryptpass=\n"); }},
                                           FileChange{"new_password",
                                                      [](const SettingsFile& f) {
                                                          f.write("[KTVR]\nXcryptpass=" + QuickHash("new") + "\n");
                                                      }},
                                           FileChange{"deleted", [](const SettingsFile& f) { ::unlink(f.path()); }},
                                           // Unreadable even to root: a folder in its place.
                                           FileChange{"unreadable",
                                                      [](const SettingsFile& f) {
                                                          ::unlink(f.path());
                                                          ::mkdir(f.path(), 0700);
                                                      }}),
                         [](const ::testing::TestParamInfo<FileChange>& info) { return std::string(info.param.name); });

TEST(KeptPassword, NoPasswordChosenIsKeptToo) {
    // The owner chose none when the lock was taken: the empty entry opens
    // it, and a password set in the file meanwhile does not.
    const SettingsFile settings("x");
    settings.write("[KTVR]\nXcryptpass=\n");
    const Kept kept(settings);
    settings.write("[KTVR]\nXcryptpass=" + QuickHash("new") + "\n");
    PasswordEntry entry(kept.password);
    entry.type("new", 3);
    EXPECT_EQ(entry.enter(), Result::Wrong);
    EXPECT_EQ(entry.enter(), Result::Right);
}

TEST(KeptPassword, TheOldEncodingIsKeptAsStored) {
    // "ab" in the old encoding: 'b' (98) and 'a' (97) as c * 2 + 3, reversed.
    KeptPassword kept;
    ASSERT_TRUE(kept.keep("\xc3\x87\xc3\x85"));  // U+00C7 U+00C5
    PasswordEntry entry(kept);
    entry.type("ab", 2);
    EXPECT_EQ(entry.enter(), Result::Right);
}

TEST(KeptPassword, NothingUnusableIsKeptAndAWipeEndsIt) {
    KeptPassword kept;
    ASSERT_TRUE(kept.keep(QuickHash("pw")));
    // A damaged value replaces nothing with something: what was kept goes.
    EXPECT_FALSE(kept.keep("$argon2id$not-a-hash"));
    EXPECT_FALSE(kept.held());
    PasswordEntry entry(kept);
    EXPECT_EQ(entry.enter(), Result::Wrong);
    ASSERT_TRUE(kept.keep(QuickHash("pw")));
    kept.wipe();
    EXPECT_EQ(entry.enter(), Result::Wrong) << "the empty text after a wipe";
    entry.type("pw", 2);
    EXPECT_EQ(entry.enter(), Result::Wrong);
}

TEST(KeeperProtocol, PasswordMessageCarriesTheStoredValueWhole) {
    for (const std::string& value : {std::string(), QuickHash("pw"), std::string(254 * 3, 'x')}) {
        char message[keeper::kMaxMessage];
        const std::size_t size = keeper::PasswordMessage(value, message, sizeof message);
        ASSERT_GT(size, 0u) << value.size();
        std::string_view back;
        ASSERT_TRUE(keeper::PasswordInMessage(std::string_view(message, size), &back));
        EXPECT_EQ(back, value);
    }
    std::string_view back;
    EXPECT_FALSE(keeper::PasswordInMessage("pong", &back));
    char small[16];
    EXPECT_EQ(keeper::PasswordMessage("0123456789", small, sizeof small), 0u) << "too long for the buffer";
}

}  // namespace

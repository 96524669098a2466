// The keeper's own password entry: what the keys typed come down to, and the
// check on Enter against the settings file.
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "keeper/PasswordEntry.h"

using keeper::PasswordEntry;
using Result = PasswordEntry::Result;

namespace {

// A settings file holding a quick hash of `password`.
class SettingsFile {
public:
    explicit SettingsFile(const std::string& password) {
        char dir[] = "/tmp/ktvr-entry-XXXXXX";
        folder_ = mkdtemp(dir);
        path_ = folder_ + "/ktvr.ini";
        EXPECT_EQ(sodium_init() >= 0, true);
        char hash[crypto_pwhash_STRBYTES];
        EXPECT_EQ(crypto_pwhash_str(hash, password.data(), password.size(), 1, crypto_pwhash_MEMLIMIT_MIN), 0);
        FILE* f = std::fopen(path_.c_str(), "w");
        std::fprintf(f, "[KTVR]\r\nXcryptpass=%s\r\n", hash);
        std::fclose(f);
    }
    ~SettingsFile() {
        ::unlink(path_.c_str());
        ::rmdir(folder_.c_str());
    }
    const char* path() const { return path_.c_str(); }

private:
    std::string folder_, path_;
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
    PasswordEntry entry(settings.path());
    Result result = Result::None;
    for (const std::string& step : GetParam().steps) result = Step(entry, step);
    EXPECT_EQ(result, GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    Typing, KeeperEntry,
    ::testing::Values(
        Case{"right", {"p", "ä", "s", "s", "€", "!"}, Result::Right},
        Case{"wrong", {"p", "a", "s", "s", "€", "!"}, Result::Wrong},
        Case{"empty", {"!"}, Result::Wrong},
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

TEST(KeeperEntryLimits, TextBeyondTheBufferIsNotTaken) {
    const SettingsFile settings("x");
    PasswordEntry entry(settings.path());
    std::size_t taken = 0;
    for (std::size_t i = 0; i < PasswordEntry::kCapacity + 10; ++i)
        if (entry.type("€", 3) == Result::Typed) ++taken;
    EXPECT_EQ(taken, PasswordEntry::kCapacity / 3);
    EXPECT_EQ(entry.enter(), Result::Wrong);
}

TEST(KeeperEntryLimits, UnreadableSettingsAcceptNothing) {
    // A folder where the file should be: it cannot be read, so no text,
    // not even the empty one, opens the lock.
    char dir[] = "/tmp/ktvr-entry-XXXXXX";
    const std::string folder = mkdtemp(dir);
    PasswordEntry entry(folder.c_str());
    EXPECT_EQ(entry.enter(), Result::Wrong);
    entry.type("a", 1);
    EXPECT_EQ(entry.enter(), Result::Wrong);
    ::rmdir(folder.c_str());
}

}  // namespace

// The keeper's password entry fed as a Wayland seat feeds it: the keymap as
// a text (replaced whenever another keyboard types, as a virtual keyboard
// does), evdev key codes, and the modifiers told by the seat.
#include <gtest/gtest.h>

#include <sodium.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keeper/KeptPassword.h"
#include "keeper/PasswordEntry.h"

using keeper::KeptPassword;
using keeper::PasswordEntry;
using Result = PasswordEntry::Result;

namespace {

// evdev key codes (linux/input-event-codes.h).
enum : unsigned { kY = 21, kO = 24, kEnter = 28, kA = 30, kD = 32, kG = 34, kL = 38, kM = 50, kR = 19, kI = 23 };

// A layout's keymap as a compositor sends it: text ending in a NUL.
struct Keymap {
    explicit Keymap(const char* layout) {
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        char* s = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        text.assign(s, std::strlen(s) + 1);
        std::free(s);
    }
    ~Keymap() {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
    std::uint32_t mask(const char* modifier) const { return 1u << xkb_keymap_mod_get_index(keymap, modifier); }
    xkb_context* context;
    xkb_keymap* keymap;
    std::string text;
};

std::string QuickHash(const std::string& password) {
    EXPECT_GE(sodium_init(), 0);
    char hash[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str(hash, password.data(), password.size(), 1, crypto_pwhash_MEMLIMIT_MIN), 0);
    return hash;
}

// Press and release of each evdev code, as XKB keycodes (8 above).
Result Keys(PasswordEntry& entry, const std::vector<unsigned>& codes) {
    Result last = Result::None;
    for (unsigned code : codes) {
        last = entry.key(code + 8, true);
        entry.key(code + 8, false);
    }
    return last;
}

const std::vector<unsigned> kMarigold = {kM, kA, kR, kI, kG, kO, kL, kD};

}  // namespace

TEST(KeeperKeymap, TheSeatsLayoutTurnsKeysIntoTheText) {
    struct Case {
        const char* layout;
        const char* password;
        std::vector<unsigned> keys;
        Result expected;
    } cases[] = {
        {"us", "marigold", kMarigold, Result::Right},
        // The key right of T is z on a German keyboard, y on an American one.
        {"de", "z", {kY}, Result::Right},
        {"us", "z", {kY}, Result::Wrong},
        {"us", "marigol", kMarigold, Result::Wrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.password);
        KeptPassword kept;
        ASSERT_TRUE(kept.keep(QuickHash(c.password)));
        PasswordEntry entry(kept);
        const Keymap keymap(c.layout);
        ASSERT_TRUE(entry.startWithKeymap(keymap.text.data(), keymap.text.size()));
        EXPECT_EQ(Keys(entry, c.keys), Result::Typed);
        EXPECT_EQ(entry.length(), c.keys.size());
        EXPECT_EQ(Keys(entry, {kEnter}), c.expected);
        EXPECT_EQ(entry.length(), 0u) << "the text is gone after the check";
    }
}

// The modifiers come from the seat, not from the keys: Shift held on another
// keyboard (or before the lock surface had the focus) makes capitals.
TEST(KeeperKeymap, ModifiersToldByTheSeatApply) {
    KeptPassword kept;
    ASSERT_TRUE(kept.keep(QuickHash("Marigold")));
    const Keymap keymap("us");
    PasswordEntry entry(kept);
    ASSERT_TRUE(entry.startWithKeymap(keymap.text.data(), keymap.text.size()));
    entry.modifiers(keymap.mask(XKB_MOD_NAME_SHIFT), 0, 0, 0);
    Keys(entry, {kM});
    entry.modifiers(0, 0, 0, 0);
    Keys(entry, {kA, kR, kI, kG, kO, kL, kD});
    EXPECT_EQ(Keys(entry, {kEnter}), Result::Right);

    // Caps Lock, locked by the seat, and then let go.
    entry.modifiers(0, 0, keymap.mask(XKB_MOD_NAME_CAPS), 0);
    Keys(entry, {kM});
    entry.modifiers(0, 0, 0, 0);
    Keys(entry, {kA, kR, kI, kG, kO, kL, kD});
    EXPECT_EQ(Keys(entry, {kEnter}), Result::Right);
}

// Each virtual keyboard that types brings its keymap: what was typed stays.
TEST(KeeperKeymap, AKeymapReplacedMidwayKeepsTheText) {
    KeptPassword kept;
    ASSERT_TRUE(kept.keep(QuickHash("marigold")));
    const Keymap us("us"), de("de");
    PasswordEntry entry(kept);
    ASSERT_TRUE(entry.startWithKeymap(us.text.data(), us.text.size()));
    Keys(entry, {kM, kA, kR, kI});
    ASSERT_TRUE(entry.startWithKeymap(de.text.data(), de.text.size()));
    Keys(entry, {kG, kO, kL, kD});
    EXPECT_EQ(entry.length(), 8u);
    EXPECT_EQ(Keys(entry, {kEnter}), Result::Right);
}

TEST(KeeperKeymap, AKeymapThatDoesNotCompileLeavesKeysUnread) {
    KeptPassword kept;
    ASSERT_TRUE(kept.keep(QuickHash("marigold")));
    PasswordEntry entry(kept);
    const std::string broken = "xkb_keymap { this is no keymap };";
    for (const std::string& text : {broken, std::string()}) {
        EXPECT_FALSE(entry.startWithKeymap(text.data(), text.size()));
        EXPECT_EQ(Keys(entry, kMarigold), Result::None);
        EXPECT_EQ(entry.length(), 0u);
    }
    // A good one after it works.
    const Keymap us("us");
    ASSERT_TRUE(entry.startWithKeymap(us.text.data(), us.text.size()));
    Keys(entry, kMarigold);
    EXPECT_EQ(Keys(entry, {kEnter}), Result::Right);
}

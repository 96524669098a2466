#pragma once
// The keeper's own password entry, for when the program cannot come back:
// keys become text through the keyboard's own layout (xkbcommon), the text
// waits in locked memory that is wiped after every check, and Enter checks
// it, as the program would, against the stored password kept since the lock
// was taken (never the settings file as it stands now).
#include <cstddef>
#include <cstdint>

#include "keeper/KeptPassword.h"

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace keeper {

class PasswordEntry {
public:
    explicit PasswordEntry(const KeptPassword& kept) : kept_(kept) {}
    ~PasswordEntry();
    PasswordEntry(const PasswordEntry&) = delete;
    PasswordEntry& operator=(const PasswordEntry&) = delete;

    // Reads the keyboard's layout from the X server, in place of any before;
    // the text typed so far stays. False when it cannot.
    // (PasswordEntryX11.cpp: only the X11 keeper links xkbcommon-x11.)
    bool start(xcb_connection_t* c);
    // A layout has been read: keys can be taken.
    bool ready() const { return state_ != nullptr; }
    // Takes the keyboard's layout as a keymap text (a Wayland seat's, which
    // may end in a NUL), in place of any before. False when it cannot.
    bool startWithKeymap(const char* text, std::size_t size);
    // The modifiers and layout group in force, as a Wayland seat tells them.
    void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);

    enum class Result { None, Typed, Cleared, Wrong, Right };
    // An XKB keycode (an X11 keycode; a Wayland key's evdev code plus 8).
    Result key(std::uint32_t keycode, bool press);
    // Characters typed so far, for the feedback.
    std::size_t length() const { return characters_; }

    // The text as typed, added to and checked without any keyboard: what the
    // keys above come down to.
    Result type(const char* utf8, std::size_t size);
    Result erase();
    Result enter();
    void clear();

    // Keys carried from the program's lock screen (typed while the program
    // was not answering) are taken as that screen takes them: from
    // beginCarried() on, an Enter with nothing typed yet is the one that
    // opens the lock screen's entry, not an attempt; endCarried() checks any
    // text left without an Enter, as the lock screen checks its entry once a
    // second, and gives the result (None when nothing was left).
    void beginCarried() { carrying_ = true; }
    Result endCarried();

    static constexpr std::size_t kCapacity = 1024;

private:
    const KeptPassword& kept_;
    char* text_ = nullptr;  // kCapacity bytes, locked in memory
    std::size_t size_ = 0, characters_ = 0;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    bool modifiersTold_ = false;  // by the seat, not worked out from the keys
    bool carrying_ = false;
    bool buffer();
    void dropKeymap();
};

}  // namespace keeper

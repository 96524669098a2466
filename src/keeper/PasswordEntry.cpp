/*
 * Turns key events into UTF-8 text held in one sodium_malloc() buffer, and checks that text
 * against the kept password. key() asks xkbcommon what a press means and hands on to type(),
 * erase(), clear() or enter(), which need no keymap themselves. A keymap has to load before key()
 * does anything; loading another replaces the keyboard objects and leaves the text alone.
 */
#include "keeper/PasswordEntry.h"

#include <cstring>

#include <sodium.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "core/StoredPassword.h"
#include "core/Wipe.h"

namespace keeper {

PasswordEntry::~PasswordEntry() {
    if (text_) sodium_free(text_);  // wipes it too
    dropKeymap();
    if (context_) xkb_context_unref(context_);
}

// Nulls both pointers, so if the load that follows fails, ready() is false and key() returns None.
void PasswordEntry::dropKeymap() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
}

bool PasswordEntry::buffer() {
    if (text_) return true;
    if (sodium_init() < 0) return false;
    // Guarded, locked pages: the text never reaches swap.
    text_ = static_cast<char*>(sodium_malloc(kCapacity));
    // sodium_malloc() hands out memory filled with a non-zero pattern, so it is zeroed here.
    if (text_) core::Wipe(text_, kCapacity);
    return text_ != nullptr;
}

bool PasswordEntry::startWithKeymap(const char* text, std::size_t size) {
    dropKeymap();
    if (!buffer()) return false;
    if (!context_) context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context_ || !text) return false;
    // strnlen() leaves out a NUL counted in `size`: five bytes "abcd" plus NUL reach the parser as
    // four.
    keymap_ = xkb_keymap_new_from_buffer(context_, text, strnlen(text, size), XKB_KEYMAP_FORMAT_TEXT_V1,
                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_) state_ = xkb_state_new(keymap_);
    modifiersTold_ = true;
    return state_ != nullptr;
}

void PasswordEntry::modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    // The group goes in as the locked layout, with the depressed and latched ones at 0, so it
    // alone decides the layout.
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

PasswordEntry::Result PasswordEntry::key(uint32_t keycode, bool press) {
    if (!state_) return Result::None;
    Result result = Result::None;
    if (press) {
        // Read before the key itself updates the state below, so a key is translated under the
        // modifiers in force before it.
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, keycode);
        if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter || sym == XKB_KEY_ISO_Enter) {
            result = enter();
        } else if (sym == XKB_KEY_BackSpace) {
            result = erase();
        } else if (sym == XKB_KEY_Escape) {
            clear();
            result = Result::Cleared;
        } else {
            char utf8[8] = {};
            const int n = xkb_state_key_get_utf8(state_, keycode, utf8, sizeof utf8);
            // Printable text only: control characters are no part of a password.
            if (n > 0 && static_cast<unsigned char>(utf8[0]) >= 0x20 && utf8[0] != 0x7f)
                result = type(utf8, std::size_t(n));
            core::Wipe(utf8, sizeof utf8);
        }
    }
    // A Wayland seat tells the modifiers itself (modifiers()); on X11 the
    // keys tell them.
    if (!modifiersTold_) xkb_state_update_key(state_, keycode, press ? XKB_KEY_DOWN : XKB_KEY_UP);
    return result;
}

PasswordEntry::Result PasswordEntry::type(const char* utf8, std::size_t size) {
    // A character that does not fit whole is dropped: with 1023 bytes held, a two-byte one would
    // make 1025.
    if (!buffer() || size_ + size > kCapacity) return Result::None;
    for (std::size_t i = 0; i < size; ++i) text_[size_ + i] = utf8[i];
    size_ += size;
    ++characters_;
    return Result::Typed;
}

PasswordEntry::Result PasswordEntry::erase() {
    if (!size_) return Result::None;
    // Back over one whole character: its continuation bytes, then its first.
    while (size_ && (static_cast<unsigned char>(text_[size_ - 1]) & 0xC0) == 0x80) text_[--size_] = 0;
    // For "é" (C3 A9) the loop has removed A9, and this removes C3.
    if (size_) text_[--size_] = 0;
    --characters_;
    return characters_ ? Result::Typed : Result::Cleared;
}

void PasswordEntry::clear() {
    if (text_) core::Wipe(text_, kCapacity);
    size_ = characters_ = 0;
}

PasswordEntry::Result PasswordEntry::enter() {
    if (carrying_ && size_ == 0) return Result::None;
    if (!buffer()) return Result::Wrong;
    // The password the lock was taken with: none kept, nothing matches.
    const core::StoredPassword stored = kept_.stored();
    const bool right = core::PasswordMatches(stored, std::string_view(text_, size_));
    clear();
    return right ? Result::Right : Result::Wrong;
}

PasswordEntry::Result PasswordEntry::endCarried() {
    // Reset even when no text is left, so a later Enter on an empty entry is an attempt again.
    carrying_ = false;
    return size_ ? enter() : Result::None;
}

}  // namespace keeper

#include "keeper/PasswordEntry.h"

#include <sodium.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "core/StoredPassword.h"
#include "core/Wipe.h"

namespace keeper {

PasswordEntry::~PasswordEntry() {
    if (text_) sodium_free(text_);  // wipes it too
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

bool PasswordEntry::buffer() {
    if (text_) return true;
    if (sodium_init() < 0) return false;
    // Guarded, locked pages: the text never reaches swap.
    text_ = static_cast<char*>(sodium_malloc(kCapacity));
    if (text_) core::Wipe(text_, kCapacity);
    return text_ != nullptr;
}

bool PasswordEntry::start(xcb_connection_t* c) {
    if (!buffer()) return false;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return false;
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    if (!context_ || device < 0) return false;
    keymap_ = xkb_x11_keymap_new_from_device(context_, c, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_) state_ = xkb_x11_state_new_from_device(keymap_, c, device);
    return state_ != nullptr;
}

PasswordEntry::Result PasswordEntry::key(uint8_t keycode, bool press) {
    if (!state_) return Result::None;
    Result result = Result::None;
    if (press) {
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
    xkb_state_update_key(state_, keycode + 0u, press ? XKB_KEY_DOWN : XKB_KEY_UP);
    return result;
}

PasswordEntry::Result PasswordEntry::type(const char* utf8, std::size_t size) {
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
    if (size_) text_[--size_] = 0;
    --characters_;
    return characters_ ? Result::Typed : Result::Cleared;
}

void PasswordEntry::clear() {
    if (text_) core::Wipe(text_, kCapacity);
    size_ = characters_ = 0;
}

PasswordEntry::Result PasswordEntry::enter() {
    if (!buffer()) return Result::Wrong;
    // The password the lock was taken with: none kept, nothing matches.
    const core::StoredPassword stored = kept_.stored();
    const bool right = core::PasswordMatches(stored, std::string_view(text_, size_));
    clear();
    return right ? Result::Right : Result::Wrong;
}

}  // namespace keeper

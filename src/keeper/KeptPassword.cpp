/*
 * Holds one stored password value in memory from sodium_malloc, allocated on first use and reused
 * after a wipe. keep() checks that the value is usable and copies it in, keepFromFile() reads one
 * from a file and goes through keep(), and stored() rebuilds a password to check against. held_,
 * not size_, tells whether a value is kept, since a kept value may be empty.
 */
#include "keeper/KeptPassword.h"

#include <sodium.h>

#include <string>

#include "core/Text.h"

namespace keeper {

KeptPassword::~KeptPassword() {
    if (buffer_) sodium_free(buffer_);  // wipes it too
}

bool KeptPassword::buffer() {
    if (buffer_) return true;
    if (sodium_init() < 0) return false;
    // Guarded pages, locked so that they never reach swap and left out of
    // any core dump.
    buffer_ = static_cast<char*>(sodium_malloc(kCapacity));
    if (buffer_) core::Wipe(buffer_, kCapacity);
    return buffer_ != nullptr;
}

void KeptPassword::wipe() {
    if (buffer_) core::Wipe(buffer_, kCapacity);
    size_ = 0;
    held_ = false;
}

bool KeptPassword::keep(std::string_view storedUtf8) {
    // Wiped first, so a refusal below leaves nothing held; the argument must therefore not view
    // this object's own buffer.
    wipe();
    if (storedUtf8.size() > kCapacity || !buffer()) return false;
    std::u16string value = core::FromUtf8(storedUtf8);
    const bool usable = !core::StoredPassword::FromStoredValue(value).isDamaged();
    core::Wipe(value);
    if (!usable) return false;
    for (std::size_t i = 0; i < storedUtf8.size(); ++i) buffer_[i] = storedUtf8[i];
    size_ = storedUtf8.size();
    held_ = true;
    return true;
}

bool KeptPassword::keepFromFile(const char* path) {
    const core::StoredPassword stored = core::ReadStoredPassword(path ? path : "");
    if (stored.isDamaged()) {
        wipe();
        return false;
    }
    std::string value = core::ToUtf8(stored.storedValue());
    const bool kept = keep(value);
    core::Wipe(value);
    return kept;
}

core::StoredPassword KeptPassword::stored() const {
    // Damaged, not empty: an empty value would stand for no password.
    if (!held_) return core::StoredPassword::Damaged(core::PasswordProblem::NoFile);
    std::u16string value = core::FromUtf8(std::string_view(buffer_, size_));
    core::StoredPassword stored = core::StoredPassword::FromStoredValue(value);
    core::Wipe(value);
    return stored;
}

}  // namespace keeper

#pragma once
// The stored password in force when the lock was taken: the settings file's
// Xcryptpass value as the program read it to lock (a hash, the old encoding,
// or empty when the owner chose no password). The keeper keeps it for the
// whole lock and checks its own entry against it, and hands it to a program
// it starts again: a settings file emptied, deleted or made unreadable while
// locked changes nothing. Kept in locked memory that no core dump holds,
// wiped as the lock ends.
#include <cstddef>
#include <string_view>

#include "core/StoredPassword.h"

namespace keeper {

class KeptPassword {
public:
    KeptPassword() = default;
    ~KeptPassword();
    KeptPassword(const KeptPassword&) = delete;
    KeptPassword& operator=(const KeptPassword&) = delete;

    // Keeps `storedUtf8`, the value as stored (empty: no password), in place
    // of any kept before. False, and nothing kept, when it is no password a
    // lock is taken with (a damaged value) or does not fit.
    bool keep(std::string_view storedUtf8);
    // Keeps what the settings file at `path` holds now, read once. False,
    // and nothing kept, when it gives no usable password.
    bool keepFromFile(const char* path);

    bool held() const { return held_; }
    // The value as stored, while held.
    std::string_view value() const { return held_ ? std::string_view(buffer_, size_) : std::string_view(); }
    // The kept password, for a check; a damaged one (nothing matches) when
    // none is held.
    core::StoredPassword stored() const;
    void wipe();

    // A stored value is at most 254 UTF-16 units: at most 762 bytes of UTF-8.
    static constexpr std::size_t kCapacity = 1024;

private:
    bool buffer();
    char* buffer_ = nullptr;  // kCapacity bytes, locked in memory
    std::size_t size_ = 0;
    bool held_ = false;
};

}  // namespace keeper

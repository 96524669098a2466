#pragma once
// The lock password as the windows see it: a thin layer over the core's
// stored password (core/StoredPassword.h), which alone says what the settings
// file's password is and when a typed text matches it.
#include <QString>
#include <memory>

#include "core/StoredPassword.h"

namespace settings {

class StoredPassword {
public:
    enum class Form { None, Hash, Legacy, Damaged };

    StoredPassword();

    // Reads the settings file now. When `reportFailure` is true, a password
    // the file holds but that cannot be used is told in a box that says how
    // to set it again (a file with no password in it at all is not).
    static StoredPassword read(bool reportFailure = false);
    // From the stored value alone, the file around it taken as sound.
    static StoredPassword fromStoredText(const QString& stored, bool reportFailure = false);
    // One read before (by the lock keeper, say); damaged when there is none.
    static StoredPassword fromKept(std::shared_ptr<const core::StoredPassword> kept);

    Form form() const;
    core::PasswordProblem problem() const { return stored_->problem(); }
    // False when the owner chose no password: the empty entry is the password then.
    bool isSet() const { return form() != Form::None; }
    // Nothing matches it and no lock is taken with it; the password has to be set again.
    bool isDamaged() const { return stored_->isDamaged(); }

    // The typed text equals the password, exactly. A hash check takes up to
    // a few hundred milliseconds: the lock screen runs it off its thread.
    bool matches(const QString& typed) const;
    // The same for any thread: what a check needs, shared and never changed.
    std::shared_ptr<const core::StoredPassword> shared() const { return stored_; }

    // What a lock refused for this password says: which file, what is wrong,
    // and how to set a password.
    QString refusal() const;

private:
    explicit StoredPassword(core::StoredPassword stored);
    void report() const;

    std::shared_ptr<const core::StoredPassword> stored_;
};

// Whether the typed text matches; wipes its own copies of it.
bool PasswordMatches(const core::StoredPassword& stored, const QString& typed);

enum class StoreResult { Stored, BadCharacter, TooLong, WriteFailed };

// The longest password stored (a settings value is read as 254 characters).
inline constexpr int kMaxPasswordLength = 254;

// Checks the password can be stored, hashes it and writes Xcryptpass.
StoreResult StorePassword(const QString& password);
// The same check alone.
StoreResult CheckStorable(const QString& password);

// A fresh salted hash of `password`, as stored.
QString HashPassword(const QString& password);

}  // namespace settings

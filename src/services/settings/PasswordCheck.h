#pragma once
// Checks a typed password against the stored one away from the windows'
// thread. A hash check costs up to a few hundred milliseconds (the stored
// cost is bounded, core/StoredPassword.h); on the windows' thread that long a
// lock screen would neither repaint nor take keys.
#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

#include "core/StoredPassword.h"

namespace platform {

class PasswordChecker {
public:
    virtual ~PasswordChecker() = default;
    // Checks `typedUtf8` (taken, and wiped once checked) against `stored`, and
    // calls `done` with the answer on `context`'s thread. Nothing is called
    // once `context` is gone.
    virtual void check(std::shared_ptr<const core::StoredPassword> stored, QByteArray typedUtf8, QObject* context,
                       std::function<void(bool matches)> done) = 0;
};

// A worker thread of its own, one check at a time.
class ThreadPasswordChecker : public PasswordChecker {
public:
    void check(std::shared_ptr<const core::StoredPassword> stored, QByteArray typedUtf8, QObject* context,
               std::function<void(bool matches)> done) override;
};

PasswordChecker& passwordChecker();
void setPasswordChecker(PasswordChecker* checker);  // nullptr restores the thread

}  // namespace platform

#pragma once
// Sets an environment variable for as long as the object lives, then puts back
// what was there before (the old value, or no variable at all), however the
// test ends.
#include <QByteArray>
#include <QtGlobal>

namespace testing_support {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    // A later value for the same variable, or none; the one to restore stays.
    void set(const QByteArray& value) const { qputenv(name_, value); }
    void unset() const { qunsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace testing_support

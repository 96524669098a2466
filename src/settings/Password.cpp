#include "settings/Password.h"

#include <sodium.h>  // for crypto_pwhash_str (Argon2id)

#include "platform/MessageBox.h"
#include "settings/CryptString.h"
#include "settings/Settings.h"

namespace settings {
namespace {

// Argon2id cost: 24 passes over 3 MiB, about 15 ms a check on the 2-core
// development machine, so the lock screen's once-a-second comparison stays
// smooth, and the 3 MiB keep the locked program's peak memory within its
// 40 MiB budget (bench/lock_bench.sh measures both). Stored hashes carry their
// own cost, so changing these affects new passwords only.
constexpr unsigned long long kOpsLimit = 24;
constexpr size_t kMemLimit = 3u * 1024 * 1024;

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool looksHashed(const QString& stored) { return stored.startsWith(QStringLiteral("$argon2")); }

}  // namespace

StoredPassword StoredPassword::read(bool reportFailure) {
    return fromStoredText(ReadSetting(Xcryptpass), reportFailure);
}

StoredPassword StoredPassword::fromStoredText(const QString& stored, bool reportFailure) {
    StoredPassword p;
    p.stored_ = stored;
    if (stored.isEmpty()) {
        p.form_ = Form::None;
    } else if (looksHashed(stored)) {
        const QByteArray hash = stored.toLatin1();
        const bool valid = sodiumReady() &&
                           crypto_pwhash_str_needs_rehash(hash.constData(), kOpsLimit, kMemLimit) != -1;
        p.form_ = valid ? Form::Hash : Form::Unreadable;
        // A damaged hash has no decoding failure of its own to show: say
        // what it means for the one who has to set the password again.
        if (!valid && reportFailure)
            platform::Alert(QStringLiteral("The stored password cannot be read. To set a new one, leave the old "
                                           "password empty."));
    } else if (TryCryptString(stored, false, &p.decoded_)) {
        p.form_ = Form::Legacy;
    } else {
        if (reportFailure) CryptString(stored, false);  // shows the decoding failure
        p.form_ = Form::Unreadable;
    }
    return p;
}

bool StoredPassword::matches(const QString& typed) const {
    switch (form_) {
        case Form::None: return typed.isEmpty();
        case Form::Legacy: return typed == decoded_;
        case Form::Unreadable: return false;
        case Form::Hash: {
            const QByteArray hash = stored_.toLatin1();
            const QByteArray pw = typed.toUtf8();
            return crypto_pwhash_str_verify(hash.constData(), pw.constData(), pw.size()) == 0;
        }
    }
    return false;
}

StoreResult CheckStorable(const QString& password) {
    if (password.size() > kMaxPasswordLength) return StoreResult::TooLong;
    for (QChar c : password)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_NotAssigned)
            return StoreResult::BadCharacter;
    return StoreResult::Stored;
}

QString HashPassword(const QString& password) {
    if (!sodiumReady()) return QString();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), pw.size(), kOpsLimit, kMemLimit) != 0) return QString();
    return QString::fromLatin1(out);
}

StoreResult StorePassword(const QString& password) {
    const StoreResult check = CheckStorable(password);
    if (check != StoreResult::Stored) return check;
    const QString hash = HashPassword(password);
    if (hash.isEmpty()) return StoreResult::WriteFailed;
    return WriteSetting(Xcryptpass, hash) ? StoreResult::Stored : StoreResult::WriteFailed;
}

}  // namespace settings

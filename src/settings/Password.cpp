#include "settings/Password.h"

#include <sodium.h>  // for crypto_pwhash_str (Argon2id)

#include <QRegularExpression>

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

// Bounds of the hashes this program could have written (and may write with a
// higher cost one day): beyond them a value is damaged, not a password. A
// pass count of thousands would freeze the lock screen at every comparison;
// a changed label or lane count would match no password ever.
constexpr unsigned long long kMaxMemKiB = 256 * 1024;
constexpr unsigned long long kMaxPasses = 64;

// Exactly what crypto_pwhash_str writes for Argon2id: version 19, memory in
// KiB, passes, one lane, a 16-byte salt and a 32-byte hash in unpadded Base64.
bool wellFormedHash(const QString& stored) {
    static const QRegularExpression form(QStringLiteral(
        "^\\$argon2id\\$v=19\\$m=([1-9][0-9]{0,8}),t=([1-9][0-9]{0,8}),p=1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$"));
    const QRegularExpressionMatch m = form.match(stored);
    if (!m.hasMatch()) return false;
    const unsigned long long mem = m.captured(1).toULongLong(), passes = m.captured(2).toULongLong();
    return mem >= 8 && mem <= kMaxMemKiB && passes <= kMaxPasses;
}

}  // namespace

StoredPassword StoredPassword::read(bool reportFailure) {
    // A settings file that cannot be read reads as if it held no password;
    // that must never pass for "no password set".
    if (SettingsFileUnreadable()) {
        StoredPassword p;
        p.form_ = Form::Unreadable;
        if (reportFailure)
            platform::Alert(QStringLiteral("KTVR cannot read its settings file (%1). Please make sure it is a file "
                                           "that you can read and write.")
                                .arg(SettingsFilePath()));
        return p;
    }
    return fromStoredText(ReadSetting(Xcryptpass), reportFailure);
}

StoredPassword StoredPassword::fromStoredText(const QString& stored, bool reportFailure) {
    StoredPassword p;
    p.stored_ = stored;
    if (stored.isEmpty()) {
        p.form_ = Form::None;
    } else if (looksHashed(stored)) {
        const QByteArray hash = stored.toLatin1();
        const bool valid = sodiumReady() && wellFormedHash(stored) &&
                           crypto_pwhash_str_needs_rehash(hash.constData(), kOpsLimit, kMemLimit) != -1;
        p.form_ = valid ? Form::Hash : Form::Unreadable;
        // A damaged hash has no decoding failure of its own to show: say
        // what it means for the one who has to set the password again.
        if (!valid && reportFailure)
            platform::Alert(QStringLiteral("The stored password cannot be read. To set a new one, leave the old "
                                           "password empty."));
    } else if (QString decoded; TryCryptString(stored, false, &decoded) &&
                                CheckStorable(decoded) == StoreResult::Stored) {
        // Only a password that can be typed: a value decoding to control
        // characters (a damaged or hand-made one) would hold the lock for ever.
        p.form_ = Form::Legacy;
        auto digester = std::make_shared<TextDigest>();
        p.decodedDigest_ = digester->of(decoded);
        p.digester_ = std::move(digester);
        WipeText(decoded);
    } else {
        WipeText(decoded);
        if (reportFailure) {
            QString ignored;
            // Shows the decoding failure; a value that decodes but cannot be
            // typed is told like a damaged hash.
            const bool decodes = TryCryptString(stored, false, &ignored);
            WipeText(ignored);
            if (decodes)
                platform::Alert(QStringLiteral("The stored password cannot be read. To set a new one, leave the "
                                               "old password empty."));
            else
                CryptString(stored, false);
        }
        p.form_ = Form::Unreadable;
    }
    return p;
}

bool StoredPassword::matches(const QString& typed) const {
    switch (form_) {
        case Form::None: return typed.isEmpty();
        case Form::Legacy: return digester_ && TextDigest::same(digester_->of(typed), decodedDigest_);
        case Form::Unreadable: return false;
        case Form::Hash: {
            const QByteArray hash = stored_.toLatin1();
            QByteArray pw = typed.toUtf8();
            const bool match = crypto_pwhash_str_verify(hash.constData(), pw.constData(), pw.size()) == 0;
            WipeBytes(pw);
            return match;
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
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool hashed = crypto_pwhash_str(out, pw.constData(), pw.size(), kOpsLimit, kMemLimit) == 0;
    WipeBytes(pw);
    return hashed ? QString::fromLatin1(out) : QString();
}

StoreResult StorePassword(const QString& password) {
    const StoreResult check = CheckStorable(password);
    if (check != StoreResult::Stored) return check;
    const QString hash = HashPassword(password);
    if (hash.isEmpty()) return StoreResult::WriteFailed;
    return WriteSetting(Xcryptpass, hash) ? StoreResult::Stored : StoreResult::WriteFailed;
}

}  // namespace settings

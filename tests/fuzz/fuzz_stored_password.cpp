// The lock password as read from a settings file: empty, a salted hash, the
// older reversible encoding, or damaged. Whatever the text, it must read as
// exactly one of these, and a value read as the older encoding must be
// matched by its decoding and by nothing else tried here.
//
// Hashes are not verified: a well-formed one may name a cost of up to
// 256 MiB and 64 passes, which would make every run take seconds.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "settings/CryptString.h"
#include "settings/Password.h"

using settings::StoredPassword;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const StoredPassword p = StoredPassword::fromStoredText(stored, false);

    FUZZ_CHECK((p.form() == StoredPassword::Form::None) == stored.isEmpty());
    FUZZ_CHECK(p.isSet() == !stored.isEmpty());
    switch (p.form()) {
        case StoredPassword::Form::None:
            FUZZ_CHECK(p.matches(QString()));
            FUZZ_CHECK(!p.matches(QStringLiteral(" ")));
            break;
        case StoredPassword::Form::Hash:
            FUZZ_CHECK(stored.startsWith(QStringLiteral("$argon2id$v=19$m=")));
            FUZZ_CHECK(!p.isUnreadable());
            break;
        case StoredPassword::Form::Legacy: {
            QString decoded;
            FUZZ_CHECK(settings::TryCryptString(stored, false, &decoded));
            FUZZ_CHECK(settings::CheckStorable(decoded) == settings::StoreResult::Stored);
            FUZZ_CHECK(p.matches(decoded));
            FUZZ_CHECK(!p.matches(decoded + QLatin1Char('x')));
            FUZZ_CHECK(decoded.size() == stored.size());
            FUZZ_CHECK(!p.matches(decoded.chopped(1)));
            FUZZ_CHECK(!p.matches(QString()));
            break;
        }
        case StoredPassword::Form::Unreadable:
            FUZZ_CHECK(p.isUnreadable());
            // Nothing opens a value that cannot be read, not even the text
            // itself or the empty entry.
            FUZZ_CHECK(!p.matches(QString()));
            FUZZ_CHECK(!p.matches(stored));
            break;
    }
    return 0;
}

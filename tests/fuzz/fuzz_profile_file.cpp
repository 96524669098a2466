// The settings file as any editor may have left it: arbitrary bytes, read as
// ANSI, or as UTF-8 or UTF-16 when a byte-order mark says so. Reading must
// never fail, and a write must be read back exactly while every other value
// of the file stays as it read before.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "platform/ProfileFile.h"

namespace {

// A folder in memory where there is one: every write is flushed to disk.
QString scratchFolder() {
    static QTemporaryDir folder(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm/ktvr-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/ktvr-fuzz-XXXXXX"));
    if (!folder.isValid()) std::abort();
    return folder.path();
}

const QString kSection = QStringLiteral("KTVR");
const QString kOtherSection = QStringLiteral("Other");
const QString kKey = QStringLiteral("Xcryptpass");
const QString kOtherKey = QStringLiteral("Xtimepass");
const QString kMissing = QStringLiteral("<missing>");
constexpr int kSize = 1 << 20;  // no cut

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString file = scratchFolder() + QStringLiteral("/ktvr.ini");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    platform::IniFileProfile ini;
    auto read = [&](const QString& section, const QString& key) {
        return ini.getString(section, key, kMissing, kSize, file);
    };
    const QString otherKey = read(kSection, kOtherKey);
    const QString sameKeyElsewhere = read(kOtherSection, kKey);
    // Sections and keys match in any letter case.
    FUZZ_CHECK(read(kSection.toLower(), kKey.toUpper()) == read(kSection, kKey));
    // The cut keeps the start of the value.
    const QString whole = read(kSection, kKey);
    FUZZ_CHECK(ini.getString(kSection, kKey, kMissing, 4, file) == whole.left(3));

    // A value as the program stores it: the hash of a password.
    const QString value = QStringLiteral("$argon2id$v=19$m=3072,t=24,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                                         "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");
    if (!ini.writeString(kSection, kKey, value, file)) return 0;
    FUZZ_CHECK(read(kSection, kKey) == value, QStringLiteral("read back: ") + read(kSection, kKey));
    FUZZ_CHECK(read(kSection, kOtherKey) == otherKey,
               QStringLiteral("before: ") + otherKey + QStringLiteral("\nafter: ") + read(kSection, kOtherKey));
    FUZZ_CHECK(read(kOtherSection, kKey) == sameKeyElsewhere,
               QStringLiteral("before: ") + sameKeyElsewhere + QStringLiteral("\nafter: ") + read(kOtherSection, kKey));
    // A second write finds the first one's line and replaces it; the other
    // values still read as before.
    const QString shorter = QStringLiteral("?_=;[]");
    FUZZ_CHECK(ini.writeString(kSection, kKey, shorter, file));
    FUZZ_CHECK(read(kSection, kKey) == shorter, QStringLiteral("read back: ") + read(kSection, kKey));
    FUZZ_CHECK(read(kSection, kOtherKey) == otherKey);
    FUZZ_CHECK(read(kOtherSection, kKey) == sameKeyElsewhere);
    return 0;
}

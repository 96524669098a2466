// The settings file as any editor may have left it: arbitrary bytes, read in
// the code page, or as UTF-8 or UTF-16 when a byte-order mark says so. Reading
// must never fail, and a write must be read back exactly while every other
// value of the file stays as it read before. What the file says of the lock
// password must agree with what the reader sees in it: a file that gives no
// clear password is damaged, never "no password".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "core/ProfileFile.h"
#include "core/StoredPassword.h"
#include "core/Text.h"

namespace {

const std::u16string kSection = u"KTVR";
const std::u16string kOtherSection = u"Other";
const std::u16string kKey = u"Xcryptpass";
const std::u16string kOtherKey = u"Xtimepass";

std::string Shown(const std::optional<std::u16string>& value) {
    return value ? core::ToUtf8(*value) : std::string("<missing>");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > core::kMaxProfileFileBytes) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    core::ProfileFile file(bytes);

    // The password's reading follows from what the reader sees.
    const core::StoredPassword stored = core::StoredPasswordInFile(bytes);
    const bool clear = file.isText() && file.sectionCount(kSection) == 1 && file.keyCount(kSection, kKey) == 1;
    FUZZ_CHECK(clear || stored.isDamaged());
    if (stored.form() == core::PasswordForm::None) {
        FUZZ_CHECK(clear && core::Trimmed(*file.value(kSection, kKey)).empty());
        FUZZ_CHECK(core::PasswordMatches(stored, ""));
    } else {
        FUZZ_CHECK(!core::PasswordMatches(stored, ""));
    }

    const auto otherKey = file.value(kSection, kOtherKey);
    const auto sameKeyElsewhere = file.value(kOtherSection, kKey);
    // Sections and keys match in any letter case.
    FUZZ_CHECK(file.value(u"ktvr", u"XCRYPTPASS") == file.value(kSection, kKey));

    // A value as the program stores it: the hash of a password.
    const std::u16string value =
        u"$argon2id$v=19$m=3072,t=24,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";
    FUZZ_CHECK(file.set(kSection, kKey, value));
    const core::ProfileFile written(file.bytes());
    FUZZ_CHECK(written.value(kSection, kKey) == value, Shown(written.value(kSection, kKey)).c_str());
    FUZZ_CHECK(written.keyCount(kSection, kKey) == 1);
    FUZZ_CHECK(written.value(kSection, kOtherKey) == otherKey,
               ("before: " + Shown(otherKey) + "\nafter: " + Shown(written.value(kSection, kOtherKey))).c_str());
    FUZZ_CHECK(written.value(kOtherSection, kKey) == sameKeyElsewhere);
    FUZZ_CHECK(written.encoding() == file.encoding());

    // A second write finds the first one's line and replaces it; the other
    // values still read as before.
    core::ProfileFile again(written.bytes());
    const std::u16string shorter = u"?_=;[]";
    FUZZ_CHECK(again.set(kSection, kKey, shorter));
    const core::ProfileFile twice(again.bytes());
    FUZZ_CHECK(twice.value(kSection, kKey) == shorter);
    FUZZ_CHECK(twice.value(kSection, kOtherKey) == otherKey);
    FUZZ_CHECK(twice.value(kOtherSection, kKey) == sameKeyElsewhere);
    return 0;
}

// The lock password's stored value: empty, a salted hash, the older
// reversible encoding, or damaged. Whatever the text, it must read as exactly
// one of these, and a value read as the older encoding must be matched by its
// decoding and by nothing else tried here.
//
// Hashes are not verified: a well-formed one may ask for up to a few hundred
// milliseconds a check, which would make every run slow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "core/StoredPassword.h"
#include "core/Text.h"

using core::PasswordForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string stored = core::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const core::StoredPassword p = core::StoredPassword::FromStoredValue(stored);

    FUZZ_CHECK((p.form() == PasswordForm::None) == stored.empty());
    switch (p.form()) {
        case PasswordForm::None:
            FUZZ_CHECK(core::PasswordMatches(p, ""));
            FUZZ_CHECK(!core::PasswordMatches(p, " "));
            break;
        case PasswordForm::Hash: FUZZ_CHECK(stored.substr(0, 17) == u"$argon2id$v=19$m="); break;
        case PasswordForm::Legacy: {
            std::u16string decoded;
            FUZZ_CHECK(core::LegacyEncode(stored, false, &decoded));
            FUZZ_CHECK(decoded.size() == stored.size());
            for (const char16_t c : decoded) FUZZ_CHECK(c >= 0x20 && !(c >= 0x7F && c <= 0x9F));
            const std::string text = core::ToUtf8(decoded);
            FUZZ_CHECK(core::PasswordMatches(p, text));
            FUZZ_CHECK(!core::PasswordMatches(p, text + "x"));
            FUZZ_CHECK(!core::PasswordMatches(p, core::ToUtf8(decoded.substr(0, decoded.size() - 1))));
            FUZZ_CHECK(!core::PasswordMatches(p, ""));
            break;
        }
        case PasswordForm::Damaged:
            FUZZ_CHECK(p.problem() == core::PasswordProblem::ValueDamaged);
            // Nothing opens a value that cannot be read, not even the text
            // itself or the empty entry.
            FUZZ_CHECK(!core::PasswordMatches(p, ""));
            FUZZ_CHECK(!core::PasswordMatches(p, core::ToUtf8(stored)));
            break;
    }
    return 0;
}

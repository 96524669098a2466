#pragma once
// The reversible character encoding that older settings files store the lock
// password under. New passwords are stored as salted hashes (Password.h);
// this encoding is kept so that such files still unlock.
#include <QString>

#include "core/StoredPassword.h"

namespace settings {

// Encodes (`encode` true) or decodes a text. On failure shows its failure
// message, without the text, and returns the empty text.
QString CryptString(const QString& text, bool encode);

// The same transform without a message: false on failure.
bool TryCryptString(const QString& text, bool encode, QString* result);

// The constants of the transform (core/StoredPassword.h): code * multiplier + addend.
inline constexpr int kCryptMultiplier = core::kLegacyMultiplier;
inline constexpr int kCryptAddend = core::kLegacyAddend;

}  // namespace settings

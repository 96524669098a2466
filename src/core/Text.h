#pragma once
// Text as the settings file holds it. The program's windows work in UTF-16,
// so values read from the file are UTF-16 here too (std::u16string): a value
// is cut to a number of UTF-16 units, and a text compared here compares the
// same way in the program, the entry and the keeper.
//
// The file's own 8-bit form is the Windows-1252 code page ("ANSI"): every
// byte is a character there, and a character it has no byte for is written
// as its default character, '?'.
#include <string>
#include <string_view>

#include "core/Wipe.h"  // the settings file's texts are wiped once read

namespace core {

inline constexpr char kCodePageDefaultChar = '?';

// The character for one byte of the code page; every byte has one (the five
// bytes Windows-1252 leaves undefined stand for the C1 control of the same
// number, so every byte survives a trip to text and back).
char16_t CodePageChar(unsigned char code);
// The byte for one character, or -1 when the code page has none for it.
int CodePageCode(char16_t unit);

std::u16string FromCodePage(std::string_view bytes);
std::string ToCodePage(std::u16string_view text);

// UTF-8 to UTF-16. Each malformed sequence becomes U+FFFD; `malformed` (when
// given) says whether there was any.
std::u16string FromUtf8(std::string_view bytes, bool* malformed = nullptr);
// UTF-16 to UTF-8. A lone surrogate, which has no UTF-8 form, becomes '?'.
std::string ToUtf8(std::u16string_view text);

// The blanks trimmed off names and values: Unicode's space separators, the
// ASCII controls tab to carriage return, U+0085 and the no-break spaces.
bool IsBlank(char32_t c);
std::u16string_view Trimmed(std::u16string_view text);

// Names compare without regard to letter case: ASCII letters, and the two
// other characters whose case folding is an ASCII letter (the Kelvin sign
// folds to 'k', the long s to 's').
bool SameName(std::u16string_view a, std::u16string_view b);

}  // namespace core

#pragma once
// Numbers inside texts, as labels and settings carry them.
#include <QString>
#include <cstdint>

namespace settings {

// The leading number of `text`, blanks before it ignored; 0 when the text
// does not start with one. "29  seconds to enter a password." gives 29.
double Val(const QString& text);

// `value` in its shortest decimal form: 8, -1, 2.5.
QString Str(double value);

// A seconds setting as the lock screen counts it: the leading number, rounded
// half to even and held within -32768..32767; `fallback` when the text holds
// no number at all.
std::int16_t SecondsFromText(const QString& text, std::int16_t fallback);

// a + b held within -32768..32767.
std::int16_t SaturatingAdd(std::int16_t a, int b);

}  // namespace settings

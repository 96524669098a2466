/*
 * Reads numbers out of free text and writes them back. The reading functions share one scanner,
 * which measures how much of the text is a number before Qt converts just that part, so trailing
 * words do no harm.
 */
#include "services/settings/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace settings {
namespace {

// Length of the number at the start of `s` (after blanks), 0 when none.
int numberLength(const QString& s, int start) {
    int i = start;
    const int n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) ++i, ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) ++i, ++digits;
    }
    // A sign or a point alone is no number, while "5." and ".5" both are.
    if (digits == 0) return 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        // Looks ahead without committing: in "2em" no digit follows the e, so the number ends
        // after the 2.
        int j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
        int expDigits = 0;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128) ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    return i - start;
}

int skipBlanks(const QString& s) {
    int i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'))) ++i;
    return i;
}

}  // namespace

double Val(const QString& text) {
    const int start = skipBlanks(text);
    const int len = numberLength(text, start);
    if (len == 0) return 0;
    bool ok = false;
    const double v = text.mid(start, len).toDouble(&ok);
    // A number too large for a double, such as "1e999", counts as 0.
    if (!ok || !std::isfinite(v)) return 0;
    return v;
}

QString Str(double value) {
    if (value == 0) return QStringLiteral("0");  // no "-0"
    // Whole numbers in full, as counts are written: 100000, not 1e+05.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15) return QString::number(qint64(value));
    // to_chars writes the shortest digits that read back as the same value and adds no closing
    // zero, hence the length taken from res.ptr.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

std::int16_t SecondsFromText(const QString& text, std::int16_t fallback) {
    // Checked apart from Val(), which returns 0 both for "0" and for no number.
    if (numberLength(text, skipBlanks(text)) == 0) return fallback;
    const double v = std::nearbyint(Val(text));  // the default rounding mode: half to even
    // Clamped before the cast, which is undefined for a double outside the range. "2.5" gives 2,
    // "3.5" gives 4 and "40000" gives 32767.
    if (v > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
    if (v < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(v);
}

std::int16_t SaturatingAdd(std::int16_t a, int b) {
    const long sum = long(a) + b;
    if (sum > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
    if (sum < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(sum);
}

}  // namespace settings

// Numbers read from labels and settings: any text gives a finite number, a
// seconds setting within the 16-bit range, and a number written by Str reads
// back as the same number.
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/settings/Numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const double v = settings::Val(text);
    FUZZ_CHECK(std::isfinite(v));
    const QString written = settings::Str(v);
    FUZZ_CHECK(settings::Val(written) == v, qPrintable(text + QStringLiteral(" -> ") + written));
    // Str writes nothing Val would stop short of.
    FUZZ_CHECK(settings::Str(settings::Val(written)) == written, qPrintable(written));

    constexpr std::int16_t kFallback = 12345;
    const std::int16_t seconds = settings::SecondsFromText(text, kFallback);
    if (v != 0) {
        // A number was there: the fallback is never used.
        const double rounded = std::nearbyint(v);
        const double expected = rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded;
        FUZZ_CHECK(seconds == expected, qPrintable(text));
    } else {
        FUZZ_CHECK(seconds == 0 || seconds == kFallback, qPrintable(text));
    }
    // The same text after blanks reads the same.
    FUZZ_CHECK(settings::Val(QStringLiteral(" \t") + text) == v);
    return 0;
}

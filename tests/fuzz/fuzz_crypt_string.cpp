// The reversible encoding of passwords in older settings files, on any text a
// file may hold. Decoding either fails or gives a text of the same length;
// whatever encodes decodes back to the same text, characters outside the code
// page read as the code page's default character.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/settings/AnsiCodePage.h"
#include "services/settings/CryptString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As UTF-16 code units, so that every character (and broken surrogate
    // pairs) can occur, not just what valid UTF-8 spells.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));

    QString decoded;
    if (settings::TryCryptString(text, false, &decoded)) {
        FUZZ_CHECK(decoded.size() == text.size());
        for (QChar c : decoded) FUZZ_CHECK(platform::ansiCode(c) >= 0);
    }

    QString encoded;
    if (settings::TryCryptString(text, true, &encoded)) {
        FUZZ_CHECK(encoded.size() == text.size());
        QString back;
        FUZZ_CHECK(settings::TryCryptString(encoded, false, &back));
        QString expected = text;
        for (QChar& c : expected)
            if (platform::ansiCode(c) < 0) c = QLatin1Char(char(platform::kAnsiDefaultChar));
        FUZZ_CHECK(back == expected, qPrintable(QStringLiteral("text: ") + text + QStringLiteral("\nback: ") + back));
    }
    return 0;
}

#include "settings/CryptString.h"

#include "settings/Secrets.h"

#include <cmath>

#include "platform/AnsiCodePage.h"
#include "platform/MessageBox.h"

namespace settings {
namespace {
// The run-time error number of an out-of-range value, given to the failure
// box as its button style (Retry and Cancel); the answer is not used.
constexpr int kInvalidCallError = 5;
}  // namespace

bool TryCryptString(const QString& text, bool encode, QString* result) {
    const qsizetype n = text.size();
    if (n > 32767) return false;
    QString out(n, QLatin1Char(' '));
    for (qsizetype i = 0; i < n; ++i) {
        int code = platform::ansiCode(text[i]);
        if (code < 0) code = platform::kAnsiDefaultChar;
        double value;
        if (encode) {
            value = double(code) * kCryptMultiplier + kCryptAddend;
        } else {
            // Half to even, the default rounding mode.
            value = std::nearbyint((double(code) - kCryptAddend) / kCryptMultiplier);
        }
        if (value < 0 || value > 255) {
            WipeText(out);  // a password's first characters may be there
            return false;
        }
        out[n - i - 1] = platform::ansiChar(static_cast<unsigned char>(value));
    }
    *result = out;
    return true;
}

QString CryptString(const QString& text, bool encode) {
    QString result;
    if (TryCryptString(text, encode, &result)) return result;
    platform::MsgBox(QStringLiteral("FAILED: CryptString(") + QStringLiteral(", ") + QStringLiteral(")"),
                     kInvalidCallError);
    return QString();
}

}  // namespace settings

#include "services/settings/CryptString.h"

#include "core/StoredPassword.h"
#include "core/Text.h"
#include "services/runtime/MessageBox.h"

namespace settings {
namespace {
// The run-time error number of an out-of-range value, given to the failure
// box as its button style (Retry and Cancel); the answer is not used.
constexpr int kInvalidCallError = 5;
}  // namespace

bool TryCryptString(const QString& text, bool encode, QString* result) {
    std::u16string in = text.toStdU16String(), out;
    const bool done = core::LegacyEncode(in, encode, &out);
    if (done) *result = QString::fromStdU16String(out);
    core::Wipe(in);
    core::Wipe(out);
    return done;
}

QString CryptString(const QString& text, bool encode) {
    QString result;
    if (TryCryptString(text, encode, &result)) return result;
    platform::MsgBox(QStringLiteral("FAILED: CryptString(") + QStringLiteral(", ") + QStringLiteral(")"),
                     kInvalidCallError);
    return QString();
}

}  // namespace settings

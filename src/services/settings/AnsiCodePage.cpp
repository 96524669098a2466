/*
 * Converts between Qt's strings and single-byte text by handing views of the data to the core's
 * code page functions.
 */
#include "services/settings/AnsiCodePage.h"

#include "core/Text.h"

namespace platform {

QChar ansiChar(unsigned char code) { return QChar(core::CodePageChar(code)); }

int ansiCode(QChar ch) { return core::CodePageCode(ch.unicode()); }

QByteArray toAnsi(const QString& text) {
    // The length is passed explicitly, so a zero character inside the text does not cut it short.
    return QByteArray::fromStdString(core::ToCodePage(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()))));
}

QString fromAnsi(const QByteArray& bytes) {
    return QString::fromStdU16String(
        core::FromCodePage(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

}  // namespace platform

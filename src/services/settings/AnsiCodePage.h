#pragma once
// The 8-bit "ANSI" code page (Windows-1252) in which settings files and the
// password encoding see text, for Qt's strings: the code page itself is the
// core's (core/Text.h), shared with the entry and the lock keeper.
#include <QByteArray>
#include <QString>

#include "core/Text.h"

namespace platform {

// The code page's default character, used for anything it cannot represent.
inline constexpr unsigned char kAnsiDefaultChar = core::kCodePageDefaultChar;

// The byte for one character, or -1 when the code page has no such character.
int ansiCode(QChar ch);
// The character for one byte; every byte has one.
QChar ansiChar(unsigned char code);

QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

}  // namespace platform

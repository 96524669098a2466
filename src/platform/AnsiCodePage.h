#pragma once
// The 8-bit "ANSI" code page (Windows-1252) in which settings files and the
// password encoding see text. Kept here so that every file the program writes
// uses the same single-byte form.
#include <QByteArray>
#include <QString>

namespace platform {

// The code page's default character, used for anything it cannot represent.
inline constexpr unsigned char kAnsiDefaultChar = '?';

// The byte for one character, or -1 when the code page has no such character.
int ansiCode(QChar ch);
// The character for one byte; every byte has one.
QChar ansiChar(unsigned char code);

QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

}  // namespace platform

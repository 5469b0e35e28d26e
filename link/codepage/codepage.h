#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page of the serial line and the settings files: Windows-1252 on every
// platform, one byte per character. Characters it cannot hold become '?'.
namespace CodePage {

QByteArray fromUnicode(const QString &text);
QString toUnicode(const QByteArray &bytes);
// One character; '?' when the code page has no byte for it.
char byteFor(QChar ch);

} // namespace CodePage

#pragma once

#include "stationfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Files as the settings tests set them up and read them back.

// The file's bytes; "<no file>" when no regular file stands at path, "<unreadable>" when it
// cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return "<no file>";
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes the file whole; false when it cannot.
inline bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The texts filled up with empty ones to the station file's eighty lines.
inline QStringList padded(QStringList texts)
{
    texts.resize(StationFile::LineCount);
    return texts;
}

// "line 1", "line 2", ... each closed by CR LF.
inline QByteArray numberedLines(int count, const QByteArray &word = "line")
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += word + ' ' + QByteArray::number(i) + "\r\n";
    return bytes;
}

// The texts of numberedLines(), without their line ends.
inline QStringList numberedTexts(int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts << QStringLiteral("line %1").arg(i);
    return texts;
}

#pragma once

#include "portfile.h"
#include "stationfile.h"

#include <QByteArray>
#include <QDir>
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

// Makes the folder and gives the path of the station file in it; empty when it cannot.
inline QString stationFileInNewFolder(const QString &folder)
{
    return QDir().mkdir(folder) ? QDir(folder).filePath(StationFile::FileName) : QString();
}

// Puts a port file naming portName into folder, as the panel saves one; false (with the reason
// as a warning) when it cannot.
inline bool putPortFile(const QString &folder, const QString &portName)
{
    QString error;
    if (PortFile::write(QDir(folder).filePath(PortFile::FileName), portName, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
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

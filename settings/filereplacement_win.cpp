#include "savesystem.h"

#include <QSaveFile>

// No signal ends a program for a write past a file-size limit here.
struct SaveSystem::FileSizeSignalIgnored::Saved
{
};

SaveSystem::FileSizeSignalIgnored::FileSizeSignalIgnored() = default;

SaveSystem::FileSizeSignalIgnored::~FileSizeSignalIgnored() = default;

// A file is written in place only where its old bytes can be kept on the side the POSIX way.
bool SaveSystem::mayWriteInPlace(const QString &)
{
    return false;
}

bool SaveSystem::writeInPlace(const QString &, const QByteArray &, QString *error)
{
    *error = failure(QStringLiteral("The folder takes no new file."), unchanged());
    return false;
}

// A new file is the user's, as with any program that saves by renaming.
bool SaveSystem::keepOwner(QSaveFile &, const QString &, QString *)
{
    return true;
}

// QSaveFile's commit puts the file on the disk.
bool SaveSystem::syncToDisk(QSaveFile &, QString *)
{
    return true;
}

void SaveSystem::giveOwnerOf(const QString &, const QString &) {}

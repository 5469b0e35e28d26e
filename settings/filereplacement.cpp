#include "filereplacement.h"

#include "regularfile.h"
#include "savesystem.h"
#include "userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace SaveSystem {

QString unchanged()
{
    return QStringLiteral("The file as it was before is unchanged.");
}

QString failure(const QString &reason, const QString &left)
{
    return reason + QStringLiteral("\n\n") + left;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace SaveSystem

namespace {

using SaveSystem::failure;
using SaveSystem::unchanged;

QString noFileWritten()
{
    return QStringLiteral("No file was written.");
}

// What the name holds after a failed write that left it alone.
QString leftAlone(const QString &path)
{
    return QFileInfo::exists(path) ? unchanged() : noFileWritten();
}

// The permission bits of a file; QFileInfo's "user" bits say what this process may do, and
// for root they grant writing to any file.
constexpr QFileDevice::Permissions ModeBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// QSaveFile gives the new file the old one's permissions, but with the "user" bits, which
// make a read-only file writable when root saves it.
bool keepPermissions(QSaveFile &file, const QString &path)
{
    const QFileInfo old(path);
    if (!old.exists())
        return true;
    const QFileDevice::Permissions wanted = old.permissions() & ModeBits;
    return (file.permissions() & ModeBits) == wanted || file.setPermissions(wanted);
}

bool writeAll(QSaveFile &file, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

namespace FileReplacement {

namespace {

// The recovery copies of files named fileName, newest first.
QFileInfoList recoveryCopies(const QString &fileName)
{
    QString error;
    const std::optional<QString> folder = recoveryFolder(&error);
    if (!folder)
        return {};
    return QDir(*folder).entryInfoList({fileName + QStringLiteral("-*")},
                                       QDir::Files | QDir::Hidden, QDir::Time);
}

} // namespace

void keepNewestRecoveryCopies(const QString &fileName)
{
    const QFileInfoList copies = recoveryCopies(fileName);
    for (qsizetype i = RecoveryCopiesKept; i < copies.size(); ++i)
        QFile::remove(copies.at(i).filePath());
}

QString keptCopy(const QString &inProgress)
{
    QString kept = inProgress;
    kept.chop(qsizetype(qstrlen(InProgress)));
    return QFile::rename(inProgress, kept) ? kept : inProgress;
}

QStringList takeLeftOverCopies(const QString &fileName)
{
    QStringList left;
    for (const QFileInfo &copy : recoveryCopies(fileName)) {
        if (copy.fileName().endsWith(QLatin1String(InProgress)))
            left << keptCopy(copy.filePath());
    }
    return left;
}

void matchOriginal(const QString &copy, const QString &original)
{
    const QFileInfo old(original);
    if (!old.isFile())
        return;
    SaveSystem::giveOwnerOf(original, copy);
    // Its owner may read it whatever the original allowed: it is there to be read.
    QFile::setPermissions(copy, (old.permissions() & ModeBits) | QFileDevice::ReadOwner |
                                    QFileDevice::WriteOwner);
}

std::optional<QString> recoveryFolder(QString *error)
{
    const std::optional<QString> cache = UserFolders::cacheFolder(error);
    if (!cache)
        return std::nullopt;
    const QString folder = QDir(*cache).filePath(QStringLiteral("recovery"));
    if (!QDir().mkpath(folder)) {
        *error =
            QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

bool writeToOutput(int fd, const QByteArray &bytes, QString *error)
{
    const SaveSystem::FileSizeSignalIgnored fileSizeSignalIgnored;
    QFile output;
    if (output.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle)) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 written = output.write(bytes.constData() + done, bytes.size() - done);
            if (written <= 0)
                break;
            done += written;
        }
        if (done == bytes.size())
            return true;
    }
    *error = output.errorString();
    return false;
}

bool replace(const QString &path, const QByteArray &bytes, QString *error)
{
    if (QString refusal; !RegularFile::mayReplace(path, &refusal)) {
        *error = failure(refusal, unchanged());
        return false;
    }
    const SaveSystem::FileSizeSignalIgnored fileSizeSignalIgnored;
    // Unbuffered, so that a failed write is seen by QSaveFile itself: Qt 6.4's commit() misses
    // a failure while flushing its own buffer (a full disk) and puts the cut file in the old
    // one's place. A short write is followed by one that fails and says why.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A folder the user may not write can hold a file the user may.
        if (SaveSystem::mayWriteInPlace(path))
            return SaveSystem::writeInPlace(path, bytes, error);
        *error = failure(file.errorString(), leftAlone(path));
        return false;
    }
    if (QString why; !SaveSystem::keepOwner(file, path, &why)) {
        *error = failure(why, leftAlone(path));
        return false;
    }
    if (!keepPermissions(file, path) || !writeAll(file, bytes)) {
        *error = failure(file.errorString(), leftAlone(path));
        return false;
    }
    // QSaveFile syncs before the rename but does not look at the result: a file the disk
    // did not take must not replace the old one.
    if (QString why; !SaveSystem::syncToDisk(file, &why)) {
        file.cancelWriting();
        *error = failure(why, leftAlone(path));
        return false;
    }
    if (!file.commit()) {
        *error = failure(file.errorString(), leftAlone(path));
        return false;
    }
    return true;
}

} // namespace FileReplacement

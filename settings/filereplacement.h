#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Puts new bytes under a file's name so that the name never holds less than the old file or
// the new one. Normally a new file is written beside the old one, made to match its mode,
// owner and group, synced to the disk and renamed over it. Where the folder takes no new file
// (or the new file cannot be given the old one's owner) but the old file may be written, it
// is written in place: first its bytes are kept in a recovery copy in the user's cache folder;
// a write that fails puts the old bytes back. A device, a FIFO or a socket is never written.
namespace FileReplacement {

// Replaces the file at path with bytes. On failure returns false and puts into *error why,
// followed by what the name holds now.
bool replace(const QString &path, const QByteArray &bytes, QString *error);

// Writes all of bytes to an open output such as standard output; false, with *error set,
// when any write fails (a full disk, a closed output, a file-size limit).
bool writeToOutput(int fd, const QByteArray &bytes, QString *error);

// The folder that recovery copies of files written in place go to; empty, with the reason in
// *error, when it cannot be made.
std::optional<QString> recoveryFolder(QString *error);

// A recovery copy is made under a name that ends in InProgress and loses that ending only
// when the user has been told of it: one left with it is from a save that did not end.
inline constexpr const char *InProgress = ".saving";
// Of the recovery copies of files named fileName, only the newest this many are kept.
inline constexpr int RecoveryCopiesKept = 5;

// Removes all but the newest RecoveryCopiesKept recovery copies of files named fileName.
void keepNewestRecoveryCopies(const QString &fileName);
// The recovery copies of files named fileName that saves which did not end have left, each
// under the name it keeps from now on; each is found once.
QStringList takeLeftOverCopies(const QString &fileName);
// The recovery copy at inProgress, told of: its path from now on.
QString keptCopy(const QString &inProgress);

// Gives the new file at copy the mode, owner and group of the regular file at original, as far
// as the system lets this user, so that a copy is never readable by more users than the file
// it copies; its owner may always read and write it.
void matchOriginal(const QString &copy, const QString &original);

} // namespace FileReplacement

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSaveFile;

// The steps of saving a settings file that each system takes its own way, in a file per system
// (filereplacement_posix.cpp, filereplacement_win.cpp), and the words their failures share.
namespace SaveSystem {

// While one lives, a write past a file-size limit fails like any other instead of ending the
// program.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored();
    ~FileSizeSignalIgnored();
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// Whether the file at path, beside which its folder takes no new file, may be written in
// place instead.
bool mayWriteInPlace(const QString &path);
// Writes the file in place, keeping the old bytes in a recovery copy first and putting them
// back when the write fails. On failure returns false and puts into *error why, followed by
// what the name holds now.
bool writeInPlace(const QString &path, const QByteArray &bytes, QString *error);
// Gives the new file the old one's owner and group where the system lets this user; false,
// with the reason in *error, when the system fails otherwise.
bool keepOwner(QSaveFile &file, const QString &path, QString *error);
// Gives the file at path the owner and group of the file at original where the system lets
// this user.
void giveOwnerOf(const QString &original, const QString &path);
// Puts the new file's bytes on the disk; false, with the reason in *error, when the disk did
// not take them.
bool syncToDisk(QSaveFile &file, QString *error);

// "The file as it was before is unchanged."
QString unchanged();
// The reason, a blank line, then what the name holds now.
QString failure(const QString &reason, const QString &left);
// The system's words for an error number.
QString systemError(int error);

} // namespace SaveSystem

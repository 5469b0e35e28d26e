#pragma once

#include "filesnapshot.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <optional>

class PanelView;

// One settings file as the panel keeps it from start-up to exit: what the file was when it
// was read, and the save at exit. The save never silently overwrites a file that someone else
// (a second panel in the same folder, a text editor) has changed since, nor one that could not
// be read at start-up; when the panel holds changes of the user's, it asks what to do, and
// the side that is not written over the file is kept in a conflict copy beside it. A save
// of the station lists that fails offers another folder, so that what was typed is not lost
// with the message.
class StoredFile
{
    Q_DECLARE_TR_FUNCTIONS(StoredFile)

public:
    // What the panel holds of the file at exit.
    struct Contents
    {
        // Writes it to path, or puts the reason into *error.
        std::function<bool(const QString &path, QString *error)> write;
        // The file write() makes, as FileSnapshot::of() sees it.
        FileSnapshot written;
        // Whether the user has changed any of it since start-up.
        bool changedSinceRead = false;
    };

    // Whether a save that fails offers another folder, or only says so.
    enum class OnFailure { Tell, OfferAnotherFolder };

    // fileName in folder; what names the contents in messages, such as "station lists".
    StoredFile(const char *fileName, const QString &what, OnFailure onFailure, PanelView &view);

    QString pathIn(const QString &folder) const;
    // What the file was when the panel read it at start-up.
    void noteRead(const FileSnapshot &snapshot) { m_read = snapshot; }

    void saveAtExit(const QString &folder, const Contents &contents);
    // Tells the user of the recovery copies that saves of the file which did not end (the
    // program or the computer stopped while writing it in place) have left, once each.
    void tellLeftOverCopies();

    // The answers of the question asked when the file on disk is not what the panel read.
    enum Answer { Overwrite, SaveElsewhere, KeepFileOnDisk };

private:
    enum class Doubt { ChangedOnDisk, UnreadableAtStart };

    void askAndSave(const QString &folder, Doubt doubt, const Contents &contents);
    // Writes, and while that fails, offers another folder until the user declines.
    // Where the contents went in the end; empty when nowhere.
    QString saveOrOfferAnotherFolder(QString path, const Contents &contents);
    // After the panel's side went elsewhere: which file the next start reads.
    QString nextStartText(const QString &folder) const;
    // The file's path in a folder that the user picks; empty when the user cancels. A file of
    // the same name with other contents there is replaced only when the user says so.
    QString anotherFolder(const QString &failedFolder, const Contents &contents);
    // A new file for a conflict copy of the file at original in folder, made empty with the
    // original's mode and owner: its path.
    std::optional<QString> newConflictCopy(const QString &folder, const QString &original,
                                           QString *error) const;
    // Writes a conflict copy next to the file (or in the recovery folder): its path.
    std::optional<QString>
    writeConflictCopy(const QString &folder,
                      const std::function<bool(const QString &, QString *)> &write,
                      QString *error) const;
    // Before the file on disk is written over: its copy's path; empty when there was nothing
    // the panel could read, so nothing to keep.
    std::optional<QString> keepFileOnDisk(const QString &folder, QString *error) const;
    // The file on disk stays: the panel's contents go to a conflict copy, and the user is told.
    void keepPanelsContents(const QString &folder, const Contents &contents);
    QString doubtText(const QString &folder, Doubt doubt) const;
    QString failureText(const QString &path, const QString &reason) const;

    QString m_fileName;
    QString m_what;
    OnFailure m_onFailure;
    PanelView &m_view;
    FileSnapshot m_read;
};

#include "storedfile.h"

#include "panelview.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

QString shownFolder(const QString &folder)
{
    return QDir::toNativeSeparators(QDir(folder).absolutePath());
}

} // namespace

StoredFile::StoredFile(const char *fileName, const QString &what, OnFailure onFailure,
                       PanelView &view)
    : m_fileName(QString::fromLatin1(fileName)), m_what(what), m_onFailure(onFailure), m_view(view)
{
}

QString StoredFile::pathIn(const QString &folder) const
{
    return QDir(folder).filePath(m_fileName);
}

void StoredFile::saveAtExit(const QString &folder, const Contents &contents)
{
    const FileSnapshot now = FileSnapshot::of(pathIn(folder));
    // Already what it would become: nothing to write, nothing to ask.
    if (now == contents.written)
        return;
    const bool unreadable = m_read.state() == FileSnapshot::State::Unreadable;
    if (!unreadable && now == m_read) {
        saveOrOfferAnotherFolder(pathIn(folder), contents);
        return;
    }
    // Nothing of the user's is at stake: the file on disk stays as it is.
    if (!contents.changedSinceRead)
        return;
    askAndSave(folder, unreadable ? Doubt::UnreadableAtStart : Doubt::ChangedOnDisk, contents);
}

void StoredFile::askAndSave(const QString &folder, Doubt doubt, const Contents &contents)
{
    const QStringList answers{tr("Overwrite"), tr("Save as..."), tr("Keep the file on disk")};
    for (;;) {
        switch (m_view.askUser(doubtText(folder, doubt), answers)) {
        case Overwrite:
            saveOrOfferAnotherFolder(pathIn(folder), contents);
            return;
        case SaveElsewhere: {
            const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmm");
            const QString suggested = QDir(folder).filePath(
                QFileInfo(m_fileName).completeBaseName() + '-' + stamp + ".ini");
            const QString path = m_view.chooseSaveFile(tr("Save the %1 as").arg(m_what), suggested);
            if (path.isEmpty())
                continue; // back to the question
            saveOrOfferAnotherFolder(path, contents);
            return;
        }
        default:
            return;
        }
    }
}

void StoredFile::saveOrOfferAnotherFolder(QString path, const Contents &contents)
{
    const QStringList answers{tr("Save in another folder..."), tr("OK")};
    QString error;
    while (!contents.write(path, &error)) {
        if (m_onFailure == OnFailure::Tell) {
            m_view.tellUser(failureText(path, error));
            return;
        }
        const QString text =
            failureText(path, error) + "\n\n" +
            tr("The %1 of this panel can be saved in another folder instead.").arg(m_what);
        if (m_view.askUser(text, answers) != 0)
            return;
        path = anotherFolder(QFileInfo(path).absolutePath(), contents);
        if (path.isEmpty())
            return;
        error.clear();
    }
}

QString StoredFile::anotherFolder(const QString &failedFolder, const Contents &contents)
{
    const QString start = QFileInfo(failedFolder).isDir() ? failedFolder : QDir::homePath();
    const QStringList answers{tr("Replace"), tr("Choose another folder")};
    for (;;) {
        const QString folder = m_view.chooseFolder(tr("Folder for the %1").arg(m_what), start);
        if (folder.isEmpty())
            return {};
        const QString path = pathIn(folder);
        const FileSnapshot there = FileSnapshot::of(path);
        if (there.state() == FileSnapshot::State::Missing || there == contents.written)
            return path;
        const QString question = tr("The folder %1 already holds a %2 with other contents. "
                                    "Replace it?")
                                     .arg(shownFolder(folder), m_fileName);
        if (m_view.askUser(question, answers) == 0)
            return path;
    }
}

QString StoredFile::doubtText(const QString &folder, Doubt doubt) const
{
    const QString cause =
        doubt == Doubt::ChangedOnDisk
            ? tr("%1 in the folder %2 has changed since this panel read it at start-up: "
                 "another program or another panel has saved it.")
            : tr("%1 in the folder %2 could not be read at start-up, "
                 "so this panel did not show what it holds.");
    return cause.arg(m_fileName, shownFolder(folder)) + "\n\n" +
           tr("Overwrite it with the %1 of this panel, save them under another name or "
              "in another folder, or keep the file as it is on disk (the %1 of this "
              "panel are then lost)?")
               .arg(m_what);
}

QString StoredFile::failureText(const QString &path, const QString &reason) const
{
    // The reason ends in what the file's name holds now.
    const QFileInfo file(path);
    return tr("%1 could not be saved in the folder %2:\n%3")
        .arg(file.fileName(), shownFolder(file.path()), reason);
}

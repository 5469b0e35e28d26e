#include "storedfile.h"

#include "filereplacement.h"
#include "panelview.h"
#include "regularfile.h"
#include "writerlock.h"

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
    // No other program saves the file between the look at it and the save.
    WriterLock lock(pathIn(folder), [this] { return m_view.stopAsked(); });
    if (!lock.isHeld()) {
        const QString cause =
            m_view.stopAsked()
                ? tr("The program was asked to stop while %1 was saving it.").arg(lock.holder())
                : tr("%1 kept saving it for %2 seconds.")
                      .arg(lock.holder())
                      .arg(WriterLock::WaitMs / 1000);
        m_view.tellUser(failureText(
            pathIn(folder), cause + "\n\n" + tr("The file as it was before is unchanged.")));
        // What the user changed is not lost with it.
        if (contents.changedSinceRead)
            keepPanelsContents(folder, contents);
        return;
    }
    const FileSnapshot now = FileSnapshot::of(pathIn(folder));
    // Already what it would become: nothing to write, nothing to ask.
    if (now == contents.written)
        return;
    const bool unreadable = m_read.state() == FileSnapshot::State::Unreadable;
    // Nothing stands in the file's place (it was removed while the panel ran): the panel
    // holds the only copy, and nobody's file is written over.
    if (now.state() == FileSnapshot::State::Missing || (!unreadable && now == m_read)) {
        saveOrOfferAnotherFolder(pathIn(folder), contents);
        return;
    }
    // Nothing of the user's is at stake: the file on disk stays as it is.
    if (!contents.changedSinceRead)
        return;
    // Not held while the user thinks: trelmo-ctl may run meanwhile.
    lock.release();
    askAndSave(folder, unreadable ? Doubt::UnreadableAtStart : Doubt::ChangedOnDisk, contents);
}

void StoredFile::tellLeftOverCopies()
{
    QStringList copies = FileReplacement::takeLeftOverCopies(m_fileName);
    if (copies.isEmpty())
        return;
    for (QString &copy : copies)
        copy = QDir::toNativeSeparators(copy);
    m_view.tellUser(tr("A save of %1 did not end: the program or the computer stopped while it "
                       "was writing the file. The file as it was before that save is kept in\n"
                       "  %2\n"
                       "If what the panel shows of the %3 is not right, take it from there.")
                        .arg(m_fileName, copies.join(QStringLiteral("\n  ")), m_what));
}

void StoredFile::askAndSave(const QString &folder, Doubt doubt, const Contents &contents)
{
    const QStringList answers{tr("Overwrite"), tr("Save as..."), tr("Keep the file on disk")};
    for (;;) {
        switch (m_view.askUser(doubtText(folder, doubt), answers)) {
        case Overwrite: {
            const WriterLock lock(pathIn(folder), [this] { return m_view.stopAsked(); });
            // What is on disk now is kept beside it before it is written over.
            QString error;
            const std::optional<QString> copy = keepFileOnDisk(folder, &error);
            if (!copy) {
                m_view.tellUser(tr("%1 was not written over: no copy of it could be kept.\n%2")
                                    .arg(m_fileName, error));
                continue; // back to the question
            }
            saveOrOfferAnotherFolder(pathIn(folder), contents);
            if (!copy->isEmpty())
                m_view.tellUser(tr("%1 as it was on disk before this panel saved over it is "
                                   "kept in %2.")
                                    .arg(m_fileName, QDir::toNativeSeparators(*copy)));
            return;
        }
        case SaveElsewhere: {
            const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmm");
            const QString suggested = QDir(folder).filePath(
                QFileInfo(m_fileName).completeBaseName() + '-' + stamp + ".ini");
            const QString path = m_view.chooseSaveFile(tr("Save the %1 as").arg(m_what), suggested);
            if (path.isEmpty())
                continue; // back to the question
            const QString savedAt = saveOrOfferAnotherFolder(path, contents);
            if (!savedAt.isEmpty())
                m_view.tellUser(tr("This panel's %1 went to %2.")
                                    .arg(m_what, QDir::toNativeSeparators(savedAt)) +
                                ' ' + nextStartText(folder));
            return;
        }
        default:
            keepPanelsContents(folder, contents);
            return;
        }
    }
}

std::optional<QString> StoredFile::newConflictCopy(const QString &folder, const QString &original,
                                                   QString *error) const
{
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    const QFileInfo name(m_fileName);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString suffix = attempt == 1 ? QString() : '-' + QString::number(attempt);
        const QString path = QDir(folder).filePath(name.completeBaseName() + "-conflict-" + stamp +
                                                   suffix + '.' + name.suffix());
        // Made here and now, so that no other file is ever written over.
        QFile reserved(path);
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Written by replacement, it keeps what it has now: the file's own mode and owner.
            FileReplacement::matchOriginal(path, original);
            return path;
        }
        if (reserved.exists() || QFileInfo(path).isSymLink())
            continue;
        *error = reserved.errorString();
        return std::nullopt;
    }
    *error = tr("The folder %1 already holds too many conflict copies.").arg(shownFolder(folder));
    return std::nullopt;
}

// A conflict copy beside the file, or in the recovery folder where the file's folder takes
// no new file.
std::optional<QString>
StoredFile::writeConflictCopy(const QString &folder,
                              const std::function<bool(const QString &, QString *)> &write,
                              QString *error) const
{
    QString recoveryError;
    const QStringList folders{folder,
                              FileReplacement::recoveryFolder(&recoveryError).value_or(QString())};
    // Why the last copy could not be written, else why there was no recovery folder, else why
    // the first copy could not be made.
    QString writeError;
    QString makeError;
    for (const QString &where : folders) {
        if (where.isEmpty())
            continue;
        QString why;
        const std::optional<QString> copy = newConflictCopy(where, pathIn(folder), &why);
        if (!copy) {
            if (makeError.isEmpty())
                makeError = why;
            continue;
        }
        if (write(*copy, &writeError))
            return copy;
        QFile::remove(*copy);
    }
    *error = !writeError.isEmpty()      ? writeError
             : !recoveryError.isEmpty() ? recoveryError
                                        : makeError;
    return std::nullopt;
}

std::optional<QString> StoredFile::keepFileOnDisk(const QString &folder, QString *error) const
{
    QFile file;
    if (RegularFile::openForReading(file, pathIn(folder)) != FileSnapshot::State::Read)
        return QString(); // nothing the panel could read, so nothing it can keep
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QString();
    return writeConflictCopy(
        folder,
        [&bytes](const QString &path, QString *why) {
            return FileReplacement::replace(path, bytes, why);
        },
        error);
}

void StoredFile::keepPanelsContents(const QString &folder, const Contents &contents)
{
    QString error;
    const std::optional<QString> copy = writeConflictCopy(folder, contents.write, &error);
    if (!copy) {
        // Nowhere to keep them beside the file: the user may pick a folder.
        saveOrOfferAnotherFolder(QDir(folder).filePath(m_fileName + ".conflict"), contents);
        return;
    }
    m_view.tellUser(tr("%1 on disk is kept as it is; this panel's %2 went to %3.")
                        .arg(m_fileName, m_what, QDir::toNativeSeparators(*copy)) +
                    ' ' + nextStartText(folder));
}

QString StoredFile::nextStartText(const QString &folder) const
{
    return tr("The next start reads %1 in the folder %2, as it is on disk.")
        .arg(m_fileName, shownFolder(folder));
}

QString StoredFile::saveOrOfferAnotherFolder(QString path, const Contents &contents)
{
    const QStringList answers{tr("Save in another folder..."), tr("OK")};
    QString error;
    while (!contents.write(path, &error)) {
        if (m_onFailure == OnFailure::Tell) {
            m_view.tellUser(failureText(path, error));
            return {};
        }
        const QString text =
            failureText(path, error) + "\n\n" +
            tr("The %1 of this panel can be saved in another folder instead.").arg(m_what);
        if (m_view.askUser(text, answers) != 0)
            return {};
        path = anotherFolder(QFileInfo(path).absolutePath(), contents);
        if (path.isEmpty())
            return {};
        error.clear();
    }
    return path;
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
           tr("Overwrite it with this panel's %1, save this panel's %1 under another "
              "name or in another folder, or keep the file as it is on disk (and this "
              "panel's %1 in a copy beside it)?")
               .arg(m_what);
}

QString StoredFile::failureText(const QString &path, const QString &reason) const
{
    // The reason ends in what the file's name holds now.
    const QFileInfo file(path);
    return tr("%1 could not be saved in the folder %2:\n%3")
        .arg(file.fileName(), shownFolder(file.path()), reason);
}

#include "linefile.h"

#include "codepage.h"
#include "linesplitter.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// wholeFile: go on reading after the last line wanted, for the snapshot.
LineFile::Contents readFile(const QString &path, int maxLines, bool wholeFile)
{
    QFile file;
    const FileSnapshot::State state = RegularFile::openForReading(file, path);
    if (state != FileSnapshot::State::Read)
        return {{}, FileSnapshot(state)};

    LineSplitter splitter(maxLines);
    FileSnapshot::Hasher hasher;
    QByteArray chunk(LineFile::ChunkBytes, Qt::Uninitialized);
    for (qint64 total = 0; total < LineFile::MaxReadBytes && (wholeFile || !splitter.isFull());) {
        const qint64 got =
            file.read(chunk.data(), qMin(LineFile::ChunkBytes, LineFile::MaxReadBytes - total));
        // A file that fails half-way is not taken in part.
        if (got < 0)
            return {{}, FileSnapshot(FileSnapshot::State::Unreadable)};
        if (got == 0)
            break;
        total += got;
        hasher.add(chunk.constData(), got);
        splitter.add(chunk.constData(), got);
    }
    return {splitter.finish(), hasher.result(file.size())};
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

#ifdef Q_OS_UNIX
// Under a file-size limit, the system refuses a write beyond it and sends SIGXFSZ, which ends
// the program unless it is ignored. Ignored while saving, such a write fails like any other.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_saved = sigaction(SIGXFSZ, &ignore, &m_old) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (m_saved)
            sigaction(SIGXFSZ, &m_old, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction m_old = {};
    bool m_saved = false;
};
#endif

} // namespace

namespace LineFile {

Contents read(const QString &path, int maxLines)
{
    return readFile(path, maxLines, true);
}

std::optional<QStringList> readLines(const QString &path, int maxLines)
{
    Contents contents = readFile(path, maxLines, false);
    if (contents.snapshot.state() != FileSnapshot::State::Read)
        return std::nullopt;
    return contents.lines;
}

QByteArray bytesOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &text : lines) {
        QByteArray line = CodePage::fromUnicode(text);
        bytes += line.replace('\r', '?').replace('\n', '?');
        bytes += "\r\n";
    }
    return bytes;
}

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    const QByteArray bytes = bytesOf(lines);
    if (const std::optional<QString> refusal = RegularFile::refusalToReplace(path)) {
        if (error)
            *error = *refusal;
        return false;
    }
#ifdef Q_OS_UNIX
    const FileSizeSignalIgnored fileSizeSignalIgnored;
#endif

    // Unbuffered, so that a failed write is seen by QSaveFile itself: Qt 6.4's commit() misses
    // a failure while flushing its own buffer (a full disk) and puts the cut file in the old
    // one's place. A short write is followed by one that fails and says why.
    QSaveFile file(path);
    // A folder the user may not write can hold a file the user may: that one is written in
    // place, as an editor would. Only then; everywhere else the old file stays whole until
    // the new one is complete.
    file.setDirectWriteFallback(true);
    bool complete =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && keepPermissions(file, path);
    for (qint64 done = 0; complete && done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        complete = written > 0;
        done += written;
    }
    // Without commit() the temporary file is thrown away and the old one stays.
    if (complete && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace LineFile

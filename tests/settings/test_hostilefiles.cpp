#include "filesnapshot.h"
#include "portfile.h"
#include "stationfile.h"
#include "unprivileged.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using State = FileSnapshot::State;

namespace {

// The kind of thing under a name, without following a link.
mode_t kindOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

ino_t inodeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0666) == 0;
}

bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    qstrcpy(address.sun_path, name.constData());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// A device node of its own, with the numbers of /dev/null, so that nothing of the system's is
// at stake should it be replaced.
bool makeDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// What the FIFO holds: 80 lines, and then as much as fills the 64 KiB that a FIFO takes, so
// that a reader that takes 64 KiB at a time does not wait on it for more.
QByteArray fifoLines()
{
    const QByteArray lines = numberedLines(80, "from the fifo");
    return lines + QByteArray(64 * 1024 - lines.size(), 'x');
}

// What a FIFO holds, taken without waiting.
QByteArray drain(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    return bytes;
}

} // namespace

enum class Setup {
    Missing,
    Lines,
    ModeForbidsReading,
    Folder,
    FifoWithLines,
    LinkToFile,
    LinkLeadingNowhere,
    LinkToFifo,
    LinkToSocket,
    LinkToDevice,
    Fifo,
};
Q_DECLARE_METATYPE(Setup)

// The settings files against what a hostile world puts under their names: FIFOs, devices,
// sockets, links, files and folders whose modes forbid things. Nothing waits, nothing but a
// regular file is ever written, a save keeps what the old file had, and a snapshot tells when
// someone else has changed a file.
class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reading_data();
    void reading();
    void saving_data();
    void saving();
    void savedFileKeepsItsMode_data();
    void savedFileKeepsItsMode();
    void folderTakingNoNewFile_data();
    void folderTakingNoNewFile();
    void snapshotTellsChanges_data();
    void snapshotTellsChanges();

private:
    QString pathOf(const QString &name) const { return m_dir->filePath(name); }
    // Puts the setup under path; the FIFO's writing end, where there is one, in m_fifo, and
    // in m_skipReason why the setup cannot be made here.
    void prepare(Setup setup, const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_fifo = -1;
    const char *m_skipReason = nullptr;
};

void TestHostileFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Open to every user, for the rows that act on files as someone else.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
}

void TestHostileFiles::cleanup()
{
    m_skipReason = nullptr;
    if (m_fifo >= 0)
        ::close(m_fifo);
    m_fifo = -1;
    ::chmod(QFile::encodeName(pathOf(u"folder"_s)).constData(), 0755);
    m_dir.reset();
}

void TestHostileFiles::prepare(Setup setup, const QString &path)
{
    const QString target = pathOf(u"target"_s);
    switch (setup) {
    case Setup::Missing:
        return;
    case Setup::Lines:
        QVERIFY(putFile(path, numberedLines(80)));
        return;
    case Setup::ModeForbidsReading:
        QVERIFY(putFile(path, numberedLines(80)));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
        return;
    case Setup::Folder:
        QVERIFY(QDir().mkdir(path));
        return;
    case Setup::FifoWithLines:
    case Setup::Fifo:
        QVERIFY(makeFifo(path));
        // Held open for reading and writing, so that opening it does not wait and what is
        // written stays in it; a reader that opens it takes the lines.
        m_fifo = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(m_fifo >= 0);
        if (setup == Setup::FifoWithLines) {
            const QByteArray lines = fifoLines();
            QCOMPARE(::write(m_fifo, lines.constData(), size_t(lines.size())), lines.size());
        }
        return;
    case Setup::LinkToFile:
        QVERIFY(putFile(target, numberedLines(80)));
        break;
    case Setup::LinkLeadingNowhere:
        break;
    case Setup::LinkToFifo:
        QVERIFY(makeFifo(target));
        break;
    case Setup::LinkToSocket:
        QVERIFY(makeSocket(target));
        break;
    case Setup::LinkToDevice:
        if (!makeDevice(target)) {
            m_skipReason = "this process may not make device nodes";
            return;
        }
        break;
    }
    QVERIFY(QFile::link(target, path));
}

void TestHostileFiles::reading_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<State>("state");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("missing") << Setup::Missing << State::Missing << QStringList();
    QTest::newRow("80 lines") << Setup::Lines << State::Read << numberedTexts(80);
    QTest::newRow("exists but unreadable (mode 0200)")
        << Setup::ModeForbidsReading << State::Unreadable << QStringList();
    QTest::newRow("a folder") << Setup::Folder << State::Unreadable << QStringList();
    QTest::newRow("a FIFO with 80 lines waiting in it")
        << Setup::FifoWithLines << State::Unreadable << QStringList();
    QTest::newRow("a link to a file") << Setup::LinkToFile << State::Read << numberedTexts(80);
    QTest::newRow("a link leading nowhere")
        << Setup::LinkLeadingNowhere << State::Missing << QStringList();
    QTest::newRow("a link to a device")
        << Setup::LinkToDevice << State::Unreadable << QStringList();
}

void TestHostileFiles::reading()
{
    QFETCH(Setup, setup);
    QFETCH(State, state);
    QFETCH(QStringList, texts);
    const QString path = pathOf(StationFile::FileName);
    prepare(setup, path);
    if (m_skipReason)
        QSKIP(m_skipReason);
    if (QTest::currentTestFailed())
        return;

    const Unprivileged unprivileged;
    QVERIFY(unprivileged.modesBite());
    QCOMPARE(StationFile::read(path), padded(texts));
    FileSnapshot snapshot(State::Read);
    QCOMPARE(StationFile::read(path, &snapshot), padded(texts));
    QCOMPARE(snapshot.state(), state);
    QCOMPARE(FileSnapshot::of(path).state(), state);
    FileSnapshot portSnapshot;
    const std::optional<QString> port = PortFile::read(path, &portSnapshot);
    QCOMPARE(portSnapshot.state(), state);
    QCOMPARE(port, texts.isEmpty() ? std::nullopt : std::optional<QString>(texts.first()));
    // Nothing was taken from a FIFO.
    if (setup == Setup::FifoWithLines)
        QCOMPARE(drain(m_fifo), fifoLines());
}

void TestHostileFiles::saving_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("saved");

    QTest::newRow("a link to a file is followed") << Setup::LinkToFile << true;
    QTest::newRow("a link leading nowhere makes its target") << Setup::LinkLeadingNowhere << true;
    QTest::newRow("a link to a FIFO") << Setup::LinkToFifo << false;
    QTest::newRow("a link to a socket") << Setup::LinkToSocket << false;
    QTest::newRow("a link to a device node") << Setup::LinkToDevice << false;
    QTest::newRow("a FIFO under the name") << Setup::Fifo << false;
}

void TestHostileFiles::saving()
{
    QFETCH(Setup, setup);
    QFETCH(bool, saved);
    const QString path = pathOf(StationFile::FileName);
    const QString target = pathOf(u"target"_s);
    prepare(setup, path);
    if (m_skipReason)
        QSKIP(m_skipReason);
    if (QTest::currentTestFailed())
        return;
    const bool linked = setup != Setup::Fifo;
    const QString holder = linked ? target : path;
    const mode_t kindBefore = kindOf(holder);

    QString error;
    const QStringList texts = padded({u"new"_s});
    QCOMPARE(StationFile::write(path, texts, &error), saved);
    if (linked)
        QCOMPARE(kindOf(path), mode_t(S_IFLNK)); // the link itself stays a link
    if (saved) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(kindOf(target), mode_t(S_IFREG));
        QCOMPARE(StationFile::read(path), texts);
    } else {
        QVERIFY2(error.contains(u"not to a file"_s), qPrintable(error));
        QCOMPARE(kindOf(holder), kindBefore);
    }
    const QStringList expectedEntries = linked ? QStringList{u"target"_s, StationFile::FileName}
                                               : QStringList{StationFile::FileName};
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             expectedEntries);
}

void TestHostileFiles::savedFileKeepsItsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("read-only 0444") << 0444;
    QTest::newRow("owner only 0600") << 0600;
    QTest::newRow("group may write 0664") << 0664;
    QTest::newRow("others may read nothing 0640") << 0640;
}

void TestHostileFiles::savedFileKeepsItsMode()
{
    QFETCH(int, mode);
    const QString path = pathOf(StationFile::FileName);
    QVERIFY(putFile(path, numberedLines(80)));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    // Only root may save over a read-only file; anyone else is refused and keeps it.
    const bool mayWrite = geteuid() == 0 || (mode & 0200);

    QString error;
    QCOMPARE(StationFile::write(path, padded({u"new"_s}), &error), mayWrite);
    QCOMPARE(modeOf(path), mode_t(mode));
    QCOMPARE(StationFile::read(path).first(), mayWrite ? u"new"_s : u"line 1"_s);
}

void TestHostileFiles::folderTakingNoNewFile_data()
{
    QTest::addColumn<bool>("folderTakesNewFiles");
    QTest::addColumn<bool>("fileMayBeWritten");
    QTest::addColumn<bool>("saved");
    // Whether the file was written where it is, rather than made anew and put in its place.
    QTest::addColumn<bool>("inPlace");

    QTest::newRow("folder takes no new file, file may be written: written in place")
        << false << true << true << true;
    QTest::newRow("folder takes new files: a new file replaces the old one")
        << true << true << true << false;
    QTest::newRow("folder takes no new file, file read-only: nothing written")
        << false << false << false << false;
}

void TestHostileFiles::folderTakingNoNewFile()
{
    QFETCH(bool, folderTakesNewFiles);
    QFETCH(bool, fileMayBeWritten);
    QFETCH(bool, saved);
    QFETCH(bool, inPlace);
    const QString folder = pathOf(u"folder"_s);
    const QString path = stationFileInNewFolder(folder);
    QVERIFY2(!path.isEmpty(), qPrintable(folder));
    QVERIFY(putFile(path, numberedLines(80)));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), fileMayBeWritten ? 0666 : 0444) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), folderTakesNewFiles ? 0777 : 0555) == 0);
    const ino_t inodeBefore = inodeOf(path);
    // The user's own cache folder, where a file written in place is copied first.
    const QString cache = pathOf(u"cache"_s);
    QVERIFY(QDir().mkdir(cache));
    QVERIFY(::chmod(QFile::encodeName(cache).constData(), 0777) == 0);
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

    QString error;
    {
        const Unprivileged unprivileged;
        QVERIFY(unprivileged.modesBite());
        QCOMPARE(StationFile::write(path, padded({u"new"_s}), &error), saved);
    }
    qputenv("XDG_CACHE_HOME", cacheBefore);
    // A copy made for writing in place goes once the file is written.
    QCOMPARE(QDir(cache + u"/trelmo-radio/recovery"_s).entryList(QDir::Files), QStringList());
    QVERIFY2(saved == error.isEmpty(), qPrintable(error));
    QCOMPARE(StationFile::read(path).first(), saved ? u"new"_s : u"line 1"_s);
    QCOMPARE(inodeOf(path) == inodeBefore, inPlace || !saved);
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{StationFile::FileName});
}

enum class Change {
    None,
    RewrittenSame,
    OneByteChanged,
    LineAddedAfterThe80th,
    Removed,
    FolderInItsPlace,
    OtherStationsSaved,
    SameStationsSaved,
    Created,
};
Q_DECLARE_METATYPE(Change)

void TestHostileFiles::snapshotTellsChanges_data()
{
    QTest::addColumn<bool>("existsAtStart");
    QTest::addColumn<Change>("change");
    // Whether the file is still what was read, and whether it already holds what is about to
    // be saved.
    QTest::addColumn<bool>("asRead");
    QTest::addColumn<bool>("asAboutToBeSaved");

    QTest::newRow("untouched") << true << Change::None << true << false;
    QTest::newRow("rewritten with the same bytes")
        << true << Change::RewrittenSame << true << false;
    QTest::newRow("one byte changed") << true << Change::OneByteChanged << false << false;
    QTest::newRow("a line added after the 80th")
        << true << Change::LineAddedAfterThe80th << false << false;
    QTest::newRow("removed") << true << Change::Removed << false << false;
    QTest::newRow("a folder in its place") << true << Change::FolderInItsPlace << false << false;
    QTest::newRow("another panel saved other stations")
        << true << Change::OtherStationsSaved << false << false;
    QTest::newRow("another panel saved the same stations")
        << true << Change::SameStationsSaved << false << true;
    QTest::newRow("missing, still missing") << false << Change::None << true << false;
    QTest::newRow("missing, then saved by another panel")
        << false << Change::OtherStationsSaved << false << false;
    QTest::newRow("missing, then made by an editor") << false << Change::Created << false << false;
}

void TestHostileFiles::snapshotTellsChanges()
{
    QFETCH(bool, existsAtStart);
    QFETCH(Change, change);
    QFETCH(bool, asRead);
    QFETCH(bool, asAboutToBeSaved);
    const QString path = pathOf(StationFile::FileName);
    const QByteArray original = numberedLines(80);
    if (existsAtStart)
        QVERIFY(putFile(path, original));

    FileSnapshot atStart;
    QStringList mine = StationFile::read(path, &atStart);
    QCOMPARE(atStart.state(), existsAtStart ? State::Read : State::Missing);
    mine[0] = u"98500"_s; // typed into FM slot 1 while the panel runs
    QString error;
    switch (change) {
    case Change::None:
        break;
    case Change::RewrittenSame:
        QVERIFY(putFile(path, original));
        break;
    case Change::OneByteChanged:
        QVERIFY(putFile(path, QByteArray(original).replace("line 40", "line 4X")));
        break;
    case Change::LineAddedAfterThe80th:
        QVERIFY(putFile(path, original + "line 81\r\n"));
        break;
    case Change::Removed:
        QVERIFY(QFile::remove(path));
        break;
    case Change::FolderInItsPlace:
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        break;
    case Change::OtherStationsSaved:
        QVERIFY2(StationFile::write(path, padded({u"87500"_s}), &error), qPrintable(error));
        break;
    case Change::SameStationsSaved:
        QVERIFY2(StationFile::write(path, mine, &error), qPrintable(error));
        break;
    case Change::Created:
        QVERIFY(putFile(path, "101700\n"));
        break;
    }

    const FileSnapshot now = FileSnapshot::of(path);
    QCOMPARE(now == atStart, asRead);
    QCOMPARE(now == StationFile::snapshotOf(mine), asAboutToBeSaved);
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "test_hostilefiles.moc"

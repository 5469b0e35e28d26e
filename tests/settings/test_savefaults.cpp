#include "stationfile.h"

#include "testfiles.h"
#include "unprivileged.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// While set, fdatasync() fails with EIO for files under this folder, as a disk that gives up
// does; everywhere else it syncs.
QByteArray failingSyncFolder;

} // namespace

// The settings code is linked into this program, so its calls come here first.
extern "C" int fdatasync(int fd)
{
    if (!failingSyncFolder.isEmpty()) {
        char target[4096] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length > 0 && QByteArray(target, length).startsWith(failingSyncFolder + '/')) {
            errno = EIO;
            return -1;
        }
    }
    return int(::syscall(SYS_fdatasync, fd));
}

namespace {

// Eighty lines the test starts with, and eighty long ones that take more room than those.
const QByteArray Old = numberedLines(80, "old");
QStringList longTexts()
{
    QStringList texts;
    for (int i = 1; i <= StationFile::LineCount; ++i)
        texts << QString(1000, QChar(u'a' + i % 26));
    return texts;
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A soft limit on the size of the files this process writes, while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_old = {};
    bool m_set = false;
};

} // namespace

enum class Failure { FileSizeLimit, FullDisk, FailedSync, NoRecoveryFolder };
Q_DECLARE_METATYPE(Failure)

// Saves that fail half-way, through the system's own refusals: a file-size limit, a small
// file system that fills up, a disk whose sync fails. Whatever fails, the station file holds
// the old lists or the new ones whole, and the message says which.
class TestSaveFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void ownerAndGroupKept_data();
    void ownerAndGroupKept();
    void killedInPlaceSaveLeavesAWholeFile();

private:
    QString pathOf(const QString &name) const { return m_dir->filePath(name); }
    QString recoveryFolder() const { return pathOf(u"cache/trelmo-radio/recovery"_s); }
    QStringList recoveryCopies() const { return QDir(recoveryFolder()).entryList(QDir::Files); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_mounted;
};

void TestSaveFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Open to user nobody, as whom the saves in place run.
    QVERIFY(setMode(m_dir->path(), 0755));
    QVERIFY(QDir().mkdir(pathOf(u"cache"_s)));
    QVERIFY(setMode(pathOf(u"cache"_s), 0777));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(pathOf(u"cache"_s)));
}

void TestSaveFaults::cleanup()
{
    failingSyncFolder.clear();
    if (!m_mounted.isEmpty())
        ::umount(QFile::encodeName(m_mounted).constData());
    m_mounted.clear();
    if (m_dir)
        setMode(pathOf(u"folder"_s), 0755);
    m_dir.reset();
}

void TestSaveFaults::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<Failure>("failure");
    // Whether the folder takes no new file, so that the file is written in place.
    QTest::addColumn<bool>("inPlace");
    // What the message ends in.
    QTest::addColumn<QString>("left");

    const QString unchanged = u"The file as it was before is unchanged."_s;
    QTest::newRow("file-size limit, new file") << Failure::FileSizeLimit << false << unchanged;
    QTest::newRow("file-size limit, in place") << Failure::FileSizeLimit << true << unchanged;
    QTest::newRow("full disk, new file") << Failure::FullDisk << false << unchanged;
    QTest::newRow("full disk, in place") << Failure::FullDisk << true << unchanged;
    QTest::newRow("failed sync, new file") << Failure::FailedSync << false << unchanged;
    // The old bytes are written back, but that sync fails too: the copy is all that is sure.
    QTest::newRow("failed sync, in place")
        << Failure::FailedSync << true << u"the file as it was before is kept in"_s;
    QTest::newRow("no recovery folder, in place: not written")
        << Failure::NoRecoveryFolder << true << unchanged;
}

void TestSaveFaults::failedSaveKeepsOldFile()
{
    const QString folder = pathOf(u"folder"_s);
    const QString path = stationFileInNewFolder(folder);
    QVERIFY2(!path.isEmpty(), qPrintable(folder));
    QFETCH(Failure, failure);
    QFETCH(bool, inPlace);
    QFETCH(QString, left);
    if (failure == Failure::FullDisk) {
        if (geteuid() != 0)
            QSKIP("only root may mount a small file system");
        // Room for the old file and hardly more.
        QVERIFY2(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                         "size=64k,mode=0755") == 0,
                 std::strerror(errno));
        m_mounted = folder;
    }
    QVERIFY(putFile(path, Old));
    // Every block that is left goes to another file.
    if (failure == Failure::FullDisk)
        QVERIFY(!putFile(folder + u"/filler"_s, QByteArray(64 * 1024, 'f')));
    QVERIFY(setMode(path, 0666));
    if (inPlace)
        QVERIFY(setMode(folder, 0555));
    if (failure == Failure::NoRecoveryFolder)
        QVERIFY(setMode(pathOf(u"cache"_s), 0555));
    if (failure == Failure::FailedSync)
        failingSyncFolder = QFile::encodeName(folder);

    QString error;
    bool saved = true;
    {
        std::optional<Unprivileged> unprivileged;
        if (inPlace) {
            unprivileged.emplace();
            QVERIFY(unprivileged->modesBite());
        }
        std::optional<FileSizeLimit> limit;
        if (failure == Failure::FileSizeLimit) {
            limit.emplace(Old.size() + 100);
            QVERIFY(limit->isSet());
        }
        saved = StationFile::write(path, longTexts(), &error);
    }
    failingSyncFolder.clear();
    QCOMPARE(fileBytes(path).size(), Old.size());
    QCOMPARE(fileBytes(path), Old);
    QVERIFY(!saved);
    QVERIFY2(error.contains(left), qPrintable(error));
    const QStringList copies = recoveryCopies();
    if (left.startsWith(u"the file as it was"_s)) {
        // The copy the message names holds the old file whole.
        QCOMPARE(copies.size(), 1);
        QVERIFY2(error.contains(copies.first()), qPrintable(error));
        QCOMPARE(fileBytes(recoveryFolder() + u'/' + copies.first()), Old);
        // With the file's own mode.
        struct stat copy = {};
        QCOMPARE(
            ::stat(QFile::encodeName(recoveryFolder() + u'/' + copies.first()).constData(), &copy),
            0);
        QCOMPARE(copy.st_mode & 07777, mode_t(0666));
    } else {
        QCOMPARE(copies, QStringList());
    }
    // Nothing half-written is left beside it.
    if (failure != Failure::FullDisk)
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{StationFile::FileName});
}

void TestSaveFaults::ownerAndGroupKept_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<int>("mode");
    QTest::newRow("a user's private file")
        << uint(Unprivileged::Nobody) << uint(Unprivileged::Nobody) << 0600;
    QTest::newRow("a user's file, root's group") << uint(Unprivileged::Nobody) << 0u << 0640;
    QTest::newRow("root's file, a user's group") << 0u << uint(Unprivileged::Nobody) << 0664;
}

// Root saving a user's station file (through trelmo-ctl, or a panel started with sudo) leaves
// it the user's.
void TestSaveFaults::ownerAndGroupKept()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(int, mode);
    if (geteuid() != 0)
        QSKIP("only root may save a file that belongs to someone else and keep it theirs");
    const QString path = pathOf(StationFile::FileName);
    QVERIFY(putFile(path, Old));
    QVERIFY(::chown(QFile::encodeName(path).constData(), owner, group) == 0);
    QVERIFY(setMode(path, mode_t(mode)));

    QString error;
    QVERIFY2(StationFile::write(path, padded({u"new"_s}), &error), qPrintable(error));
    struct stat status = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
    QCOMPARE(uint(status.st_uid), owner);
    QCOMPARE(uint(status.st_gid), group);
    QCOMPARE(modeOf(path), mode_t(mode));
    QCOMPARE(StationFile::read(path).first(), u"new"_s);
}

// kill -9 at random moments while a station file is written in place, over and over:
// afterwards the file holds one of the two lists whole, or a recovery copy does.
// A soak of TRELMO_KILL_ROUNDS kills, which the soak label's run sets; without it the test is
// skipped, so that the quick tests stay quick.
void TestSaveFaults::killedInPlaceSaveLeavesAWholeFile()
{
    const int rounds = qEnvironmentVariableIntValue("TRELMO_KILL_ROUNDS");
    if (rounds <= 0)
        QSKIP("a soak: run by ctest -L soak, or with TRELMO_KILL_ROUNDS set");
    const QString folder = pathOf(u"folder"_s);
    const QString path = stationFileInNewFolder(folder);
    QVERIFY2(!path.isEmpty(), qPrintable(folder));
    // Two lists of different lengths, long enough that a save takes a while.
    QStringList first, second;
    for (int i = 0; i < StationFile::LineCount; ++i) {
        first << QString(20000, u'a');
        second << QString(30000, u'b');
    }
    const QString firstPath = pathOf(u"first.ini"_s), secondPath = pathOf(u"second.ini"_s);
    QString error;
    QVERIFY(StationFile::write(firstPath, first, &error));
    QVERIFY(StationFile::write(secondPath, second, &error));
    const QByteArray whole[2] = {fileBytes(firstPath), fileBytes(secondPath)};
    // Made while the folder still takes a new file; each round writes over it.
    QVERIFY(putFile(path, whole[0]));
    // Where the writer, as nobody, may write the file but not make one beside it.
    QVERIFY(setMode(folder, 0755));
    if (geteuid() != 0)
        QVERIFY(setMode(folder, 0555));

    int asFirst = 0, asSecond = 0, asCopy = 0;
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(putFile(path, whole[0]));
        QVERIFY(setMode(path, 0666));
        for (const QString &copy : recoveryCopies())
            QVERIFY(QFile::remove(recoveryFolder() + u'/' + copy));
        QProcess writer;
        writer.start(QStringLiteral(TRELMO_INPLACEWRITER_PATH), {path, firstPath, secondPath});
        QVERIFY(writer.waitForStarted(10000));
        QVERIFY2(writer.waitForReadyRead(10000), writer.readAllStandardError().constData());
        QCOMPARE(writer.readLine(), QByteArray("ready\n"));
        // A save takes some tens of milliseconds, most of it waiting for the disk: a few saves.
        QThread::usleep(QRandomGenerator::global()->bounded(150000));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        const QByteArray now = fileBytes(path);
        if (now == whole[0] || now == whole[1]) {
            ++(now == whole[0] ? asFirst : asSecond);
            continue;
        }
        bool copied = false;
        for (const QString &copy : recoveryCopies()) {
            const QByteArray kept = fileBytes(recoveryFolder() + u'/' + copy);
            copied = copied || kept == whole[0] || kept == whole[1];
        }
        QVERIFY2(copied, qPrintable(u"round %1: the file holds %2 bytes of neither list, and no "
                                    "recovery copy holds one"_s.arg(round)
                                        .arg(now.size())));
        ++asCopy;
    }
    // How often the kill came in the middle of a write.
    qInfo("%d kills: the file held the first list %d times, the second %d times; a recovery "
          "copy held one %d times",
          rounds, asFirst, asSecond, asCopy);
    // The writer was killed while it saved, not before its first save.
    QVERIFY(asSecond > 0);
}

QTEST_GUILESS_MAIN(TestSaveFaults)
#include "test_savefaults.moc"

/*
 * Runs the built trelmo-ctl as a child process in a temporary folder and judges it from outside:
 * by exit status, ending signal, error text and the bytes left on disk. init() puts a small
 * station file into a fresh folder, the test sets up its obstacle and hands a script to shell(),
 * and the returned Run is then checked. Only importsAtOnceKeepEachOthersSlots() starts the program
 * without the shell, as it needs several running together. cleanup() has to unmount what a row
 * mounted before the folder goes. Rows that mount, make a device node or change user are skipped
 * unless run as root.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    // Stays -1 when the program did not start, ran out of time or was ended by a signal, so a
    // comparison with 0 or 2 fails in those cases.
    int status = -1;
    // The signal that ended the program, 0 when it exited.
    int signal = 0;
    QByteArray err;
};

// trelmo-ctl through the shell, so that a row can close or limit its output first.
Run shell(const QString &folder, const QString &script)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // With -c, the shell takes the argument after the script as $0. Scripts therefore run the
    // program as "$0", and a path with blanks needs no escaping.
    process.start(u"/bin/sh"_s, {u"-c"_s, script, QStringLiteral(TRELMO_CTL_PATH)});
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    // After a minute the program is killed and waited for, and the untouched Run goes back: a hang
    // shows as status -1 with signal 0.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // The shell execs trelmo-ctl, so its end is the program's.
    if (process.exitStatus() == QProcess::CrashExit)
        run.signal = process.exitCode();
    else
        run.status = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

// The file type bits of the path itself, since lstat() does not follow a link; 0 when the path
// cannot be read, which equals neither type compared below.
mode_t typeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// The station file as the panel writes it: eighty lines, CR LF.
QByteArray stationFile(const QMap<int, QByteArray> &lines, const QByteArray &head = {})
{
    QByteArray bytes = head;
    for (int i = 0; i < 80; ++i)
        bytes += lines.value(i) + "\r\n";
    return bytes;
}

} // namespace

// Chooses what exportReportsFailedWrites() prepares and what it checks afterwards. The three
// output targets need no preparation, because the redirection in their script is the obstacle.
enum class Target { FullOutput, ClosedOutput, LimitedOutput, FullDisk, Device, Fifo };
Q_DECLARE_METATYPE(Target)

// trelmo-ctl's station files and CSV files where writing them goes wrong: a full disk, a
// closed or limited output, a device or a FIFO in the file's place, two imports at once.
class TestCtlFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportReportsFailedWrites_data();
    void exportReportsFailedWrites();
    void importFailureKeepsTheStationFile_data();
    void importFailureKeepsTheStationFile();
    void importsAtOnceKeepEachOthersSlots();
    void importKeepsUtf8Names();

private:
    QString pathOf(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Where a row mounted its small file system, empty when there is none; cleanup() reads it.
    QString m_mounted;
};

void TestCtlFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Scripts that pass no --stations work on this file, found through the working folder that
    // shell() sets.
    QVERIFY(putFile(pathOf(u"Trelmofreq.ini"_s), stationFile({{0, "98500"}, {1, "First"}})));
}

void TestCtlFiles::cleanup()
{
    // Runs after a failed row too, so a check that returned early leaves no mount behind. The
    // order matters: a folder that is still a mount point cannot be removed.
    if (!m_mounted.isEmpty())
        ::umount(QFile::encodeName(m_mounted).constData());
    m_mounted.clear();
    m_dir.reset();
}

void TestCtlFiles::exportReportsFailedWrites_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("script");
    // What the message says.
    QTest::addColumn<QByteArray>("reason");

    const auto row = [](const char *name, Target target, const QString &script,
                        const char *reason) {
        QTest::newRow(name) << target << script << QByteArray(reason);
    };
    // /dev/full opens normally and refuses the write itself, so the error turns up only once
    // output is written.
    row("standard output full", Target::FullOutput, u"exec \"$0\" stations export - >/dev/full"_s,
        "No space left on device");
    // >&- starts the program with descriptor 1 closed.
    row("standard output closed", Target::ClosedOutput, u"exec \"$0\" stations export - >&-"_s,
        "Bad file descriptor");
    // Writing past the limit also raises SIGXFSZ, which by default ends a process. The row
    // therefore passes only if the program survives the signal and reports the error.
    row("standard output under a file-size limit", Target::LimitedOutput,
        u"ulimit -f 0; exec \"$0\" stations export - >out.csv"_s, "File too large");
    row("a file on a full disk", Target::FullDisk, u"exec \"$0\" stations export full/old.csv"_s,
        "No space left on device");
    // The same message for either kind of node.
    for (const auto &[name, target] :
         {std::pair{"a device", Target::Device}, std::pair{"a FIFO", Target::Fifo}})
        row(name, target, u"exec \"$0\" stations export node"_s, "device, a FIFO or a socket");
}

void TestCtlFiles::exportReportsFailedWrites()
{
    QFETCH(Target, target);
    QFETCH(QString, script);
    QFETCH(QByteArray, reason);
    const QString node = pathOf(u"node"_s);
    const QString old = pathOf(u"full/old.csv"_s);
    const QByteArray oldCsv = "band,slot,frequency,name\r\nFM,1,87600,Kept\r\n";
    switch (target) {
    case Target::FullDisk:
        if (geteuid() != 0)
            QSKIP("only root may mount a small file system");
        QVERIFY(QDir().mkdir(pathOf(u"full"_s)));
        QVERIFY2(::mount("tmpfs", QFile::encodeName(pathOf(u"full"_s)).constData(), "tmpfs", 0,
                         "size=16k") == 0,
                 std::strerror(errno));
        // Noted straight after the mount, so that cleanup() undoes it even if one of the next
        // checks fails.
        m_mounted = pathOf(u"full"_s);
        QVERIFY(putFile(old, oldCsv));
        // This write has to fail: 1 MiB is 64 times the 16 KiB of the file system. old.csv is
        // written first, while there is still room.
        QVERIFY(!putFile(pathOf(u"full/filler"_s), QByteArray(1024 * 1024, 'f')));
        break;
    case Target::Device:
        // A node of its own, never the system's: the null device's numbers.
        if (geteuid() != 0)
            QSKIP("only root may make a device node");
        QVERIFY(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        break;
    case Target::Fifo:
        // Nobody reads this FIFO. A program that simply opened it for writing would block until
        // shell() gives up, and the status would be -1.
        QVERIFY(::mkfifo(QFile::encodeName(node).constData(), 0666) == 0);
        break;
    default:
        break;
    }

    const Run run = shell(m_dir->path(), script);
    QCOMPARE(run.signal, 0);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(reason), run.err.constData());
    // The refused export must leave the earlier CSV byte for byte.
    if (target == Target::FullDisk)
        QCOMPARE(fileBytes(old), oldCsv);
    // An export that renamed a new file over the node would turn it into a regular file.
    if (target == Target::Device)
        QCOMPARE(typeOf(node), mode_t(S_IFCHR));
    if (target == Target::Fifo)
        QCOMPARE(typeOf(node), mode_t(S_IFIFO));
}

void TestCtlFiles::importFailureKeepsTheStationFile_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("file-size limit, a new file replaces the old") << false;
    QTest::newRow("file-size limit, written in place") << true;
}

// An import that cannot write all of the station file leaves it as it was and says so.
void TestCtlFiles::importFailureKeepsTheStationFile()
{
    QFETCH(bool, inPlace);
    if (inPlace && geteuid() != 0)
        QSKIP("the folder must belong to someone else, as root arranges it");
    const QString folder = pathOf(u"stations"_s);
    QVERIFY(QDir().mkdir(folder));
    const QByteArray old = stationFile({{0, "98500"}, {1, "First"}});
    QVERIFY(putFile(folder + u"/Trelmofreq.ini"_s, old));
    QByteArray csv = "band,slot,frequency,name\n";
    // The twenty names alone make 4000 bytes, beyond the two blocks of ulimit -f 2 whether the
    // shell counts 512 or 1024 bytes a block. The old station file, 170 bytes, fits under either.
    for (int slot = 1; slot <= 20; ++slot)
        csv += "AM," + QByteArray::number(slot) + ",1008," + QByteArray(200, 'n') + '\n';
    QVERIFY(putFile(pathOf(u"big.csv"_s), csv));
    QString script = u"ulimit -f 2; exec \"$0\" stations import big.csv --stations "
                     "stations/Trelmofreq.ini"_s;
    if (inPlace) {
        // As user nobody, who may write the file but not the folder; the recovery copy goes
        // to a cache folder of the test's own.
        QVERIFY(::chmod(QFile::encodeName(folder + u"/Trelmofreq.ini"_s).constData(), 0666) == 0);
        // Without write permission on the folder, nobody can neither create a file beside the
        // station file nor rename one over it, which leaves writing in place.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        // QTemporaryDir makes its folder for the owner alone; user nobody has to get through it to
        // reach the files.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777) == 0);
        QVERIFY(QDir().mkdir(pathOf(u"cache"_s)));
        QVERIFY(::chmod(QFile::encodeName(pathOf(u"cache"_s)).constData(), 0777) == 0);
        // The limit is set before setpriv and passes through both execs, so the exit status is
        // still the program's own.
        script = u"export XDG_CACHE_HOME=\"$PWD/cache\"; ulimit -f 2; exec setpriv "
                 "--reuid=65534 --regid=65534 --clear-groups \"$0\" stations import big.csv "
                 "--stations stations/Trelmofreq.ini"_s;
    }
    const Run run = shell(m_dir->path(), script);
    QCOMPARE(fileBytes(folder + u"/Trelmofreq.ini"_s), old);
    QCOMPARE(run.signal, 0);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("File too large"), run.err.constData());
    QVERIFY2(run.err.contains("The file as it was before is unchanged."), run.err.constData());
    // A temporary file left beside the station file under a visible name would lengthen this list.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"Trelmofreq.ini"_s});
}

// Each import names a slot of its own; run at the same time, neither loses the other's.
void TestCtlFiles::importsAtOnceKeepEachOthersSlots()
{
    // Whether the imports collide is a matter of timing, so they are repeated.
    constexpr int Rounds = 20;
    constexpr int Imports = 4;
    // am1.csv holds "AM,1,1000,Import 1" and am4.csv "AM,4,1300,Import 4".
    for (int i = 0; i < Imports; ++i)
        QVERIFY(putFile(pathOf(u"am%1.csv"_s.arg(i + 1)), "band,slot,frequency,name\nAM," +
                                                              QByteArray::number(i + 1) + ",1" +
                                                              QByteArray::number(i) + "00,Import " +
                                                              QByteArray::number(i + 1) + "\n"));
    QMap<int, QByteArray> expected{{0, "98500"}, {1, "First"}};
    for (int i = 0; i < Imports; ++i) {
        // lineOf() counts slots from 0 here, the CSV from 1: i = 0 is slot 1.
        expected[StationFile::lineOf(Band::AM, SlotColumn::Frequency, i)] =
            "1" + QByteArray::number(i) + "00";
        expected[StationFile::lineOf(Band::AM, SlotColumn::Name, i)] =
            "Import " + QByteArray::number(i + 1);
    }
    int lost = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Starts again from the file without AM slots; otherwise a slot kept from an earlier round
        // would hide a loss.
        QVERIFY(putFile(pathOf(u"Trelmofreq.ini"_s), stationFile({{0, "98500"}, {1, "First"}})));
        std::vector<std::unique_ptr<QProcess>> imports;
        for (int i = 0; i < Imports; ++i) {
            imports.push_back(std::make_unique<QProcess>());
            imports.back()->setWorkingDirectory(m_dir->path());
            // Started without waiting, so that the four overlap; the waiting is left to the next
            // loop.
            imports.back()->start(QStringLiteral(TRELMO_CTL_PATH),
                                  {u"stations"_s, u"import"_s, u"am%1.csv"_s.arg(i + 1)});
        }
        for (const auto &import : imports) {
            QVERIFY(import->waitForFinished(60000));
            QCOMPARE(import->exitCode(), 0);
        }
        // Counts rounds, not slots, and goes on after a loss, so a failure shows how many of the
        // 20 rounds went wrong.
        if (fileBytes(pathOf(u"Trelmofreq.ini"_s)) != stationFile(expected))
            ++lost;
    }
    QCOMPARE(lost, 0);
}

// A station file an editor saved in UTF-8: an import of one AM slot leaves the FM names
// with every character.
void TestCtlFiles::importKeepsUtf8Names()
{
    const QByteArray bom = "\xEF\xBB\xBF";
    // Neither Greek nor Cyrillic letters exist in Latin-1, so a detour through it would damage
    // both names.
    const QByteArray omega = u"\u03A9 Radio"_s.toUtf8();
    const QByteArray cyrillic = u"\u0420\u0430\u0434\u0438\u043E"_s.toUtf8();
    QVERIFY(putFile(pathOf(u"Trelmofreq.ini"_s),
                    stationFile({{0, "98500"}, {1, omega}, {2, "101100"}, {3, cyrillic}}, bom)));
    QVERIFY(putFile(pathOf(u"am.csv"_s), "band,slot,frequency,name\nAM,1,1008,Talk\n"));
    const Run run = shell(m_dir->path(), u"exec \"$0\" stations import am.csv"_s);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(
        fileBytes(pathOf(u"Trelmofreq.ini"_s)),
        stationFile(
            {{0, "98500"}, {1, omega}, {2, "101100"}, {3, cyrillic}, {40, "1008"}, {41, "Talk"}},
            bom));
}

QTEST_GUILESS_MAIN(TestCtlFiles)
#include "test_ctlfiles.moc"

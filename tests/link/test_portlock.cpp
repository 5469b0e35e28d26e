#include "openfailuretext.h"
#include "platformcode.h"
#include "pseudoterminal.h"
#include "serialportlibrary.h"
#include "unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The serial port's lock file, against real pseudo-terminals: live locks of other programs
// are honoured in the forms terminal programs and QSerialPort write them, also those of
// another user's programs; a lock that names no process gives way; a port is locked per
// device whatever name it is opened under, and on the device itself; a lock file that cannot
// be made is told as that, not as a port in use; whatever else another user may put under
// the lock file's name is refused at once, never waited on.
class TestPortLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lockFiles_data();
    void lockFiles();
    void unusableLockFiles_data();
    void unusableLockFiles();
    void samePortUnderTwoNames_data();
    void samePortUnderTwoNames();
    void deviceLockedByAnother();
    void deviceLockedWhileOpen();
    void noDescriptorForTheLockFile();

private:
    QString lockPath() const;
    void writeLock(const QByteArray &content, qint64 ageSeconds);

    std::unique_ptr<PseudoTerminal> m_pty;
    QProcess m_holder;
};

namespace {

// The folder terminal programs and QSerialPort keep their lock files in.
const QString LockFolder = QStringLiteral("/var/lock");

// A lock file of another program is older than the half minute after which QSerialPort
// calls a lock it cannot vouch for stale.
const qint64 LockAgeSeconds = 3600;

enum class Lock {
    TerminalProgram,
    TerminalProgramUnpadded,
    SerialPortProgram,
    Brltty,
    EndedProgram,
    // Started by another user: the system says it runs, but not to this user.
    OtherUsersProgram,
    ZeroId,
    Garbage,
    // Cut to the system's width, it would name process 1.
    IdBeyondAnyProcess,
    Empty,
};

// Byte for byte what a program writes into the lock file for process pid.
QByteArray lockContent(Lock lock, qint64 pid, const QByteArray &program)
{
    switch (lock) {
    case Lock::TerminalProgram:
    case Lock::EndedProgram:
    case Lock::OtherUsersProgram:
    case Lock::ZeroId:
        return QByteArray::number(pid).rightJustified(10) + '\n';
    case Lock::Garbage:
        return "hello\nworld\n";
    case Lock::IdBeyondAnyProcess:
        return QByteArray::number(Q_INT64_C(1) << 32 | 1).rightJustified(10) + '\n';
    case Lock::Empty:
        return {};
    case Lock::TerminalProgramUnpadded:
        return "   " + QByteArray::number(pid) + '\n';
    case Lock::SerialPortProgram:
    case Lock::Brltty:
        return QByteArray::number(pid) + '\n' + program + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n';
    }
    return {};
}

// The id of a process that has ended.
qint64 endedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

QString messageOf(const SerialPortLibrary &library)
{
    const std::optional<OpenFailure> failure = library.lastOpenFailure();
    return failure ? OpenFailureText::text(*failure) : QStringLiteral("(no failure)");
}

// Whether library opens the port; as root, asOtherUser opens it as user nobody.
bool openPort(SerialPortLibrary &library, const QByteArray &connectString, bool asOtherUser)
{
    if (!asOtherUser)
        return library.OPENCOM(connectString) != 0;
    const Unprivileged unprivileged;
    if (!unprivileged.modesBite())
        qFatal("cannot act as another user");
    return library.OPENCOM(connectString) != 0;
}

} // namespace

Q_DECLARE_METATYPE(Lock)

void TestPortLock::init()
{
    if (!QFileInfo(LockFolder).isWritable())
        QSKIP("the lock folder takes no files from this user");
    m_pty = std::make_unique<PseudoTerminal>();
    QVERIFY(m_pty->isOpen());
    QFile::remove(lockPath());
    // A holder in a process group of its own: flock runs its command as a child, which holds
    // the lock and the terminal, and must end with it.
    m_holder.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void TestPortLock::cleanup()
{
    if (m_holder.state() != QProcess::NotRunning) {
        ::kill(-pid_t(m_holder.processId()), SIGKILL);
        m_holder.waitForFinished();
    }
    if (m_pty)
        QFile::remove(lockPath());
    m_pty.reset();
}

QString TestPortLock::lockPath() const
{
    return LockFolder + QStringLiteral("/LCK..") +
           m_pty->slavePath().mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
}

void TestPortLock::writeLock(const QByteArray &content, qint64 ageSeconds)
{
    QFile file(lockPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                             QFileDevice::FileModificationTime));
}

void TestPortLock::lockFiles_data()
{
    QTest::addColumn<Lock>("lock");
    // The program a lock in QSerialPort's form names; the others name none, and the system
    // knows the process as "sleep".
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("notWords");
    const QStringList inUse{"is in use by", "To free the port", "kill %1"};
    const QStringList noBrltty{"brltty", "braille"};
    QTest::newRow("terminal program, padded id")
        << Lock::TerminalProgram << QByteArray("sleep") << false
        << QStringList{"in use by sleep (process %1)"} + inUse << noBrltty;
    QTest::newRow("terminal program, id after three blanks")
        << Lock::TerminalProgramUnpadded << QByteArray("sleep") << false
        << QStringList{"in use by sleep (process %1)"} << noBrltty;
    QTest::newRow("QSerialPort's form, naming its program")
        << Lock::SerialPortProgram << QByteArray("minicom") << false
        << QStringList{"in use by minicom (process %1)"} + inUse << noBrltty;
    // The lock file is another program's writing: its name is shown as it stands.
    QTest::newRow("a program whose name holds a place marker")
        << Lock::SerialPortProgram << QByteArray("term%2%3") << false
        << QStringList{"in use by term%2%3 (process %1)"} << noBrltty;
    QTest::newRow("brltty") << Lock::Brltty << QByteArray("brltty") << false
                            << QStringList{"in use by brltty (process %1)", "braille-device",
                                           "/etc/brltty.conf"}
                            << QStringList{"kill", "apt remove"};
    QTest::newRow("another user's program") << Lock::OtherUsersProgram << QByteArray() << false
                                            << QStringList{"(process 1)"} + inUse << noBrltty;
    // Locks that name no process that can run are stale: they give way to this program's.
    QTest::newRow("program that has ended")
        << Lock::EndedProgram << QByteArray() << true << QStringList{} << QStringList{};
    QTest::newRow("process id 0") << Lock::ZeroId << QByteArray() << true << QStringList{}
                                  << QStringList{};
    QTest::newRow("no process id")
        << Lock::Garbage << QByteArray() << true << QStringList{} << QStringList{};
    QTest::newRow("id beyond any process")
        << Lock::IdBeyondAnyProcess << QByteArray() << true << QStringList{} << QStringList{};
    QTest::newRow("empty") << Lock::Empty << QByteArray() << true << QStringList{} << QStringList{};
}

void TestPortLock::lockFiles()
{
    QFETCH(Lock, lock);
    QFETCH(QByteArray, program);
    QFETCH(bool, opens);
    QFETCH(QStringList, words);
    QFETCH(QStringList, notWords);

    qint64 pid = 0;
    if (lock == Lock::EndedProgram) {
        pid = endedProcess();
    } else if (lock == Lock::OtherUsersProgram) {
        pid = 1;
    } else if (lock == Lock::ZeroId || lock == Lock::Garbage || lock == Lock::IdBeyondAnyProcess ||
               lock == Lock::Empty) {
        pid = 0;
    } else {
        // A running process, for the system to find by its id.
        m_holder.start(QStringLiteral("sleep"), {QStringLiteral("300")});
        QVERIFY(m_holder.waitForStarted());
        pid = m_holder.processId();
    }
    // One that names no process is stale however new: QSerialPort would wait out its half
    // minute.
    const bool namesNoProcess = pid == 0;
    writeLock(lockContent(lock, pid, program), namesNoProcess ? 0 : LockAgeSeconds);

    SerialPortLibrary library;
    // Process 1 is root's: as root, the test looks at it as another user.
    const bool opened = openPort(library, m_pty->connectString(), lock == Lock::OtherUsersProgram);
    const QString message = messageOf(library);
    QVERIFY2(opened == opens, qPrintable(message));
    if (opens) {
        // The ended program's lock gave way to this program's.
        QFile file(lockPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readLine().trimmed().toLongLong(), qint64(getpid()));
        return;
    }
    QCOMPARE(library.lastOpenFailure()->cause, OpenFailureCause::PortInUse);
    for (QString word : words) {
        word.replace(QStringLiteral("%1"), QString::number(pid));
        QVERIFY2(message.contains(word), qPrintable(word + " missing in:\n" + message));
    }
    for (const QString &word : notWords)
        QVERIFY2(!message.contains(word), qPrintable(word + " in:\n" + message));
    // The other program's lock stays.
    QVERIFY(QFile::exists(lockPath()));
    QVERIFY(!m_pty->receive(1, 50).size());
}

enum class Planted { Fifo, FifoWithWriter, Link, Folder, StaleOfAnotherUser };
Q_DECLARE_METATYPE(Planted)

void TestPortLock::unusableLockFiles_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << Planted::Fifo << "a FIFO";
    QTest::newRow("FIFO that a program writes to") << Planted::FifoWithWriter << "a FIFO";
    QTest::newRow("link to a file with a live id") << Planted::Link << "a symbolic link";
    QTest::newRow("folder") << Planted::Folder << "a folder";
    QTest::newRow("stale lock of another user")
        << Planted::StaleOfAnotherUser << "a stale lock that you may not remove";
}

// Anything another user can put in the lock folder under the port's lock-file name: the port
// is refused at once, naming the file and what it is, and the file stays.
void TestPortLock::unusableLockFiles()
{
    QFETCH(Planted, planted);
    QFETCH(QString, kind);
    const QByteArray path = QFile::encodeName(lockPath());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int writer = -1;
    switch (planted) {
    case Planted::Fifo:
    case Planted::FifoWithWriter:
        QVERIFY(::mkfifo(path.constData(), 0644) == 0);
        if (planted == Planted::FifoWithWriter) {
            writer = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(writer >= 0);
        }
        break;
    case Planted::Link: {
        const QString target = dir.filePath(QStringLiteral("lock"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(qint64(getpid())).rightJustified(10) + '\n');
        file.close();
        QVERIFY(QFile::link(target, lockPath()));
        break;
    }
    case Planted::Folder:
        QVERIFY(QDir().mkdir(lockPath()));
        break;
    case Planted::StaleOfAnotherUser:
        if (geteuid() != 0)
            QSKIP("needs root to leave a lock file of another user");
        writeLock("         0\n", 0);
        break;
    }
    SerialPortLibrary library;
    // The lock folder is sticky: only the file's owner may remove it.
    const bool opened =
        openPort(library, m_pty->connectString(), planted == Planted::StaleOfAnotherUser);
    if (writer >= 0)
        ::close(writer);
    const QString message = messageOf(library);
    QVERIFY2(!opened, "opened without a lock");
    QCOMPARE(library.lastOpenFailure()->cause, OpenFailureCause::LockFileUnusable);
    for (const QString &word : {QStringLiteral("could not be locked"), lockPath(), kind})
        QVERIFY2(message.contains(word), qPrintable(word + " missing in:\n" + message));
    struct stat status = {};
    QVERIFY(::lstat(path.constData(), &status) == 0);
    if (planted == Planted::Folder)
        QVERIFY(QDir().rmdir(lockPath()));
}

void TestPortLock::samePortUnderTwoNames_data()
{
    QTest::addColumn<bool>("holderThroughLink");
    QTest::newRow("held through a link, opened under the device's name") << true;
    QTest::newRow("held under the device's name, opened through a link") << false;
}

// Root is not stopped by the exclusive mode of a terminal: only the lock keeps a second
// program off the line.
void TestPortLock::samePortUnderTwoNames()
{
    QFETCH(bool, holderThroughLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("receiver"));
    QVERIFY(QFile::link(m_pty->slavePath(), link));
    const QByteArray viaLink = QFile::encodeName(SerialLibrary::connectString(link));
    const QByteArray viaDevice = m_pty->connectString();

    SerialPortLibrary holder;
    QVERIFY(holder.OPENCOM(holderThroughLink ? viaLink : viaDevice) != 0);
    QVERIFY2(QFile::exists(lockPath()), "the device itself is not locked");
    SerialPortLibrary second;
    const bool opened = second.OPENCOM(holderThroughLink ? viaDevice : viaLink) != 0;
    const QString message = messageOf(second);
    QVERIFY2(!opened, "two programs on one line");
    QVERIFY2(message.contains(QStringLiteral("in use by %1 (process %2)")
                                  .arg(QCoreApplication::applicationName())
                                  .arg(getpid())),
             qPrintable(message));
    holder.CLOSECOM();
    QVERIFY2(!QFile::exists(lockPath()), "lock file left behind");
    QVERIFY(second.OPENCOM(holderThroughLink ? viaDevice : viaLink) != 0);
}

// Tools of today lock the device itself, without a lock file: that lock keeps this program
// off the line too, and its holder is named.
void TestPortLock::deviceLockedByAnother()
{
    SKIP_WITHOUT_LINUX_CODE("naming a lock's holder");
    m_holder.start(QStringLiteral("flock"),
                   {m_pty->slavePath(), QStringLiteral("sleep"), QStringLiteral("300")});
    QVERIFY(m_holder.waitForStarted());
    // Taken once flock has started.
    QTRY_COMPARE(
        QProcess::execute(QStringLiteral("flock"),
                          {QStringLiteral("-n"), QStringLiteral("-E"), QStringLiteral("99"),
                           m_pty->slavePath(), QStringLiteral("true")}),
        99);
    SerialPortLibrary library;
    const bool opened = library.OPENCOM(m_pty->connectString()) != 0;
    const QString message = messageOf(library);
    QVERIFY2(!opened, "two programs on one line");
    QCOMPARE(library.lastOpenFailure()->cause, OpenFailureCause::PortInUse);
    const QString holder = QStringLiteral("in use by flock (process %1)").arg(m_holder.processId());
    QVERIFY2(message.contains(holder), qPrintable(message));
    QVERIFY2(!QFile::exists(lockPath()), "lock file left behind");
}

// While the port is open here, a tool that locks the device finds it taken: root through the
// lock, anyone else already through the terminal's exclusive mode (flock cannot open it).
void TestPortLock::deviceLockedWhileOpen()
{
    SerialPortLibrary library;
    QVERIFY(library.OPENCOM(m_pty->connectString()) != 0);
    const QStringList tryLock{QStringLiteral("-n"), QStringLiteral("-E"), QStringLiteral("99"),
                              m_pty->slavePath(), QStringLiteral("true")};
    constexpr int Locked = 99;
    constexpr int CannotOpen = 66;
    QCOMPARE(QProcess::execute(QStringLiteral("flock"), tryLock),
             geteuid() == 0 ? Locked : CannotOpen);
    library.CLOSECOM();
    QCOMPARE(QProcess::execute(QStringLiteral("flock"), tryLock), 0);
}

// With every descriptor taken, the lock file cannot be made: the message names that, not a
// program holding the port.
void TestPortLock::noDescriptorForTheLockFile()
{
    SerialPortLibrary library;
    std::vector<int> taken;
    for (;;) {
        const int fd = ::dup(STDIN_FILENO);
        if (fd < 0)
            break;
        taken.push_back(fd);
    }
    const int why = errno;
    const bool opened = library.OPENCOM(m_pty->connectString()) != 0;
    for (const int fd : taken)
        ::close(fd);
    QCOMPARE(why, EMFILE);
    const QString message = messageOf(library);
    QVERIFY2(!opened, "opened without a descriptor to spare");
    QCOMPARE(library.lastOpenFailure()->cause, OpenFailureCause::LockNotMade);
    for (const QString &word : {QStringLiteral("could not be locked"), LockFolder,
                                qt_error_string(EMFILE), QStringLiteral("ulimit -n")})
        QVERIFY2(message.contains(word), qPrintable(word + " missing in:\n" + message));
    QVERIFY2(!message.contains(QStringLiteral("in use")), qPrintable(message));
    QVERIFY(library.OPENCOM(m_pty->connectString()) != 0);
}

QTEST_GUILESS_MAIN(TestPortLock)

#include "test_portlock.moc"

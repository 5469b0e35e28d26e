#include "openfailuretext.h"
#include "pseudoterminal.h"
#include "serialportlibrary.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The serial port's lock file, against real pseudo-terminals: live locks of other programs
// are honoured in the forms terminal programs and QSerialPort write them, a port is locked
// per device whatever name it is opened under, and a lock file that cannot be made is told
// as that, not as a port in use.
class TestPortLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lockFiles_data();
    void lockFiles();
    void samePortUnderTwoNames_data();
    void samePortUnderTwoNames();
    void noDescriptorForTheLockFile();

private:
    QString lockPath() const;
    void writeLock(const QByteArray &content);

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
};

// Byte for byte what a program writes into the lock file for process pid.
QByteArray lockContent(Lock lock, qint64 pid, const QByteArray &program)
{
    switch (lock) {
    case Lock::TerminalProgram:
    case Lock::EndedProgram:
        return QByteArray::number(pid).rightJustified(10) + '\n';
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

} // namespace

Q_DECLARE_METATYPE(Lock)

void TestPortLock::init()
{
    if (!QFileInfo(LockFolder).isWritable())
        QSKIP("the lock folder takes no files from this user");
    m_pty = std::make_unique<PseudoTerminal>();
    QVERIFY(m_pty->isOpen());
    QFile::remove(lockPath());
}

void TestPortLock::cleanup()
{
    if (m_holder.state() != QProcess::NotRunning) {
        m_holder.kill();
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

void TestPortLock::writeLock(const QByteArray &content)
{
    QFile file(lockPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-LockAgeSeconds),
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
    QTest::newRow("brltty") << Lock::Brltty << QByteArray("brltty") << false
                            << QStringList{"in use by brltty (process %1)", "braille-device",
                                           "/etc/brltty.conf"}
                            << QStringList{"kill", "apt remove"};
    QTest::newRow("program that has ended")
        << Lock::EndedProgram << QByteArray() << true << QStringList{} << QStringList{};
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
    } else {
        // A running process, for the system to find by its id.
        m_holder.start(QStringLiteral("sleep"), {QStringLiteral("300")});
        QVERIFY(m_holder.waitForStarted());
        pid = m_holder.processId();
    }
    writeLock(lockContent(lock, pid, program));

    SerialPortLibrary library;
    const bool opened = library.OPENCOM(m_pty->connectString()) != 0;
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

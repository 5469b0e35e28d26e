#include "openerror.h"
#include "openfailuretext.h"
#include "platformcode.h"
#include "pseudoterminal.h"

#include <QProcess>
#include <QSerialPortInfo>
#include <QTest>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Checks the cause and the text of the message box for each way an open of the serial port
// fails, and that the failures a real QSerialPort reports on this system are told as the right
// cause.
class TestOpenError : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void realFailures_data();
    void realFailures();
};

namespace {

using Cause = OpenFailureCause;
constexpr const char *ProbeArgument = "--open-probe";

// What a real open of a device gave.
struct Outcome
{
    bool opened = false;
    QSerialPort::SerialPortError error = QSerialPort::NoError;
    int posixErrno = 0;
    bool userMayReadWrite = false;
    QString errorString;
};

// Opens the device the way the serial library does: the line settings first, errno taken
// right after open() fails.
Outcome openDevice(const QString &path)
{
    QSerialPort port(path);
    port.setBaudRate(38400);
    errno = 0;
    Outcome outcome;
    outcome.opened = port.open(QIODevice::ReadWrite);
    outcome.posixErrno = errno;
    outcome.error = port.error();
    outcome.errorString = port.errorString();
    outcome.userMayReadWrite = OpenError::mayReadWrite(path);
    return outcome;
}

QStringList onLinux(const QStringList &words)
{
    return PlatformCode::linuxCode ? words : QStringList{};
}

// What the library found out about a failed open, and what QSerialPort said.
struct Reported
{
    OpenFailure failure;
    QSerialPort::SerialPortError error = QSerialPort::NoError;
};

void addRow(const char *name, const Reported &reported, Cause cause, const QStringList &words)
{
    QTest::newRow(name) << reported << cause << words;
}

Reported failure(const QString &typed, const QString &device, QSerialPort::SerialPortError error,
                 int code, const QStringList &ports = {})
{
    Reported result;
    result.failure.portName = typed;
    result.failure.devicePath = device;
    result.error = error;
    result.failure.posixErrno = code;
    result.failure.availablePorts = ports;
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Reported)

void TestOpenError::text_data()
{
    QTest::addColumn<Reported>("reported");
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<QStringList>("words");
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

    addRow("missing, others listed",
           failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::DeviceNotFoundError, ENOENT,
                   {"ttyUSB1", byId}),
           Cause::DeviceMissing,
           {"\"ttyUSB0\" (/dev/ttyUSB0)", "no serial port", "plugged in", "  ttyUSB1", byId});
    addRow("missing, none found",
           failure("/dev/ttyACM0", "/dev/ttyACM0", QSerialPort::DeviceNotFoundError, ENOENT),
           Cause::DeviceMissing, {"\"/dev/ttyACM0\"", "No serial port was found"});
    addRow("no UART behind COM1",
           failure("COM1:", "/dev/ttyS0", QSerialPort::ResourceError, EIO, {"ttyUSB0"}),
           Cause::DeviceMissing, {"\"COM1\" (/dev/ttyS0)", "ttyUSB0"});
    addRow("errno left over does not hide a missing device",
           failure("ttyUSB3", "/dev/ttyUSB3", QSerialPort::DeviceNotFoundError, ENOTTY),
           Cause::DeviceMissing, {"no serial port"});

    addRow("no permission",
           failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::PermissionError, EACCES),
           Cause::NoPermission,
           QStringList{"may not use", "/dev/ttyUSB0"} +
               onLinux({"\"dialout\"", "sudo usermod -aG dialout $USER", "log out and in"}));
    addRow("no permission, Windows-style without errno",
           failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::PermissionError, 0),
#ifdef Q_OS_WIN
           Cause::PortInUse, {"in use"});
#else
           Cause::NoPermission, {"may not use"});
#endif

    // Who holds it is not known: how to find out, and the one service that takes adapters
    // on its own. brltty is named only where it is the holder (test_portlock).
    const QStringList inUse = QStringList{"in use by another program", "open the port again"} +
                              onLinux({"fuser -v /dev/ttyUSB0", "ModemManager",
                                       "sudo systemctl disable --now ModemManager"});
    addRow("locked by a program of this user",
           failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::PermissionError, EEXIST),
           Cause::PortInUse, inUse);
    addRow("opened exclusively",
           failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::PermissionError, EBUSY),
           Cause::PortInUse, inUse);
    Reported otherUser = failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::PermissionError, EACCES);
    otherUser.failure.userMayReadWrite = true;
    addRow("locked by another user's program", otherUser, Cause::PortInUse, inUse);
    otherUser.failure.userMayReadWrite = false;
    addRow("device closed to this user", otherUser, Cause::NoPermission, onLinux({"dialout"}));

    // The lock file that keeps other programs off the port cannot be made: the cause and
    // what to do about it, never "in use".
    const struct
    {
        const char *name;
        int code;
        const char *remedy;
    } lockFailures[] = {
        {"lock folder closed to this user", EACCES, "Ask the administrator"},
        {"lock folder on a full disk", ENOSPC, "Make room on the file system"},
        {"lock folder read-only", EROFS, "read-only file system"},
        {"no descriptor left", EMFILE, "ulimit -n"},
    };
    for (const auto &lock : lockFailures) {
        Reported noLock =
            failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::PermissionError, lock.code);
        noLock.failure.userMayReadWrite = true;
        noLock.failure.lockErrno = lock.code;
        noLock.failure.lockFilePath = "/run/lock/LCK..ttyUSB0";
        addRow(lock.name, noLock, Cause::LockNotMade,
               {"\"ttyUSB0\" (/dev/ttyUSB0) could not be locked", "/run/lock",
                qt_error_string(lock.code), lock.remedy});
    }

    addRow("not a serial port",
           failure("/dev/null", "/dev/null", QSerialPort::UnsupportedOperationError, ENOTTY),
           Cause::SettingsRefused,
           {"\"/dev/null\" did not take the line settings", "Check that it is a serial port"});
    addRow("line settings refused",
           failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::UnknownError, EINVAL),
           Cause::SettingsRefused, {"line settings"});

    addRow("empty name", failure("", "", QSerialPort::NoError, 0), Cause::NoPortName,
           {"No port name", "press Open"});
    addRow("colons only", failure("::", "", QSerialPort::NoError, 0), Cause::NoPortName,
           {"No port name"});
    addRow("settings not understood", failure("ttyUSB0", "", QSerialPort::NoError, 0),
           Cause::BadSettings, {"\"ttyUSB0\"", "not valid", "38400,N,8,1"});

    const QString longName = "/dev/" + QString(10000, 'x');
    addRow("name too long for the lock file",
           failure(longName, longName, QSerialPort::PermissionError, ENAMETOOLONG),
           Cause::NameTooLong,
           {"port name of 10005 characters is too long:\n  " + longName.left(40) + QChar(0x2026) +
                "\n",
            "shorter name"});
    addRow("short name, errno says too long",
           failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::UnknownError, ENAMETOOLONG),
           Cause::NameTooLong, {"port name of 7 characters is too long:\n  ttyUSB0\n"});

    addRow("a folder", failure("/tmp", "/tmp", QSerialPort::UnknownError, EISDIR), Cause::Other,
           {"\"/tmp\" could not be opened", qt_error_string(EISDIR)});
    addRow("nothing known", failure("ttyUSB0", "/dev/ttyUSB0", QSerialPort::UnknownError, 0),
           Cause::Other, {"could not be opened", "(UnknownError)"});

    // A link-local address names its interface by number; the name is shown as typed.
    const QString zoned = "rfc2217://[fe80::1%2]:2000";
    Reported unanswered = failure(zoned, zoned, QSerialPort::NoError, 0);
    unanswered.failure.network = NetworkProblem::NoAnswer;
    addRow("network port with a zone, no answer", unanswered, Cause::Network,
           {"The computer of \"" + zoned + "\" did not answer within"});
}

void TestOpenError::text()
{
    QFETCH(Reported, reported);
    QFETCH(Cause, cause);
    QFETCH(QStringList, words);
    OpenFailure failure = reported.failure;
    OpenError::conclude(failure, reported.error);
    QCOMPARE(failure.cause, cause);

    const QString message = OpenFailureText::text(failure);
    const QStringList lines = message.split('\n');
    QCOMPARE(lines.first(), "COM Interface Error");
    QCOMPARE(lines.value(1), "");
    QCOMPARE(message.mid(lines.first().size() + 2), OpenFailureText::details(failure));
    for (const QString &word : words)
        QVERIFY2(message.contains(word), qPrintable(word + " missing in:\n" + message));
    // A message box is narrow; only the names of ports and the commands (indented) may run
    // long.
    for (const QString &line : lines) {
        const QString prose = QString(line).remove(failure.devicePath).remove(failure.portName);
        QVERIFY2(line.startsWith("  ") || prose.size() <= 72, qPrintable(line));
    }
}

namespace {

enum class Setup {
    Missing,
    NotATerminal,
    HeldByAnotherPort,
    ModeForbids,
    HeldByAnotherUser,
    NameTooLong,
};

#ifdef Q_OS_UNIX

constexpr uid_t Nobody = 65534;

// Runs openDevice() in a copy of this test program as user nobody, for tests run as root,
// on whom file modes do not bite. Empty when that copy could not run.
std::optional<Outcome> openAsNobody(const QString &path)
{
    QProcess probe;
    probe.setChildProcessModifier([] {
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(111);
    });
    probe.start(QCoreApplication::applicationFilePath(), {ProbeArgument, path});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return std::nullopt;
    const QStringList fields = QString::fromUtf8(probe.readAllStandardOutput()).split(' ');
    if (fields.size() < 4)
        return std::nullopt;
    Outcome outcome;
    outcome.opened = fields[0] == "1";
    outcome.error = QSerialPort::SerialPortError(fields[1].toInt());
    outcome.posixErrno = fields[2].toInt();
    outcome.userMayReadWrite = fields[3] == "1";
    outcome.errorString = fields.mid(4).join(' ').trimmed();
    return outcome;
}

// Opens the device as a user on whom the mode of the device bites.
std::optional<Outcome> openAsUnprivileged(const QString &path)
{
    if (geteuid() == 0)
        return openAsNobody(path);
    return openDevice(path);
}

#endif

} // namespace

Q_DECLARE_METATYPE(Setup)

void TestOpenError::realFailures_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Cause>("cause");
    QTest::newRow("path that does not exist") << Setup::Missing << Cause::DeviceMissing;
    QTest::newRow("not a terminal (/dev/null)") << Setup::NotATerminal << Cause::SettingsRefused;
    QTest::newRow("pty held by another QSerialPort")
        << Setup::HeldByAnotherPort << Cause::PortInUse;
    QTest::newRow("pty whose mode forbids opening") << Setup::ModeForbids << Cause::NoPermission;
    QTest::newRow("pty held by another user") << Setup::HeldByAnotherUser << Cause::PortInUse;
    QTest::newRow("name too long for the lock file") << Setup::NameTooLong << Cause::NameTooLong;
}

void TestOpenError::realFailures()
{
    QFETCH(Setup, setup);
    QFETCH(Cause, cause);
    QString path;
    std::optional<Outcome> outcome;
    if (setup == Setup::Missing) {
        path = QStringLiteral("/dev/trelmo-no-such-port");
        outcome = openDevice(path);
    } else if (setup == Setup::NameTooLong) {
        path = QStringLiteral("/dev/") + QString(10000, 'x');
        outcome = openDevice(path);
    }
#ifdef Q_OS_UNIX
    PseudoTerminal pty;
    if (setup == Setup::NotATerminal) {
        path = QStringLiteral("/dev/null");
        outcome = openDevice(path);
    } else if (setup != Setup::Missing && setup != Setup::NameTooLong) {
        QVERIFY2(pty.isOpen(), "no pseudo-terminal");
        path = pty.slavePath();
    }
    if (setup == Setup::HeldByAnotherPort) {
        QSerialPort holder(path);
        QVERIFY(holder.open(QIODevice::ReadWrite));
        outcome = openDevice(path);
    } else if (setup == Setup::ModeForbids) {
        // The user owns the device, so only its mode stands in the way.
        if (geteuid() == 0)
            QVERIFY(::chown(qPrintable(path), Nobody, Nobody) == 0);
        QVERIFY(::chmod(qPrintable(path), 0600) == 0);
        const std::optional<Outcome> allowed = openAsUnprivileged(path);
        if (!allowed)
            QSKIP("this program could not be run as user nobody, on whom the mode would bite");
        QVERIFY2(allowed->opened, qPrintable(allowed->errorString));
        QVERIFY(::chmod(qPrintable(path), 0000) == 0);
        outcome = openAsUnprivileged(path);
    } else if (setup == Setup::HeldByAnotherUser) {
        if (geteuid() != 0)
            QSKIP("needs root, to hold the port as one user and open it as another");
        QVERIFY(::chown(qPrintable(path), Nobody, Nobody) == 0);
        QSerialPort holder(path);
        QVERIFY(holder.open(QIODevice::ReadWrite));
        outcome = openAsNobody(path);
        if (!outcome)
            QSKIP("this program could not be run as user nobody");
    }
#else
    if (setup != Setup::Missing && setup != Setup::NameTooLong)
        QSKIP("pseudo-terminals are a POSIX device");
#endif
    QVERIFY(outcome);
    qInfo("%s: error %d, errno %d (%s), may read and write %d, \"%s\"", QTest::currentDataTag(),
          int(outcome->error), outcome->posixErrno, strerror(outcome->posixErrno),
          int(outcome->userMayReadWrite), qPrintable(outcome->errorString));
    QVERIFY(!outcome->opened);

    OpenFailure failure;
    failure.portName = path;
    failure.devicePath = path;
    failure.posixErrno = outcome->posixErrno;
    failure.userMayReadWrite = outcome->userMayReadWrite;
    QCOMPARE(OpenError::causeOf(failure, outcome->error), cause);
}

namespace {

// The copy of this program started by openAsNobody(): one open, its outcome on stdout.
int printOpenOutcome(const char *path)
{
    const Outcome outcome = openDevice(QString::fromLocal8Bit(path));
    const QByteArray line = QByteArray::number(int(outcome.opened)) + ' ' +
                            QByteArray::number(int(outcome.error)) + ' ' +
                            QByteArray::number(outcome.posixErrno) + ' ' +
                            QByteArray::number(int(outcome.userMayReadWrite)) + ' ' +
                            outcome.errorString.toUtf8() + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], ProbeArgument) == 0)
        return printOpenOutcome(argv[2]);
    QCoreApplication app(argc, argv);
    TestOpenError test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_openerror.moc"

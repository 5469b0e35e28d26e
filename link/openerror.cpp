/*
 * Turns the recorded facts of a failed open into one cause, and that cause into the text that
 * tells the user what happened and what to do next. causeOf weighs the facts in a fixed order,
 * details hands the failure to the message builder for the cause found, and text sets the first
 * line above the result. The builders keep no state: they word what the OpenFailure holds and
 * share portLabel and withoutTrailingColons, so that a port is named alike in most messages.
 * mayReadWrite stands apart, as it asks the file system about a device.
 */
#include "openerror.h"

#include "networkopenerror.h"

#include <QFileInfo>
#include <QMetaEnum>

#include <cerrno>

namespace {

// Codes not listed, 0 among them, end as Other, so a failure without an errno claims nothing here.
OpenError::Cause causeOfErrno(int code)
{
    switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    // A /dev/ttyS node without a UART behind it refuses to open with EIO.
    case EIO:
        return OpenError::Cause::DeviceMissing;
    case EACCES:
    case EPERM:
        return OpenError::Cause::NoPermission;
    // EEXIST: the lock file of another program of this user; EBUSY: opened exclusively.
    case EEXIST:
    case EBUSY:
        return OpenError::Cause::PortInUse;
    // ENOTTY is the answer to a terminal call on something that is no terminal, such as a regular
    // file opened by mistake.
    case ENOTTY:
    case EINVAL:
        return OpenError::Cause::SettingsRefused;
    case ENAMETOOLONG:
        return OpenError::Cause::NameTooLong;
    }
    return OpenError::Cause::Other;
}

// The default takes in general errors such as UnknownError. Other is the signal for causeOf to go
// by errno instead.
OpenError::Cause causeOfError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenError::Cause::DeviceMissing;
    case QSerialPort::PermissionError:
#ifdef Q_OS_WIN
        // Windows answers "access denied" for a port that another program holds.
        return OpenError::Cause::PortInUse;
#else
        return OpenError::Cause::NoPermission;
#endif
    case QSerialPort::UnsupportedOperationError:
        return OpenError::Cause::SettingsRefused;
    default:
        return OpenError::Cause::Other;
    }
}

// "COM1:" becomes "COM1"; a name of colons alone becomes empty, which causeOf takes as no name
// given.
QString withoutTrailingColons(QString name)
{
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

// "ttyUSB0" (/dev/ttyUSB0), or the device alone when that is what was typed.
QString portLabel(const OpenFailure &failure)
{
    const QString typed = withoutTrailingColons(failure.portName);
    // A user who typed "/dev/ttyUSB0" in full would otherwise read the same path twice. The path
    // is empty when the settings were refused before a device was tried, and then the typed name
    // stands alone.
    if (failure.devicePath.isEmpty() || typed == failure.devicePath)
        return QStringLiteral("\"%1\"").arg(typed.isEmpty() ? failure.devicePath : typed);
    // Both strings go in by one arg call, which fills the markers in a single pass, so a "%2"
    // inside the typed name stays as it is.
    return QStringLiteral("\"%1\" (%2)").arg(typed, failure.devicePath);
}

QString exampleName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("COM3");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("/dev/cu.usbserial-1410");
#else
    return QStringLiteral("ttyUSB0");
#endif
}

// The heading ends with the indent of the first port and the separator carries the indent of the
// others, so each name gets its own line.
QString portList(const QStringList &ports)
{
    if (ports.isEmpty())
        return QStringLiteral("No serial port was found on this computer.");
    return QStringLiteral("Serial ports on this computer:\n  ") +
           ports.join(QStringLiteral("\n  "));
}

// The line break comes only with a hint; for an ordinary port name the message ends right after
// the port list.
QString networkHint(const QString &typed)
{
    const QString hint = NetworkOpenError::hintForHostAndPort(typed);
    return hint.isEmpty() ? hint : QStringLiteral("\n") + hint;
}

// arg applies to the first literal alone. The port list and the hint are joined on afterwards, so
// a percent sign in them is not read as a marker.
QString deviceMissing(const OpenFailure &failure)
{
    return QStringLiteral("There is no serial port %1.\n"
                          "Check that the adapter is plugged in and the name is right.\n")
               .arg(portLabel(failure)) +
           portList(failure.availablePorts) + networkHint(failure.portName);
}

QString noPermission(const OpenFailure &failure)
{
    const QString cause =
        QStringLiteral("You may not use the serial port %1.\n").arg(portLabel(failure));
#if defined(Q_OS_LINUX)
    // Group membership is taken on at login, so the command has no effect on the running session;
    // hence the last line of the advice.
    return cause + QStringLiteral("Serial ports belong to the group \"dialout\". Join it with\n"
                                  "  sudo usermod -aG dialout $USER\n"
                                  "then log out and in again.");
#else
    return cause + QStringLiteral("Ask the administrator of this computer for access to it.");
#endif
}

// The advice for the braille display driver only where it is the holder: blind users depend
// on it, and it takes only adapters whose chips braille displays use as well.
QString brlttyAdvice()
{
    return QStringLiteral("brltty, the braille display driver, tries USB serial adapters whose\n"
                          "chip braille displays use too. If no braille display is on this\n"
                          "port, name the display's own device on the braille-device line of\n"
                          "/etc/brltty.conf, then restart brltty with\n"
                          "  sudo systemctl restart brltty");
}

// Names the program and its process when causeOf found a holder on record. Without one, as when
// only EBUSY told of the conflict, the user gets the means to find the program.
QString portInUse(const OpenFailure &failure)
{
    const QString port = portLabel(failure);
    if (const std::optional<LockHolder> &holder = failure.holder) {
        const QString program =
            holder->program.isEmpty() ? QStringLiteral("a program") : holder->program;
        const QString cause = QStringLiteral("The serial port %1 is in use by %2 (process %3).\n")
                                  .arg(port, program)
                                  .arg(holder->pid);
        // The match is exact and comes before the general advice, so that nobody is told to kill
        // the braille driver.
        if (holder->program == QLatin1String("brltty"))
            return cause + brlttyAdvice();
        return cause + QStringLiteral("To free the port, close it in that program or end the "
                                      "program with\n"
                                      "  kill %1\n"
                                      "then open the port again.")
                           .arg(holder->pid);
    }
    const QString cause =
        QStringLiteral("The serial port %1 is in use by another program.\n").arg(port);
#if defined(Q_OS_LINUX)
    // causeOf answers PortInUse only when there is a device path, so by way of details the command
    // names the device itself, as in "fuser -v /dev/ttyUSB0".
    const QString device = failure.devicePath.isEmpty() ? port : failure.devicePath;
    return cause + QStringLiteral("To see which one, run\n"
                                  "  fuser -v %1\n"
                                  "close that program, then open the port again.\n"
                                  "ModemManager tries USB serial adapters for modems; if you use\n"
                                  "no modem, stop it with\n"
                                  "  sudo systemctl disable --now ModemManager")
                       .arg(device);
#else
    return cause + QStringLiteral("Close that program, then open the port again.");
#endif
}

QString lockNotMade(const OpenFailure &failure)
{
    // "/var/lock/LCK..ttyUSB0" gives "/var/lock". The path is empty when PortLock::lockFilePath
    // found no usable folder, and the general wording takes its place.
    const QString folder = failure.lockFilePath.isEmpty()
                               ? QStringLiteral("the system's lock folder")
                               : QFileInfo(failure.lockFilePath).path();
    const QString cause = QStringLiteral("The serial port %1 could not be locked:\n"
                                         "no lock file could be made in %2 (%3).\n")
                              .arg(portLabel(failure), folder, qt_error_string(failure.lockErrno));
    // Codes without a case get the cause alone, which already carries the system's own words for
    // the error. ENAMETOOLONG does not come here by way of causeOf, which makes it NameTooLong
    // first.
    switch (failure.lockErrno) {
    case EMFILE:
    case ENFILE:
        return cause + QStringLiteral("Too many files are open. Raise the limit (ulimit -n) or\n"
                                      "close other programs, then open the port again.");
    case ENOSPC:
    case EDQUOT:
        return cause + QStringLiteral("Make room on the file system that holds %1, then open\n"
                                      "the port again.")
                           .arg(folder);
    case EROFS:
        return cause + QStringLiteral("%1 is on a read-only file system; ask the administrator\n"
                                      "of this computer to make it writable.")
                           .arg(folder);
    case EACCES:
    case EPERM:
        return cause + QStringLiteral("Ask the administrator of this computer to let you make\n"
                                      "files in %1.")
                           .arg(folder);
    }
    return cause;
}

QString settingsRefused(const OpenFailure &failure)
{
    return QStringLiteral("%1 did not take the line settings.\n"
                          "Check that it is a serial port.")
        .arg(portLabel(failure));
}

// The name itself may run to thousands of characters: only its start is shown.
QString nameTooLong(const OpenFailure &failure)
{
    constexpr int Shown = 40;
    const QString typed = withoutTrailingColons(failure.portName);
    const QString name = typed.isEmpty() ? failure.devicePath : typed;
    // A name of 300 characters shows its first 40 and an ellipsis (0x2026), while the message
    // still gives 300 as its length; one of exactly 40 is shown whole.
    const QString start = name.size() > Shown ? name.left(Shown) + QChar(0x2026) : name;
    // The length goes in first and the two strings together after it, so a "%3" within the typed
    // name is not replaced by the example.
    return QStringLiteral("The port name of %1 characters is too long:\n"
                          "  %2\n"
                          "Type a shorter name or path for the device, for example %3.")
        .arg(name.size())
        .arg(start, exampleName());
}

QString noPortName()
{
    return QStringLiteral("No port name was given.\n"
                          "Type the name of the port, for example %1, and press Open.")
        .arg(exampleName());
}

// Reached when a name was typed but the connection string was refused before any device was tried,
// so the label holds the typed name only.
QString badSettings(const OpenFailure &failure)
{
    return QStringLiteral("The connection settings for %1 are not valid.\n"
                          "Write them as speed, parity, data and stop bits: 38400,N,8,1.")
        .arg(portLabel(failure));
}

QString other(const OpenFailure &failure)
{
    const QString cause =
        QStringLiteral("The serial port %1 could not be opened").arg(portLabel(failure));
    // The system's text says more than the library's error name, so it comes first; 0 means that
    // there is no errno to word.
    if (failure.posixErrno != 0)
        return cause + QStringLiteral(": %1.").arg(qt_error_string(failure.posixErrno));
    // valueToKey gives the enumerator's name, such as "UnknownError", and null for a value the
    // enum does not have, hence the fallback below.
    const char *name =
        QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(failure.error);
    return cause + QStringLiteral(" (%1).").arg(QLatin1String(name ? name : "unknown error"));
}

} // namespace

// The first fact that fits decides, so the order of the checks is part of the result: definite
// findings come before the error codes, which can be ambiguous.
OpenError::Cause OpenError::causeOf(const OpenFailure &failure)
{
    if (failure.network)
        return Cause::Network;
    // No device was tried, so the error codes have nothing to tell. A typed ":" counts as no name,
    // while "COM1:" leaves "COM1" and puts the blame on the settings.
    if (failure.devicePath.isEmpty()) {
        return withoutTrailingColons(failure.portName).isEmpty() ? Cause::NoPortName
                                                                 : Cause::BadSettings;
    }
    // A holder on record is firmer evidence than any error code, and it lets portInUse name the
    // program.
    if (failure.holder)
        return Cause::PortInUse;
    // Must come before the general check below, which would report a lock folder problem where a
    // shorter name is the remedy.
    if (failure.lockErrno == ENAMETOOLONG)
        return Cause::NameTooLong;
    if (failure.lockErrno != 0)
        return Cause::LockNotMade;
    // The two views are compared because neither is enough: PermissionError with EACCES becomes
    // PortInUse if userMayReadWrite is true, and stays NoPermission if it is false or unknown.
    const Cause reported = causeOfError(failure.error);
    const Cause told = causeOfErrno(failure.posixErrno);
    // QSerialPort says PermissionError when the name of the lock file it makes from the
    // device's name is too long; only errno tells.
    if (reported == Cause::Other || told == Cause::NameTooLong)
        return told;
    // QSerialPort says PermissionError also when another program holds the port's lock.
    if (reported == Cause::NoPermission &&
        (told == Cause::PortInUse || failure.userMayReadWrite.value_or(false)))
        return Cause::PortInUse;
    return reported;
}

QString OpenError::text(const OpenFailure &failure)
{
    return QLatin1String(FirstLine) + QStringLiteral("\n\n") + details(failure);
}

// The switch has no default, so a compiler that checks enum switches can point out a cause added
// without a case. Other leaves by break to the return at the end.
QString OpenError::details(const OpenFailure &failure)
{
    switch (causeOf(failure)) {
    case Cause::NoPortName:
        return noPortName();
    case Cause::BadSettings:
        return badSettings(failure);
    case Cause::DeviceMissing:
        return deviceMissing(failure);
    case Cause::NoPermission:
        return noPermission(failure);
    case Cause::PortInUse:
        return portInUse(failure);
    case Cause::SettingsRefused:
        return settingsRefused(failure);
    case Cause::NameTooLong:
        return nameTooLong(failure);
    case Cause::LockNotMade:
        return lockNotMade(failure);
    case Cause::Network:
        return NetworkOpenError::details(failure);
    case Cause::Other:
        break;
    }
    return other(failure);
}

// Looks at the rights without opening the device, so a port held by another program can still give
// true. A missing path gives false.
bool OpenError::mayReadWrite(const QString &path)
{
    const QFileInfo device(path);
    return device.exists() && device.isReadable() && device.isWritable();
}

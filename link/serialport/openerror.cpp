#include "openerror.h"

#include <QFileInfo>
#include <QMetaEnum>

#include <cerrno>

namespace {

OpenFailureCause causeOfErrno(int code)
{
    switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    // A /dev/ttyS node without a UART behind it refuses to open with EIO.
    case EIO:
        return OpenFailureCause::DeviceMissing;
    case EACCES:
    case EPERM:
        return OpenFailureCause::NoPermission;
    // EEXIST: the lock file of another program of this user; EBUSY: opened exclusively.
    case EEXIST:
    case EBUSY:
        return OpenFailureCause::PortInUse;
    case ENOTTY:
    case EINVAL:
        return OpenFailureCause::SettingsRefused;
    case ENAMETOOLONG:
        return OpenFailureCause::NameTooLong;
    }
    return OpenFailureCause::Other;
}

OpenFailureCause causeOfError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenFailureCause::DeviceMissing;
    case QSerialPort::PermissionError:
        return OpenError::causeOfPermissionError();
    case QSerialPort::UnsupportedOperationError:
        return OpenFailureCause::SettingsRefused;
    default:
        return OpenFailureCause::Other;
    }
}

bool isEmptyName(QString name)
{
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.isEmpty();
}

} // namespace

namespace OpenError {

OpenFailureCause causeOf(const OpenFailure &failure, QSerialPort::SerialPortError reported)
{
    if (failure.network)
        return OpenFailureCause::Network;
    if (failure.devicePath.isEmpty())
        return isEmptyName(failure.portName) ? OpenFailureCause::NoPortName
                                             : OpenFailureCause::BadSettings;
    if (failure.holder)
        return OpenFailureCause::PortInUse;
    if (!failure.lockFileUnusable.isEmpty())
        return OpenFailureCause::LockFileUnusable;
    if (failure.lockErrno == ENAMETOOLONG)
        return OpenFailureCause::NameTooLong;
    if (failure.lockErrno != 0)
        return OpenFailureCause::LockNotMade;
    const OpenFailureCause said = causeOfError(reported);
    const OpenFailureCause told = causeOfErrno(failure.posixErrno);
    // QSerialPort says PermissionError when the name of the lock file it makes from the
    // device's name is too long; only errno tells.
    if (said == OpenFailureCause::Other || told == OpenFailureCause::NameTooLong)
        return told;
    // QSerialPort says PermissionError also when another program holds the port's lock.
    if (said == OpenFailureCause::NoPermission &&
        (told == OpenFailureCause::PortInUse || failure.userMayReadWrite.value_or(false)))
        return OpenFailureCause::PortInUse;
    return said;
}

void conclude(OpenFailure &failure, QSerialPort::SerialPortError reported)
{
    failure.cause = causeOf(failure, reported);
    const char *name = QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(reported);
    failure.reportedError = name ? QString::fromLatin1(name) : QString();
}

bool mayReadWrite(const QString &path)
{
    const QFileInfo device(path);
    return device.exists() && device.isReadable() && device.isWritable();
}

} // namespace OpenError

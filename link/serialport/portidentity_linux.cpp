#include "portidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

std::optional<quint16> hexNumber(const QString &text)
{
    bool ok = false;
    const uint number = text.toUInt(&ok, 16);
    return ok && number <= 0xFFFF ? std::optional<quint16>(quint16(number)) : std::nullopt;
}

} // namespace

namespace PortIdentity {

// A terminal's entry in /sys/class/tty links to its device; a USB adapter's device sits below
// the USB interface and the USB device, whose files name vendor, product and serial number.
// A pseudo-terminal has no entry, a built-in port no USB device above it.
SystemPort ofDeviceIn(const QString &sysRoot, const QString &device)
{
    SystemPort port;
    port.device = device;
    port.name = QFileInfo(resolved(device)).fileName();
    const QString devices = QDir(sysRoot).filePath(QStringLiteral("devices"));
    QString path =
        QFileInfo(QDir(sysRoot).filePath(QStringLiteral("class/tty/%1/device").arg(port.name)))
            .canonicalFilePath();
    QString below;
    while (path.startsWith(devices + QLatin1Char('/'))) {
        if (QFileInfo::exists(path + QStringLiteral("/idVendor"))) {
            port.vendorId = hexNumber(fileText(path + QStringLiteral("/idVendor")));
            port.productId = hexNumber(fileText(path + QStringLiteral("/idProduct")));
            port.serialNumber = fileText(path + QStringLiteral("/serial"));
            port.manufacturer = fileText(path + QStringLiteral("/manufacturer"));
            port.description = fileText(path + QStringLiteral("/product"));
            port.physicalPath = QDir(devices).relativeFilePath(below.isEmpty() ? path : below);
            return port;
        }
        below = path;
        path = QFileInfo(path).path();
    }
    return port;
}

SystemPort ofDevice(const QString &device)
{
    return ofDeviceIn(QStringLiteral("/sys"), device);
}

QStringList terminalDevices()
{
    QStringList devices;
    const QStringList names =
        QDir(QStringLiteral("/sys/class/tty"))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        devices.append(QStringLiteral("/dev/") + name);
    return devices;
}

PortSystem system()
{
    return {ofDevice, terminalDevices, QStringLiteral("/dev/serial/by-id")};
}

} // namespace PortIdentity

/*
 * Lists the system's ports as SystemPort records and tells whether a port is an adapter seen
 * before: USB ids first, then serial number or place.
 */
#include "portidentity.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace PortIdentity {

QString resolved(const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    // The canonical path is empty for a device that does not exist; its name then stays as given.
    return target.isEmpty() ? device : target;
}

QList<SystemPort> systemPorts()
{
    QList<SystemPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SystemPort port;
        port.device = info.systemLocation();
        port.serialNumber = info.serialNumber();
        port.name = info.portName();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        // Left unset rather than 0, so that isUsb() is false for a port without ids.
        if (info.hasVendorIdentifier())
            port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.productId = info.productIdentifier();
        // physicalPath stays empty here, so an entry without a serial number is not
        // recognisable().
        ports.append(port);
    }
    return ports;
}

bool recognisable(const SystemPort &was)
{
    return was.isUsb() && (!was.serialNumber.isEmpty() || !was.physicalPath.isEmpty());
}

bool sameAdapter(const SystemPort &port, const SystemPort &was)
{
    if (!recognisable(was) || !port.isUsb() || port.vendorId != was.vendorId ||
        port.productId != was.productId)
        return false;
    if (!was.serialNumber.isEmpty())
        return port.serialNumber == was.serialNumber;
    // Without a serial number, two adapters of a kind differ only in where they are plugged.
    return port.serialNumber.isEmpty() && port.physicalPath == was.physicalPath;
}

} // namespace PortIdentity

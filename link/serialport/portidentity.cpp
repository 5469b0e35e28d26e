#include "portidentity.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

QString resolved(const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    return target.isEmpty() ? device : target;
}

const SystemPort *listed(const QString &device, const QList<SystemPort> &ports)
{
    const QString wanted = resolved(device);
    for (const SystemPort &port : ports) {
        if (port.device == device || resolved(port.device) == wanted)
            return &port;
    }
    return nullptr;
}

bool sameAdapter(const SystemPort &a, const SystemPort &b)
{
    return a.vendorId == b.vendorId && a.productId == b.productId;
}

} // namespace

namespace PortIdentity {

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
        if (info.hasVendorIdentifier())
            port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.productId = info.productIdentifier();
        ports.append(port);
    }
    return ports;
}

SystemPort identify(const QString &device, const QList<SystemPort> &ports)
{
    const SystemPort *port = listed(device, ports);
    SystemPort identified = port ? *port : SystemPort{};
    identified.device = device;
    return identified;
}

std::optional<QString> deviceToReopen(const SystemPort &was, const QList<SystemPort> &ports)
{
    if (was.isUsb() && !was.serialNumber.isEmpty()) {
        for (const SystemPort &port : ports) {
            if (!sameAdapter(port, was) || port.serialNumber != was.serialNumber)
                continue;
            // A stable name that leads to the adapter again stays the name.
            return resolved(was.device) == resolved(port.device) ? was.device : port.device;
        }
        return std::nullopt;
    }
    // Without a serial number, another adapter of the same kind would look the same: only
    // the device name tells, and under it only the same kind of adapter, or a port that is
    // no USB adapter when this one was none.
    const SystemPort *port = listed(was.device, ports);
    if (port ? !sameAdapter(*port, was) || port->serialNumber != was.serialNumber
             : was.isUsb() || !QFileInfo::exists(was.device))
        return std::nullopt;
    return was.device;
}

} // namespace PortIdentity

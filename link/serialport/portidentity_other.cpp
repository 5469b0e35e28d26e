#include "portidentity.h"

// Without a tree of devices to read one entry from, the system's list tells.
namespace PortIdentity {

SystemPort ofDeviceIn(const QString & /*sysRoot*/, const QString &device)
{
    const QString wanted = resolved(device);
    for (SystemPort port : systemPorts()) {
        if (port.device == device || resolved(port.device) == wanted) {
            port.device = device;
            return port;
        }
    }
    return {device};
}

SystemPort ofDevice(const QString &device)
{
    return ofDeviceIn({}, device);
}

QStringList terminalDevices()
{
    QStringList devices;
    for (const SystemPort &port : systemPorts())
        devices.append(port.device);
    return devices;
}

PortSystem system()
{
    return {ofDevice, terminalDevices, {}};
}

} // namespace PortIdentity

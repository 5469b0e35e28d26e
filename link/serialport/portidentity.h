#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A serial port as the system tells of it: its device, the USB adapter's identity where it is
// one, and the names and words the system gives it.
struct SystemPort
{
    QString device;
    std::optional<quint16> vendorId = {};
    std::optional<quint16> productId = {};
    QString serialNumber = {};
    // The name a user types (ttyUSB0, COM3), and what the driver says of the port.
    QString name = {};
    QString description = {};
    QString manufacturer = {};
    // Where a USB adapter is plugged in: the same socket (and the same port of an adapter with
    // several) gives the same path, whatever device name the system hands out.
    QString physicalPath = {};

    bool isUsb() const { return vendorId.has_value() && productId.has_value(); }
};

// What the serial library asks the system about its serial ports: the system's own answers,
// unless a test puts stand-ins here.
struct PortSystem
{
    // What identifies device (a link counts as the device it points to), under the name
    // device as given; read from that device's own entry, nothing else.
    std::function<SystemPort(const QString &device)> identify;
    // The terminal devices the system has now, by path: a listing, nothing read about them.
    std::function<QStringList()> devices;
    // Where the system keeps stable names of its ports, each a link to its device.
    QString stableFolder;
};

namespace PortIdentity {

// The system's serial ports now, each identified: a look at every terminal the system has,
// for lists the user reads.
QList<SystemPort> systemPorts();
// The system's own answers.
PortSystem system();
// What the system says of this one device: on Linux read from its entry in /sys alone.
SystemPort ofDevice(const QString &device);
// The same, with the system's tree of devices at sysRoot (/sys).
SystemPort ofDeviceIn(const QString &sysRoot, const QString &device);
// The terminal devices the system has now.
QStringList terminalDevices();
// The adapter that `was` identified, by its serial number, or without one by its vendor,
// product and place: a pseudo-terminal, a built-in port or another adapter never is.
bool sameAdapter(const SystemPort &port, const SystemPort &was);
// `was` says enough to know its adapter again.
bool recognisable(const SystemPort &was);
// The device a path leads to, after links.
QString resolved(const QString &device);

} // namespace PortIdentity

#pragma once

#include <QList>
#include <QString>
#include <optional>

// A serial port as the system lists it: its device, the USB adapter's identity where it is
// one, and the names and words the system gives it.
struct SystemPort
{
    QString device;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    QString serialNumber;
    // The name a user types (ttyUSB0, COM3), and what the driver says of the port.
    QString name = {};
    QString description = {};
    QString manufacturer = {};

    bool isUsb() const { return vendorId.has_value() && productId.has_value(); }
};

// Finding a port that has gone again, once it is back: a USB adapter by its identity (vendor,
// product and serial number), also under a new device name, and never a different device;
// an adapter without a serial number only under its own name.
namespace PortIdentity {

// The system's serial ports now.
QList<SystemPort> systemPorts();
// What the list says of device (a link such as /dev/serial/by-id/... counts as the device it
// points to), under the name device as given; nothing but the name when it is not listed.
SystemPort identify(const QString &device, const QList<SystemPort> &ports);
// The device under which the port that was opened as `was` is back, if it is.
std::optional<QString> deviceToReopen(const SystemPort &was, const QList<SystemPort> &ports);

} // namespace PortIdentity

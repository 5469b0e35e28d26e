#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A serial port as `trelmo-ctl ports` lists it: the name to give to --port, the device, the
// stable names that point to it, and the USB adapter's identity where the system knows it.
struct PortDetails
{
    QString name;
    QString device;
    QString description;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    QStringList stableNames;
};

namespace PortList {

// The system's ports, with the links of stableFolder beside the ports they point to.
QList<PortDetails> fromSystem(const QString &stableFolder);
// Each link of folder goes beside the port whose device it points to; a link to a device that
// is not listed becomes an entry of its own.
void attachStableNames(QList<PortDetails> &ports, const QString &folder);
// The list as trelmo-ctl prints it: a line per port, then its details indented.
QString text(const QList<PortDetails> &ports);

} // namespace PortList

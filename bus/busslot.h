#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

// One station slot as the panel's bus interface carries it, (suss): the band ("FM" or "AM",
// any case on the way in), the slot number 1 to 20, the frequency text and the name text.
struct BusSlot
{
    QString band;
    uint slot = 0;
    QString frequency;
    QString name;

    // Makes the type known to the bus, once per program, before a list of slots is sent or
    // read.
    static void registerType();
};

QDBusArgument &operator<<(QDBusArgument &argument, const BusSlot &slot);
const QDBusArgument &operator>>(const QDBusArgument &argument, BusSlot &slot);

Q_DECLARE_METATYPE(BusSlot)

/*
 * Carries a station slot over the bus as one structure; writing and reading must keep the same
 * field order, string, uint, string, string, which makes the signature (suss).
 */
#include "busslot.h"

#include <QDBusMetaType>

void BusSlot::registerType()
{
    qDBusRegisterMetaType<BusSlot>();
    qDBusRegisterMetaType<QList<BusSlot>>();
}

QDBusArgument &operator<<(QDBusArgument &argument, const BusSlot &slot)
{
    argument.beginStructure();
    argument << slot.band << slot.slot << slot.frequency << slot.name;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, BusSlot &slot)
{
    argument.beginStructure();
    argument >> slot.band >> slot.slot >> slot.frequency >> slot.name;
    argument.endStructure();
    return argument;
}

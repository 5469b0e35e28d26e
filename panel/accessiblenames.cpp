/*
 * Puts together the spoken names of the panel's controls from translatable patterns and the layout
 * and property tables. The names of slot controls share slot(), which builds on band(), so a
 * changed band caption carries through to them.
 */
#include "accessiblenames.h"

#include "bandlayout.h"
#include "receiverproperties.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AccessibleNames", text);
}

QString slot(Band band, int index)
{
    // The function needs its namespace here, because the parameter band hides it.
    return tr("%1 slot %2").arg(AccessibleNames::band(band)).arg(index + 1);
}

} // namespace

namespace AccessibleNames {

QString band(Band band)
{
    return QString(BandLayout::of(band).caption).trimmed();
}

QString frequencyBox(Band band, int index)
{
    return tr("%1 frequency").arg(slot(band, index));
}

QString nameBox(Band band, int index)
{
    return tr("%1 name").arg(slot(band, index));
}

QString tuneButton(Band band, int index)
{
    return tr("Tune %1").arg(slot(band, index));
}

QString memoryButton(Band band)
{
    return tr("Write %1 memories").arg(AccessibleNames::band(band));
}

QString slider(int property)
{
    const ReceiverProperty::Group group = ReceiverProperties::groupOf(property);
    // Volume belongs to neither band, so it is answered before the choice below, which takes every
    // group but FM as AM.
    if (group == ReceiverProperty::Group::Volume)
        return tr("Volume");
    const Band band = group == ReceiverProperty::Group::FM ? Band::FM : Band::AM;
    return AccessibleNames::band(band) + ' ' + ReceiverProperties::at(property).caption;
}

QString portBox()
{
    return tr("Serial port");
}

QString openButton()
{
    return tr("Open");
}

} // namespace AccessibleNames

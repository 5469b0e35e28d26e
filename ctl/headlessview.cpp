#include "headlessview.h"

#include "serialports.h"
#include "stationfile.h"

#include <QCoreApplication>

HeadlessView::HeadlessView()
{
    m_texts.resize(StationFile::LineCount);
}

void HeadlessView::setStationTexts(const QStringList &texts)
{
    m_texts = texts.mid(0, StationFile::LineCount);
    m_texts.resize(StationFile::LineCount);
}

// FM slot k holds lines 2k and 2k + 1 (from 0), AM slot k lines 40 + 2k and 41 + 2k.
int HeadlessView::line(Band band, SlotColumn column, int index)
{
    return (band == Band::FM ? 0 : 2 * SlotCount) + 2 * index +
           (column == SlotColumn::Name ? 1 : 0);
}

QString HeadlessView::slotText(Band band, SlotColumn column, int index) const
{
    return m_texts.value(line(band, column, index));
}

void HeadlessView::setSlotText(Band band, SlotColumn column, int index, const QString &text)
{
    m_texts[line(band, column, index)] = text;
}

void HeadlessView::setValueCaption(int, const QString &caption)
{
    m_valueCaption = caption;
}

void HeadlessView::tellUser(const QString &text)
{
    m_messages << text;
    if (onMessage)
        onMessage(text);
}

void HeadlessView::letEventsRun()
{
    QCoreApplication::processEvents();
}

void HeadlessView::memorySlotStarting(Band band, int slotNumber)
{
    if (onSlotStarting)
        onSlotStarting(band, slotNumber);
}

QStringList HeadlessView::availablePortNames() const
{
    QStringList names;
    for (const PortEntry &port : SerialPorts::available())
        names << port.name;
    return names;
}

/*
 * Answers the panel's sequencing from memory where a window would use its widgets. Slot texts sit
 * in one list indexed by station file line, and messages leave as the told signal.
 */
#include "headlessview.h"

#include "memoryrunreport.h"

#include "serialports.h"
#include "stationfile.h"

#include <QCoreApplication>

HeadlessView::HeadlessView()
{
    m_texts.resize(StationFile::LineCount);
}

void HeadlessView::setStationTexts(const QStringList &texts)
{
    // mid drops surplus texts and resize pads a short list with null strings, so the list has
    // LineCount entries whatever comes in. setSlotText relies on this: it indexes the list without
    // a check.
    m_texts = texts.mid(0, StationFile::LineCount);
    m_texts.resize(StationFile::LineCount);
}

QString HeadlessView::slotText(Band band, SlotColumn column, int index) const
{
    return m_texts.value(StationFile::lineOf(band, column, index));
}

void HeadlessView::setSlotText(Band band, SlotColumn column, int index, const QString &text)
{
    m_texts[StationFile::lineOf(band, column, index)] = text;
}

void HeadlessView::setValueCaption(int, const QString &caption)
{
    m_valueCaption = caption;
}

void HeadlessView::tellUser(const QString &text)
{
    emit told(text);
}

void HeadlessView::runEvents()
{
    QCoreApplication::processEvents();
}

void HeadlessView::memoryRunEnded(const MemoryRunReport &report)
{
    const QString passedOver = report.passedOverText();
    if (!passedOver.isEmpty())
        emit told(QStringLiteral("trelmo-ctl: ") + passedOver);
}

QStringList HeadlessView::availablePortNames() const
{
    QStringList names;
    for (const PortEntry &port : SerialPorts::available())
        names << port.name;
    return names;
}

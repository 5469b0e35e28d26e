#include "receiversession.h"

#include <QDir>

// trelmo-ctl never looks for a port that went away: it reads nothing about the device.
ReceiverSession::ReceiverSession()
    : m_serial(SerialPortLibrary::Healing::Off), m_panel(m_serial, m_view, QDir::currentPath())
{
    connect(&m_view, &HeadlessView::told, this, &ReceiverSession::told);
    connect(&m_panel, &ControlPanel::memorySlotStarting, this, [this](Band band, int slotNumber) {
        m_slotsWritten = slotsWritten();
        m_slotUnderWay = slotNumber;
        m_notSentBefore = m_serial.bytesNotSent();
        emit memorySlotStarting(band, slotNumber);
    });
}

ReceiverSession::~ReceiverSession()
{
    m_serial.CLOSECOM();
}

bool ReceiverSession::open(const QString &portName)
{
    m_view.setPortBoxText(portName);
    m_panel.pressOpen();
    // What the line holds from before is no reply to this run: the LF of the last reply a run
    // that ended just before took (at its CR), or what the receiver sent on its own. Taken
    // for the reply to the first letter, it would send the lines ahead of the receiver. The
    // window's drain timer drops such bytes each second; a run drops them at once.
    if (m_serial.isOpen())
        m_panel.drainTick();
    m_opened = m_serial.isOpen();
    m_portName = portName;
    return m_opened;
}

QList<int> ReceiverSession::slotsWritten() const
{
    QList<int> written = m_slotsWritten;
    if (m_slotUnderWay != 0 && m_serial.bytesNotSent() == m_notSentBefore)
        written.append(m_slotUnderWay);
    return written;
}

QList<int> ReceiverSession::slotsNotWritten(const QList<int> &toWrite) const
{
    const QList<int> written = slotsWritten();
    QList<int> missing;
    for (const int slot : toWrite) {
        if (!written.contains(slot))
            missing.append(slot);
    }
    return missing;
}

bool ReceiverSession::isOpen() const
{
    return m_serial.isOpen();
}

int ReceiverSession::timedOutReplies() const
{
    return m_serial.replyCounts().timedOut;
}

void ReceiverSession::betweenCommands()
{
    m_view.runEvents();
}

QString ReceiverSession::set(int property, int16_t value)
{
    m_panel.commitSlider(property, value);
    return m_view.valueCaption();
}

void ReceiverSession::tune(const QString &frequencyText)
{
    m_view.setSlotText(Band::FM, SlotColumn::Frequency, 0, frequencyText);
    m_panel.pressTune(Band::FM, 0);
}

void ReceiverSession::program(Band band, const QStringList &stationTexts)
{
    m_view.setStationTexts(stationTexts);
    m_slotsWritten.clear();
    m_slotUnderWay = 0;
    m_panel.pressMemory(band);
}

void ReceiverSession::finish()
{
    m_serial.CLOSECOM();
}

#pragma once

#include "band.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// What became of the slots a memory run was to write: the ones sent whole that the receiver
// did not answer for, the ones not sent because the port was closed or taken away, and the
// ones left out because the run was stopped; and the slots that hold a frequency text the
// run passed over, not above the band's threshold. A run that wrote every slot it was to
// write and passed over no text has nothing to report.
class MemoryRunReport
{
    Q_DECLARE_TR_FUNCTIONS(MemoryRunReport)

public:
    enum class Reason {
        // Every byte of the slot's command was sent, but at least one reply did not come
        // within the read time-out (or the port went away before it came).
        NoReply,
        // The port was never opened, or a failed open left it closed.
        PortNotOpen,
        // The system took the port away (an adapter pulled out) before or during the slot.
        PortGone,
        // The user stopped the run, or closed the window, before the slot's turn.
        Stopped,
    };

    explicit MemoryRunReport(Band band = Band::FM) : m_band(band) {}

    void notWritten(int slotNumber, Reason reason);
    // The slot holds this frequency text, which does not read as a number above the band's
    // threshold.
    void passedOver(int slotNumber, const QString &frequencyText);
    Band band() const { return m_band; }
    QList<int> slotNumbers(Reason reason) const;
    // The slots whose command did not go out whole (a slot the receiver did not answer for
    // got every byte), in their order.
    QList<int> slotsNotSent() const;
    QList<int> slotsPassedOver() const;
    // The receiver did not answer, or the port was not there: the user should hear of it.
    bool receiverFailed() const;
    bool everySlotWritten() const { return m_entries.isEmpty(); }
    // The user should hear how the run ended: a slot not written for the receiver or the
    // port, or a text passed over.
    bool worthTelling() const { return receiverFailed() || !m_passedOver.isEmpty(); }
    // The port the run wrote through, named where the port was the trouble.
    void setPortName(const QString &name) { m_portName = name; }

    // One message naming the slots not written and why, group by group, and the texts
    // passed over; empty when there is nothing to say.
    QString text() const;
    // The part of text() on the texts passed over; empty for none.
    QString passedOverText() const;
    // Slot numbers as the user reads them: "3", "3 and 5", "6 to 20", "2, 4 and 6 to 9".
    static QString numbers(const QList<int> &slotNumbers);

private:
    struct Entry
    {
        int slotNumber;
        Reason reason;
    };

    struct PassedOver
    {
        int slotNumber;
        QString frequencyText;
    };

    QString notSentText() const;

    Band m_band;
    QList<Entry> m_entries;
    QList<PassedOver> m_passedOver;
    QString m_portName;
};

#pragma once

#include "band.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// What became of the slots a memory run was to write: the ones the receiver did not answer
// for, the ones the port was closed or taken away for, and the ones left out because the run
// was stopped. A run that wrote every slot it was to write has nothing to report.
class MemoryRunReport
{
    Q_DECLARE_TR_FUNCTIONS(MemoryRunReport)

public:
    enum class Reason {
        // At least one reply of the slot's command did not come within the read time-out.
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
    Band band() const { return m_band; }
    QList<int> slotNumbers(Reason reason) const;
    // The slots whose command did not go out whole (a slot the receiver did not answer for
    // got every byte), in their order.
    QList<int> slotsNotSent() const;
    // The receiver did not answer, or the port was not there: the user should hear of it.
    bool receiverFailed() const;
    bool everySlotWritten() const { return m_entries.isEmpty(); }
    // The port the run wrote through, named where the port was the trouble.
    void setPortName(const QString &name) { m_portName = name; }

    // One message naming the slots not written and why, group by group.
    QString text() const;
    // Slot numbers as the user reads them: "3", "3 and 5", "6 to 20", "2, 4 and 6 to 9".
    static QString numbers(const QList<int> &slotNumbers);

private:
    struct Entry
    {
        int slotNumber;
        Reason reason;
    };

    Band m_band;
    QList<Entry> m_entries;
    QString m_portName;
};

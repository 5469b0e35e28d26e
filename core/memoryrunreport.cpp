#include "memoryrunreport.h"

#include <QStringList>
#include <algorithm>

void MemoryRunReport::notWritten(int slotNumber, Reason reason)
{
    m_entries.append({slotNumber, reason});
}

QList<int> MemoryRunReport::slotNumbers(Reason reason) const
{
    QList<int> numbers;
    for (const Entry &entry : m_entries) {
        if (entry.reason == reason)
            numbers << entry.slotNumber;
    }
    return numbers;
}

QList<int> MemoryRunReport::slotsNotSent() const
{
    QList<int> numbers;
    for (const Entry &entry : m_entries) {
        if (entry.reason != Reason::NoReply)
            numbers.append(entry.slotNumber);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool MemoryRunReport::receiverFailed() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const Entry &entry) { return entry.reason != Reason::Stopped; });
}

QString MemoryRunReport::numbers(const QList<int> &slotNumbers)
{
    QStringList parts;
    for (qsizetype i = 0; i < slotNumbers.size();) {
        qsizetype last = i;
        while (last + 1 < slotNumbers.size() &&
               slotNumbers.at(last + 1) == slotNumbers.at(last) + 1)
            ++last;
        // Two numbers in a row read better as a pair than as a range.
        if (last - i >= 2) {
            parts << tr("%1 to %2").arg(slotNumbers.at(i)).arg(slotNumbers.at(last));
        } else {
            for (qsizetype k = i; k <= last; ++k)
                parts << QString::number(slotNumbers.at(k));
        }
        i = last + 1;
    }
    if (parts.size() <= 1)
        return parts.join(QString());
    const QString lastPart = parts.takeLast();
    return tr("%1 and %2").arg(parts.join(QStringLiteral(", ")), lastPart);
}

QString MemoryRunReport::text() const
{
    const QString band = QString::fromLatin1(bandName(m_band));
    QList<int> all;
    for (const Entry &entry : m_entries)
        all << entry.slotNumber;
    std::sort(all.begin(), all.end());
    QStringList lines{all.size() == 1
                          ? tr("The %1 memory %2 was not written.").arg(band, numbers(all))
                          : tr("The %1 memories %2 were not written.").arg(band, numbers(all))};
    const QString port = m_portName.isEmpty() ? tr("the port") : tr("the port %1").arg(m_portName);
    const struct
    {
        Reason reason;
        QString why;
    } groups[] = {
        {Reason::NoReply, tr("the receiver gave no reply in time; is it switched on, and is "
                             "it on this port?")},
        {Reason::PortGone, tr("%1 went away (an adapter unplugged, or the server of a network "
                              "port gone); once it is back, press \"Memory\" again.")
                               .arg(port)},
        {Reason::PortNotOpen, tr("%1 is not open; open it with \"Open\", then press \"Memory\" "
                                 "again.")
                                  .arg(port)},
        {Reason::Stopped, tr("the run was stopped before their turn.")},
    };
    for (const auto &group : groups) {
        const QList<int> numbersOfGroup = slotNumbers(group.reason);
        if (numbersOfGroup.isEmpty())
            continue;
        const QString which = numbersOfGroup.size() == 1
                                  ? tr("Memory %1").arg(numbers(numbersOfGroup))
                                  : tr("Memories %1").arg(numbers(numbersOfGroup));
        lines << tr("%1: %2").arg(which, group.why);
    }
    return lines.join(QStringLiteral("\n\n"));
}

/*
 * Collects what a memory run left unwritten and words it as one message for the user. notWritten()
 * and passedOver() fill two separate lists in call order, and the other methods here read them
 * without changing them. text() joins up to three paragraphs in a fixed order: slots sent without
 * an answer, slots not sent, and texts passed over; a paragraph with nothing to say is left out.
 * The slot lists in these paragraphs go through numbers(), which finds ranges only where the
 * numbers ascend.
 */
#include "memoryrunreport.h"

#include "leadingnumber.h"

#include <QStringList>
#include <algorithm>

void MemoryRunReport::notWritten(int slotNumber, Reason reason)
{
    m_entries.append({slotNumber, reason});
}

// Kept apart from m_entries, so a slot passed over neither counts as a failure nor makes
// everySlotWritten() false.
void MemoryRunReport::passedOver(int slotNumber, const QString &frequencyText)
{
    m_passedOver.append({slotNumber, frequencyText});
}

QList<int> MemoryRunReport::slotsPassedOver() const
{
    QList<int> numbers;
    for (const PassedOver &slot : m_passedOver)
        numbers << slot.slotNumber;
    return numbers;
}

// Keeps the order in which the slots were recorded, and duplicates too. numbers() folds only
// ascending neighbours, so 8, 7, 6 would be listed one by one.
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

// Slots left out by a stop do not count, so a run that was only stopped gives false, as does one
// without entries.
bool MemoryRunReport::receiverFailed() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const Entry &entry) { return entry.reason != Reason::Stopped; });
}

QString MemoryRunReport::numbers(const QList<int> &slotNumbers)
{
    QStringList parts;
    // The loop header has no step: each pass handles one stretch of consecutive numbers and sets i
    // behind it. From 2, 4, 6, 7, 8, 9 come the parts "2", "4" and "6 to 9".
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
    // An empty list gives an empty string and a single part stands alone; takeLast() below needs
    // at least one part.
    if (parts.size() <= 1)
        return parts.join(QString());
    const QString lastPart = parts.takeLast();
    return tr("%1 and %2").arg(parts.join(QStringLiteral(", ")), lastPart);
}

QString MemoryRunReport::text() const
{
    const QString band = QString::fromLatin1(bandName(m_band));
    QStringList parts;
    const QList<int> unanswered = slotNumbers(Reason::NoReply);
    if (!unanswered.isEmpty()) {
        const QString sent =
            unanswered.size() == 1
                ? tr("The %1 memory %2 was sent, but the receiver did not answer")
                      .arg(band, numbers(unanswered))
                : tr("The %1 memories %2 were sent, but the receiver did not answer")
                      .arg(band, numbers(unanswered));
        // Where the port went, that is what the user has to see to.
        parts << (slotNumbers(Reason::PortGone).isEmpty()
                      ? tr("%1; is it switched on, and is it on this port?").arg(sent)
                      : tr("%1.").arg(sent));
    }
    if (const QString notSent = notSentText(); !notSent.isEmpty())
        parts << notSent;
    if (const QString passed = passedOverText(); !passed.isEmpty())
        parts << passed;
    return parts.join(QStringLiteral("\n\n"));
}

QString MemoryRunReport::notSentText() const
{
    const QString band = QString::fromLatin1(bandName(m_band));
    const QString port = m_portName.isEmpty() ? tr("the port") : tr("the port %1").arg(m_portName);
    const struct
    {
        Reason reason;
        QString why;
    } groups[] = {
        {Reason::PortGone, tr("%1 went away (an adapter unplugged, or the server of a network "
                              "port gone); once it is back, press \"Memory\" again.")
                               .arg(port)},
        {Reason::PortNotOpen, tr("%1 is not open; open it with \"Open\", then press \"Memory\" "
                                 "again.")
                                  .arg(port)},
        {Reason::Stopped, tr("the run was stopped before their turn.")},
    };
    QList<int> all;
    QStringList lines;
    for (const auto &group : groups) {
        const QList<int> numbersOfGroup = slotNumbers(group.reason);
        if (numbersOfGroup.isEmpty())
            continue;
        all << numbersOfGroup;
        const QString which = numbersOfGroup.size() == 1
                                  ? tr("Memory %1").arg(numbers(numbersOfGroup))
                                  : tr("Memories %1").arg(numbers(numbersOfGroup));
        lines << tr("%1: %2").arg(which, group.why);
    }
    if (all.isEmpty())
        return {};
    // The numbers were gathered reason by reason, so they must be sorted before numbers() can fold
    // them: 7, 8 from one group and 5, 6 from the next give "5 to 8" in the heading.
    std::sort(all.begin(), all.end());
    lines.prepend(all.size() == 1
                      ? tr("The %1 memory %2 was not sent.").arg(band, numbers(all))
                      : tr("The %1 memories %2 were not sent.").arg(band, numbers(all)));
    return lines.join(QStringLiteral("\n\n"));
}

// "87.5" reads 87.5, "64000,5" reads 64000: the user sees what the run made of each text.
QString MemoryRunReport::passedOverText() const
{
    if (m_passedOver.isEmpty())
        return {};
    QStringList readings;
    for (const PassedOver &slot : m_passedOver) {
        // No value means a number beyond the range of a double; any other is shown with up to
        // twelve significant digits.
        const std::optional<double> value = leadingNumber(slot.frequencyText);
        readings << (value ? tr("\"%1\" reads as %2 kHz")
                                 .arg(slot.frequencyText, QString::number(*value, 'g', 12))
                           : tr("\"%1\" reads as no number").arg(slot.frequencyText));
    }
    const QString band = QString::fromLatin1(bandName(m_band));
    const QList<int> passed = slotsPassedOver();
    const QString which =
        passed.size() == 1 ? tr("The %1 memory %2 was passed over").arg(band, numbers(passed))
                           : tr("The %1 memories %2 were passed over").arg(band, numbers(passed));
    // The readings hold the user's own text, so they go in last: a "%3" typed there cannot be
    // taken for a place marker by a later arg().
    return tr("%1: a memory takes a frequency in kHz above %2 kHz, and %3. Write the frequency "
              "in kHz, with a period before any decimals.")
        .arg(which)
        .arg(memoryThreshold(m_band))
        .arg(readings.join(QStringLiteral(", ")));
}

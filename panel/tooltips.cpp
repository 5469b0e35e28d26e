#include "tooltips.h"

#include "networkportname.h"
#include "receiverproperties.h"

#include <QCoreApplication>

namespace {

// A typical frequency in the band, in kHz as the boxes take it.
const char *exampleFrequency(Band band)
{
    return band == Band::FM ? "98500" : "1008";
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ToolTips", text);
}

QString threshold(Band band)
{
    return QString::number(memoryThreshold(band));
}

// "Serial port", or "Network port" for a port on another computer.
QString portKind(const QString &typedName)
{
    return NetworkPortName::isNetworkName(typedName) ? tr("Network port") : tr("Serial port");
}

QString shownName(const QString &typedName)
{
    return typedName.isEmpty() ? tr("(empty)") : typedName;
}

} // namespace

namespace ToolTips {

// A hint is shown as rich text when it looks like markup. One that holds what the user typed
// or a file gave is handed over as rich text made from the plain text, so that it shows as
// it stands: taken as markup, an image named after a FIFO would block the window in opening
// it.
QString asTyped(const QString &hint)
{
    QString html = hint.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + html + QStringLiteral("</p>");
}

QString slider(const ReceiverProperty &property, int number)
{
    const ReceiverProperty::Group group = ReceiverProperties::groupOf(number);
    const QString where = group == ReceiverProperty::Group::Volume ? tr("Volume (%1)")
                          : group == ReceiverProperty::Group::FM   ? tr("FM %1")
                                                                   : tr("AM %1");
    const QString unit = property.bandwidth    ? tr("bandwidth in kHz")
                         : *property.unit == 0 ? tr("none")
                                               : QString(property.unit).trimmed();
    return tr("%1, receiver property %2\nFrom %3 (left) to %4 (right); unit: %5\n"
              "Each step (arrow keys, Page Up/Down, Home, End) is sent at once.")
        .arg(where.arg(property.caption))
        .arg(number)
        .arg(property.valueCaption(property.min).trimmed(),
             property.valueCaption(property.max).trimmed(), unit);
}

QString tuneButton(Band band)
{
    return tr("Tunes the receiver to this slot's %1 frequency now (Enter in the frequency box "
              "does the same). Tab reaches the \"kHz\" buttons after the band's twenty slots.")
        .arg(QString::fromLatin1(bandName(band)));
}

QString frequencyBox(Band band)
{
    return tr("%1 frequency in kHz, for example %2\n"
              "\"Memory\" writes it only when it is above %3\n"
              "Enter tunes the receiver to it, as the slot's \"kHz\" button does; Tab goes on "
              "to the name, then to the next slot.")
        .arg(QString::fromLatin1(bandName(band)), QString::fromLatin1(exampleFrequency(band)),
             threshold(band));
}

QString nameBox(Band band)
{
    if (band == Band::FM)
        return tr("Station name, kept with the slot; FM memories store only the frequency");
    return tr("Station name, written into the AM memory with the frequency");
}

QString memoryButton(Band band)
{
    return tr("Writes every %1 slot whose frequency is above %2 kHz into the receiver "
              "memory of the same number (slot 1 into memory 1, ... slot 20 into memory 20). "
              "Tab reaches it after the band's \"kHz\" buttons.")
        .arg(QString::fromLatin1(bandName(band)), threshold(band));
}

QString portBoxText(const QString &typedName, const QString &portProblem)
{
    QString tip = tr("%1: %2\nEnter or \"Open\" opens it. A click, Down or F4 lists the "
                     "serial ports.")
                      .arg(portKind(typedName), shownName(typedName));
    if (!portProblem.isEmpty())
        tip += '\n' + portProblem;
    return tip;
}

QString openButtonText(const QString &typedName)
{
    return tr("Opens the %1 named in the box: %2")
        .arg(portKind(typedName).toLower(), shownName(typedName));
}

QString portBox(const QString &typedName, const QString &portProblem)
{
    return asTyped(portBoxText(typedName, portProblem));
}

QString openButton(const QString &typedName)
{
    return asTyped(openButtonText(typedName));
}

} // namespace ToolTips

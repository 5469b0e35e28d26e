// Writes trelmo-ctl's manual page: copies the page given first to the file given second and
// puts the properties that "set" takes, with their ranges, in place of the line that marks
// them. The ranges come from the table the program checks values against, so that the page
// cannot say other than the program does; and a page without a paragraph for each command of
// the program's command table is refused.

#include "commands.h"
#include "propertynames.h"
#include "receiverproperties.h"

#include <QFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

const QString Marker = QStringLiteral(".\\\" The property table");
// A blank where roff must not break the line.
const char NoBreak[] = "\\ ";

// One tagged paragraph per property, indented so that the longest name fits beside it: the
// name, then the range and unit, and the number. A bandwidth such as "6 kHz" is not broken.
QString propertyTable()
{
    QString table;
    for (const ReceiverProperty &property : ReceiverProperties::All) {
        const int number = property.number;
        const int low = std::min(property.min, property.max);
        const int high = std::max(property.min, property.max);
        QString range = QStringLiteral("%1 to %2").arg(low).arg(high);
        if (property.bandwidth) {
            QStringList bandwidths;
            for (int value = low; value <= high; ++value)
                bandwidths << QStringLiteral("%1 = %2")
                                  .arg(value)
                                  .arg(property.valueCaption(value))
                                  .replace(QLatin1Char(' '), QLatin1String(NoBreak));
            // One line each: roff joins them, and no source line grows too long.
            range += QStringLiteral(", the bandwidth:\n") + bandwidths.join(QStringLiteral(",\n"));
        } else {
            range += QString::fromLatin1(property.unit);
        }
        table += QStringLiteral(".TP 16n\n.B %1\n%2 (number %3)\n")
                     .arg(PropertyNames::nameOf(number), range)
                     .arg(number);
    }
    return table;
}

// The first command of the table that no tagged paragraph of the page (".TP", then ".B name")
// describes.
std::optional<QString> commandNotDescribed(const QString &page)
{
    QSet<QString> described;
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i - 1) == QLatin1String(".TP") && lines.at(i).startsWith(QLatin1String(".B ")))
            described << lines.at(i).mid(3).section(QLatin1Char(' '), 0, 0);
    }
    for (const Command &command : Commands::table()) {
        if (!described.contains(QLatin1String(command.name)))
            return QString::fromLatin1(command.name);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: trelmo-ctl-manpage PAGE.in PAGE\n", stderr);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "trelmo-ctl-manpage: %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    QString page;
    bool marked = false;
    QTextStream lines(&in);
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        if (line.startsWith(Marker)) {
            page += propertyTable();
            marked = true;
        } else {
            page += PropertyNames::withLastNumber(line) + QLatin1Char('\n');
        }
    }
    if (!marked) {
        std::fprintf(stderr, "trelmo-ctl-manpage: %s has no line for the property table\n",
                     argv[1]);
        return 1;
    }
    if (const std::optional<QString> missing = commandNotDescribed(page)) {
        std::fprintf(stderr, "trelmo-ctl-manpage: %s describes no command \"%s\"\n", argv[1],
                     qPrintable(*missing));
        return 1;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(page.toUtf8()) != page.toUtf8().size() || !out.flush()) {
        std::fprintf(stderr, "trelmo-ctl-manpage: %s: %s\n", argv[2],
                     qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}

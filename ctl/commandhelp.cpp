#include "commandhelp.h"

#include "commands.h"
#include "propertynames.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace CommandHelp {

namespace {

// Where the help of each line begins, and where the lines end.
constexpr qsizetype HelpColumn = 30;
constexpr qsizetype LineWidth = 86;

// The edits that turn one word into the other: a character put in, taken out or changed, or
// two neighbours swapped (optimal string alignment).
qsizetype editDistance(const QString &from, const QString &to)
{
    const qsizetype columns = to.size() + 1;
    std::vector<qsizetype> d(std::size_t((from.size() + 1) * columns));
    const auto at = [&](qsizetype i, qsizetype j) -> qsizetype & {
        return d[std::size_t(i * columns + j)];
    };
    for (qsizetype i = 0; i <= from.size(); ++i)
        at(i, 0) = i;
    for (qsizetype j = 0; j <= to.size(); ++j)
        at(0, j) = j;
    for (qsizetype i = 1; i <= from.size(); ++i) {
        for (qsizetype j = 1; j <= to.size(); ++j) {
            const qsizetype changed = from.at(i - 1) == to.at(j - 1) ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + changed});
            if (i > 1 && j > 1 && from.at(i - 1) == to.at(j - 2) && from.at(i - 2) == to.at(j - 1))
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(from.size(), to.size());
}

QStringList commandNames()
{
    QStringList names;
    for (const Command &command : Commands::table()) {
        if (!names.contains(QLatin1String(command.name)))
            names << QString::fromLatin1(command.name);
    }
    return names;
}

// The words of text in lines that begin at the help column and end before the line width.
QString wrapped(const QString &head, const QString &text)
{
    QString lines = head.leftJustified(HelpColumn);
    qsizetype lineStart = 0;
    bool first = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!first && lines.size() - lineStart + 1 + word.size() > LineWidth) {
            lines += QLatin1Char('\n');
            lineStart = lines.size();
            lines += QString(HelpColumn, QLatin1Char(' '));
        } else if (!first) {
            lines += QLatin1Char(' ');
        }
        lines += word;
        first = false;
    }
    return lines + QLatin1Char('\n');
}

} // namespace

QString listing()
{
    QString text;
    for (const Command &command : Commands::table()) {
        QString usage = QLatin1String("  ") + QLatin1String(command.name);
        if (*command.synopsis != '\0')
            usage += QLatin1Char(' ') + QLatin1String(command.synopsis);
        text += wrapped(usage + QLatin1Char(' '),
                        PropertyNames::withLastNumber(QString::fromLatin1(command.help)));
    }
    return text;
}

QString names()
{
    QStringList all = commandNames();
    const QString last = all.takeLast();
    return all.join(QLatin1String(", ")) + QLatin1String(" or ") + last;
}

std::optional<QString> nearest(const QString &name)
{
    const QString typed = name.toLower();
    std::optional<QString> best;
    qsizetype bestDistance = 0;
    for (const QString &command : commandNames()) {
        // One slip in a short name, two in a long one: "reset" is no "set".
        const qsizetype near = std::max<qsizetype>(1, command.size() / 3);
        const qsizetype distance = editDistance(typed, command);
        if (distance <= near && (!best || distance < bestDistance)) {
            best = command;
            bestDistance = distance;
        }
    }
    return best;
}

QString unknownCommand(const QString &name)
{
    QString text = QStringLiteral("there is no command \"%1\"").arg(name);
    if (const std::optional<QString> command = nearest(name))
        text += QStringLiteral("; did you mean \"%1\"?").arg(*command);
    return text;
}

} // namespace CommandHelp

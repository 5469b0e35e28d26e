/*
 * Derives the names a user types from the ReceiverProperties table and finds numbers by comparing
 * against those same names, so a new row there needs no change here.
 */
#include "propertynames.h"

#include "receiverproperties.h"

#include <algorithm>

namespace PropertyNames {

// The number must be in the table: at() throws for any other.
QString nameOf(int number)
{
    const ReceiverProperty::Group group = ReceiverProperties::groupOf(number);
    if (group == ReceiverProperty::Group::Volume)
        return QStringLiteral("volume");
    // Both bands have a "Mute Rate" row, so only the prefix added below tells them apart: 4
    // becomes "fm.mute-rate", 11 "am.mute-rate".
    const QString row = QString::fromLatin1(ReceiverProperties::at(number).caption)
                            .toLower()
                            .replace(QLatin1Char(' '), QLatin1Char('-'));
    return (group == ReceiverProperty::Group::FM ? QStringLiteral("fm.") : QStringLiteral("am.")) +
           row;
}

std::optional<int> numberOf(const QString &name)
{
    const bool digitsOnly = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (digitsOnly) {
        // Two digits at most, so toInt() can't overflow: "07" gives 7, "007" and "17" give
        // nothing.
        const int number = name.size() <= 2 ? name.toInt() : -1;
        if (number >= 0 && number < ReceiverProperties::Count)
            return number;
        return std::nullopt;
    }
    for (int number = 0; number < ReceiverProperties::Count; ++number) {
        if (nameOf(number).compare(name, Qt::CaseInsensitive) == 0)
            return number;
    }
    return std::nullopt;
}

QStringList all()
{
    QStringList names;
    for (const ReceiverProperty &property : ReceiverProperties::All)
        names << nameOf(property.number);
    return names;
}

// With 17 rows in the table the text gets "16".
QString withLastNumber(QString text)
{
    return text.replace(QLatin1String("{last property number}"),
                        QString::number(ReceiverProperties::Count - 1));
}

} // namespace PropertyNames

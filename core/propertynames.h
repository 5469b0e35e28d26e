#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The receiver properties by the names a user types: "volume", then the band and the caption
// of the slider row in lower case with hyphens for blanks ("fm.deemphasis", "fm.mute-rate",
// "am.filter"). The property number works as well.
namespace PropertyNames {

QString nameOf(int number);
// The property number for a name (any case) or its number.
std::optional<int> numberOf(const QString &name);
QStringList all();
// The text with "{last property number}" replaced by the highest property number, for the
// help and the manual pages, which say the numbers' range in words.
QString withLastNumber(QString text);

} // namespace PropertyNames

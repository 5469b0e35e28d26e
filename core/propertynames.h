#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The receiver properties by the names a user types: "volume", then the band and the caption
// of the slider row in lower case with hyphens for blanks ("fm.deemphasis", "fm.mute-rate",
// "am.filter"). The property number works as well.
namespace PropertyNames {

QString nameOf(int number);
// The property number for a name (any case) or a number 0 to 16.
std::optional<int> numberOf(const QString &name);
QStringList all();

} // namespace PropertyNames

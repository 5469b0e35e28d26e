#include "stationfile.h"

#include "linefile.h"

namespace StationFile {

QStringList read(const QString &path)
{
    QStringList texts = LineFile::readLines(path, LineCount).value_or(QStringList());
    texts.resize(LineCount);
    return texts;
}

bool write(const QString &path, const QStringList &texts, QString *error)
{
    QStringList lines = texts.mid(0, LineCount);
    lines.resize(LineCount);
    return LineFile::writeLines(path, lines, error);
}

} // namespace StationFile

#include "stationfile.h"

#include "linefile.h"

QStringList ReadStationFile(const QString &path)
{
    QStringList texts = LineFile::readLines(path, StationFileLines).value_or(QStringList());
    texts.resize(StationFileLines);
    return texts;
}

bool WriteStationFile(const QString &path, const QStringList &texts, QString *error)
{
    QStringList lines = texts.mid(0, StationFileLines);
    lines.resize(StationFileLines);
    return LineFile::writeLines(path, lines, error);
}

#include "portfile.h"

#include "linefile.h"

std::optional<QString> ReadPortFile(const QString &path)
{
    const std::optional<QStringList> lines = LineFile::readLines(path, 1);
    if (!lines || lines->isEmpty())
        return std::nullopt;
    return lines->first();
}

bool WritePortFile(const QString &path, const QString &portName, QString *error)
{
    return LineFile::writeLines(path, {portName}, error);
}

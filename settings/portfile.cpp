#include "portfile.h"

#include "linefile.h"

namespace PortFile {

std::optional<QString> read(const QString &path)
{
    const std::optional<QStringList> lines = LineFile::readLines(path, 1);
    if (!lines || lines->isEmpty())
        return std::nullopt;
    return lines->first();
}

bool write(const QString &path, const QString &portName, QString *error)
{
    return LineFile::writeLines(path, {portName}, error);
}

} // namespace PortFile

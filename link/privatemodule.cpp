/*
 * Builds the module's path from the executable's own folder, loads it and looks up the symbol,
 * passing on the library's error text if either step fails.
 */
#include "privatemodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace PrivateModule {

QString folder()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral(TRELMO_MODULE_FROM_PROGRAM)));
}

QFunctionPointer entryPoint(const QString &fileName, const char *symbol, QString *error)
{
    QLibrary module(QDir(folder()).filePath(fileName));
    // Set before load(), which is when hints count; the returned pointer outlives this local
    // QLibrary.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module.load()) {
        *error = module.errorString();
        return nullptr;
    }
    const QFunctionPointer entry = module.resolve(symbol);
    if (!entry)
        *error = module.errorString();
    return entry;
}

} // namespace PrivateModule

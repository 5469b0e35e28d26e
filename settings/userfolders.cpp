/*
 * Finds the program's config and cache folders from the environment, falling back to the home
 * folder. Both go through baseFolder(), and paths are only put together here, not created.
 */
#include "userfolders.h"

#include <QDir>

namespace {

QString absoluteOrEmpty(const QString &path)
{
    // A relative path counts as unset, since it would change its meaning with the working
    // directory.
    return !path.isEmpty() && QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

// variable when it names an absolute path, else inHome below the home folder.
std::optional<QString> baseFolder(const char *variable, const char *inHome, QString *error)
{
    QString base = absoluteOrEmpty(qEnvironmentVariable(variable));
    // Home is looked up only when needed, so an absolute XDG_CACHE_HOME of "/c" works even where
    // no home is known.
    if (base.isEmpty()) {
        const std::optional<QString> homeFolder = UserFolders::home(error);
        if (!homeFolder)
            return std::nullopt;
        base = QDir(*homeFolder).filePath(QString::fromLatin1(inHome));
    }
    return QDir(base).filePath(QString::fromLatin1(UserFolders::ProgramFolder));
}

} // namespace

namespace UserFolders {

std::optional<QString> home(QString *error)
{
    QString folder = absoluteOrEmpty(qEnvironmentVariable("HOME"));
    // HOME comes first; the system is asked only when it is unset, empty or relative.
    if (folder.isEmpty())
        folder = absoluteOrEmpty(systemHome());
    if (!folder.isEmpty())
        return folder;
    *error = QStringLiteral("Your home folder is not known: HOME is not set to an absolute "
                            "path and the user database names none.");
    return std::nullopt;
}

std::optional<QString> configFolder(QString *error)
{
    return baseFolder("XDG_CONFIG_HOME", ".config", error);
}

std::optional<QString> cacheFolder(QString *error)
{
    return baseFolder("XDG_CACHE_HOME", ".cache", error);
}

} // namespace UserFolders

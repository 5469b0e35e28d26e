/*
 * Works out where the program's config and cache folders belong, without making them. Each lies
 * below the path in an environment variable or, when that is empty or relative, below a fixed name
 * in the home folder, itself taken from HOME or else from systemHome(). The result is then checked
 * for a file standing in its way, and a failure gives std::nullopt with the reason in *error.
 */
#include "userfolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString absoluteOrEmpty(const QString &path)
{
    // Cleaned so that a value such as /a/ equals the /a that blockingFile() returns; baseFolder()
    // compares the two to tell whether the variable names the blocking file.
    return !path.isEmpty() && QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

// The nearest of path and the folders above it that is there, when it is no folder; empty
// when it is one (or nothing is there).
QString blockingFile(const QString &path)
{
    // For /a/b/c where /a is a file, this tries /a/b/c, then /a/b, and returns /a.
    for (QString at = path; !at.isEmpty(); at = QFileInfo(at).path()) {
        const QFileInfo info(at);
        // A link that leads nowhere fails exists() but still takes the name, so it blocks too.
        if (info.exists() || info.isSymLink())
            return info.isDir() ? QString() : at;
        // A root is its own parent: if it is not there, the loop would never end without this.
        if (at == QFileInfo(at).path())
            break;
    }
    return {};
}

// variable when it names an absolute path, else inHome below the home folder.
std::optional<QString> baseFolder(const char *variable, const char *inHome, QString *error)
{
    QString base = absoluteOrEmpty(qEnvironmentVariable(variable));
    const bool fromVariable = !base.isEmpty();
    if (!fromVariable) {
        const std::optional<QString> homeFolder = UserFolders::home(error);
        if (!homeFolder)
            return std::nullopt;
        base = QDir(*homeFolder).filePath(QString::fromLatin1(inHome));
    }
    const QString folder = QDir(base).filePath(QString::fromLatin1(UserFolders::ProgramFolder));
    if (const QString file = blockingFile(folder); !file.isEmpty()) {
        *error = QStringLiteral("%1 is not a folder%2, so the folder %3 cannot be there.")
                     .arg(QDir::toNativeSeparators(file),
                          fromVariable && file == base
                              ? QStringLiteral(" (%1 names it)").arg(QLatin1String(variable))
                              : QString(),
                          QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    return folder;
}

} // namespace

namespace UserFolders {

std::optional<QString> home(QString *error)
{
    QString folder = absoluteOrEmpty(qEnvironmentVariable("HOME"));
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

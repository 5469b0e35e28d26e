#include "userfolders.h"

#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

QString absoluteOrEmpty(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

QString homeFromUserDatabase()
{
#ifdef Q_OS_UNIX
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return absoluteOrEmpty(QFile::decodeName(entry->pw_dir));
    return QString();
#else
    return absoluteOrEmpty(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
#endif
}

// variable when it names an absolute path, else inHome below the home folder.
QString baseFolder(const char *variable, const char *inHome, QString *error)
{
    QString base = absoluteOrEmpty(qEnvironmentVariable(variable));
    if (base.isEmpty()) {
        const QString homeFolder = UserFolders::home(error);
        if (homeFolder.isEmpty())
            return QString();
        base = QDir(homeFolder).filePath(QString::fromLatin1(inHome));
    }
    return QDir(base).filePath(QString::fromLatin1(UserFolders::ProgramFolder));
}

} // namespace

namespace UserFolders {

QString home(QString *error)
{
    QString folder = absoluteOrEmpty(qEnvironmentVariable("HOME"));
    if (folder.isEmpty())
        folder = homeFromUserDatabase();
    if (folder.isEmpty() && error)
        *error = QStringLiteral("Your home folder is not known: HOME is not set to an absolute "
                                "path and the user database names none.");
    return folder;
}

QString configFolder(QString *error)
{
    return baseFolder("XDG_CONFIG_HOME", ".config", error);
}

QString cacheFolder(QString *error)
{
    return baseFolder("XDG_CACHE_HOME", ".cache", error);
}

} // namespace UserFolders

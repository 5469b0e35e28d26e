/*
 * Looks up the real user's entry in the user database, never reading HOME.
 */
#include "userfolders.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

QString UserFolders::systemHome()
{
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return QFile::decodeName(entry->pw_dir);
    return QString();
}

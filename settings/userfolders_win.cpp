/*
 * Takes the home folder from Qt's standard paths, without the user database.
 */
#include "userfolders.h"

#include <QStandardPaths>

QString UserFolders::systemHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

/*
 * Joins the cache folder and the platform's folderKey into the lock file's path, and lets the lock
 * go when the object ends.
 */
#include "writerlock.h"

#include "userfolders.h"

#include <QDir>
#include <QFileInfo>

WriterLock::~WriterLock()
{
    release();
}

QString WriterLock::lockFilePath(const QString &path)
{
    QString error;
    const std::optional<QString> cache = UserFolders::cacheFolder(&error);
    const QString key = folderKey(path);
    if (!cache || key.isEmpty())
        return {};
    return QDir(*cache).filePath(QStringLiteral("locks/") + key + QStringLiteral(".lock"));
}

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Keeps the programs that change a settings file (the panel at exit, trelmo-ctl) from
// changing it at the same time, so that neither writes over what the other has just saved:
// held from reading the file to replacing it. The lock stands for the folder that holds the
// file (the file a link leads to), because the file itself is replaced by a new one on saving.
// It is taken on a file of the user's own in the user's cache folder, which no other user may
// open: a folder that others may read is no lock that they could hold. A lock that another
// program holds is waited for up to WaitMs.
class WriterLock
{
public:
    static constexpr int WaitMs = 10000;

    // giveUp is asked while the wait lasts; when it says so, the wait ends at once, as if
    // the other program had held the lock for all of WaitMs.
    explicit WriterLock(const QString &path, const std::function<bool()> &giveUp = {});
    ~WriterLock();
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

    // The file the lock for the settings file at path is taken on; empty when there is none
    // (no cache folder, or the folder of the settings file is not there).
    static QString lockFilePath(const QString &path);

    // False when another program held the lock for all of WaitMs; where no lock can be taken
    // (no cache folder, a file system without locks), the save goes ahead as if it were held.
    bool isHeld() const { return m_held; }
    // The program that holds the lock when isHeld() is false, as "trelmo-ctl (process 4242)";
    // "another program" when it cannot be told.
    QString holder() const { return m_holder; }
    // Lets the lock go before the end, for example while the user is asked something.
    void release();

private:
    // What names the folder that holds the settings file at path, the same under every path
    // that leads there; empty when it is not there.
    static QString folderKey(const QString &path);

    int m_fd = -1;
    // The lock file while this holds it.
    QByteArray m_lockPath;
    bool m_held = false;
    QString m_holder;
};

#pragma once

#include <QString>

// Keeps the programs that change a settings file (the panel at exit, trelmo-ctl) from
// changing it at the same time, so that neither writes over what the other has just saved:
// held from reading the file to replacing it. The lock is on the folder that holds the file
// (the file a link leads to), because the file itself is replaced by a new one on saving. A
// lock that another program holds is waited for up to WaitMs.
class WriterLock
{
public:
    static constexpr int WaitMs = 10000;

    explicit WriterLock(const QString &path);
    ~WriterLock();
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

    // False when another program held the lock for all of WaitMs; a folder that cannot be
    // opened to be locked is not locked, and that counts as held.
    bool isHeld() const { return m_held; }
    // Lets the lock go before the end, for example while the user is asked something.
    void release();

private:
    int m_fd = -1;
    bool m_held = false;
};

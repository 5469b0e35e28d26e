#pragma once

#include "openfailure.h"

#include <QString>

#include <optional>

// The lock files that programs on a serial line leave in the system's lock folder, one per
// device ("/run/lock/LCK..ttyUSB0"). Terminal programs write the process id alone, padded
// to ten characters ("      4242\n"); QSerialPort writes the id, the program's name and the
// host on lines of their own. Either is honoured while its process runs.
//
// QSerialPort makes and removes the lock file itself, but it names the file after the path
// it was given, so that a port opened through a link would get a lock file of its own, and
// it takes a lock file it cannot read, or one older than half a minute, for stale. The
// serial library therefore opens the device under its own path and looks at the lock file
// first.
//
// Besides, the open device itself is locked with flock(), as tools on current systems do, so
// that two programs never share a line even where a lock file cannot be made or is kept
// elsewhere.
class PortLock
{
public:
    // The device behind path, links resolved; path itself when it does not exist.
    static QString devicePath(const QString &path);
    // Where the lock file for the device at devicePath lies, in the folder QSerialPort takes:
    // the first of the usual lock folders that is readable and either holds the file or takes
    // new files. Empty when there is none.
    static QString lockFilePath(const QString &devicePath);
    // What the lock file at lockPath says of the port.
    struct Look
    {
        // The running program the lock file names.
        std::optional<LockHolder> holder;
        // What stands under the lock file's name when no program's lock can be there ("a
        // FIFO", "a symbolic link"): a lock that cannot be honoured. Empty otherwise.
        QString unusable;
    };
    // Never waits: any user may put a file under that name, so it is opened without following
    // a link and without blocking, and only a regular file is read. A lock file whose program
    // has ended, or that names no process at all, is removed, as every program that keeps
    // these locks does.
    static Look look(const QString &lockPath);
    // Why a lock file for devicePath cannot be made: the system's error number, 0 when it
    // can be made (or when the lock file is there already).
    static int whyNoLockFile(const QString &devicePath);

    // Takes the lock on the open device fd; false when another program holds it.
    static bool lockDevice(int fd);
    // The running program that holds that lock on the device at devicePath, where the system
    // tells.
    static std::optional<LockHolder> deviceLockHolder(const QString &devicePath);

private:
    // The bytes of the lock file at path, at most most of them: std::nullopt when there is
    // none; *unusable says what stands there instead of a regular file.
    static std::optional<QByteArray> read(const QString &path, qint64 most, QString *unusable);
    // The name the system knows the process pid by; empty when it tells none.
    static QString programOf(qint64 pid);
    // Whether the process pid runs (on this host).
    static bool isRunning(qint64 pid);
    // Why no lock file can be made at lockPath, which does not exist: the system's error
    // number, 0 when it can.
    static int probeFolder(const QString &lockPath);
};

#pragma once

#include <QtGlobal>

// The system calls one thread makes through the C library, by kind.
struct SyscallCount
{
    qint64 writes = 0;
    qint64 drains = 0; // tcdrain, or the ioctl it stands for
    qint64 polls = 0;  // poll, ppoll, select
    qint64 reads = 0;
    qint64 ioctls = 0; // every other ioctl
    qint64 sleeps = 0;
    qint64 others = 0; // the event loop's wake-ups

    qint64 total() const { return writes + drains + polls + reads + ioctls + sleeps + others; }
    SyscallCount &operator+=(const SyscallCount &other);
};

// Counts the system calls of the thread that asked for it, from startCounting() to
// stopCounting(). The benchmarks link this file in: its read, write, poll, ioctl, tcdrain and
// sleep functions stand in for the C library's, for Qt's calls as for our own, count the call
// and pass it on. Calls made on other threads (the simulated receiver's) are not counted.
namespace SyscallCounter {
void startCounting();
SyscallCount stopCounting();
} // namespace SyscallCounter

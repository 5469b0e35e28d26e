/*
 * Defines C library functions such as read, write and poll under their own names, so that calls
 * the dynamic linker binds to those names land here first. Each wrapper adds one to a field of the
 * calling thread's tally while counting is on, then hands the same arguments to the next
 * definition and returns its result. The switch and the tally are both thread-local, so
 * startCounting() and stopCounting() must run on the thread being measured.
 */
#include "syscallcount.h"

#include <cstdarg>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

thread_local bool t_counting = false;
thread_local SyscallCount t_count;

// The C library's own function of that name.
template <typename Function> Function next(const char *name)
{
    // RTLD_NEXT searches only the objects loaded after this one; an ordinary lookup could find the
    // wrapper itself, which would then call itself without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void count(qint64 SyscallCount::*kind)
{
    if (t_counting)
        ++(t_count.*kind);
}

} // namespace

SyscallCount &SyscallCount::operator+=(const SyscallCount &other)
{
    writes += other.writes;
    drains += other.drains;
    polls += other.polls;
    reads += other.reads;
    ioctls += other.ioctls;
    sleeps += other.sleeps;
    others += other.others;
    return *this;
}

void SyscallCounter::startCounting()
{
    // Cleared before the switch goes on, so a second measurement does not add to the first.
    t_count = {};
    t_counting = true;
}

SyscallCount SyscallCounter::stopCounting()
{
    t_counting = false;
    return t_count;
}

extern "C" {

ssize_t write(int fd, const void *data, size_t size)
{
    // Looked up once, at the first call on whichever thread makes it, counting or not.
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    // Counted before the call goes out, so one that fails or is interrupted counts too.
    count(&SyscallCount::writes);
    return real(fd, data, size);
}

ssize_t read(int fd, void *data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    count(&SyscallCount::reads);
    return real(fd, data, size);
}

int poll(struct pollfd *fds, nfds_t count_, int timeout)
{
    static const auto real = next<int (*)(pollfd *, nfds_t, int)>("poll");
    count(&SyscallCount::polls);
    return real(fds, count_, timeout);
}

int ppoll(struct pollfd *fds, nfds_t count_, const struct timespec *timeout, const sigset_t *mask)
{
    static const auto real =
        next<int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *)>("ppoll");
    count(&SyscallCount::polls);
    return real(fds, count_, timeout, mask);
}

int select(int n, fd_set *in, fd_set *out, fd_set *except, struct timeval *timeout)
{
    static const auto real = next<int (*)(int, fd_set *, fd_set *, fd_set *, timeval *)>("select");
    count(&SyscallCount::polls);
    return real(n, in, out, except, timeout);
}

int ioctl(int fd, unsigned long request, ...) noexcept
{
    static const auto real = next<int (*)(int, unsigned long, void *)>("ioctl");
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    // The request alone decides: TCSBRK goes under drains whatever its argument, so a drain counts
    // alike whether it arrives as this ioctl or through tcdrain().
    count(request == TCSBRK ? &SyscallCount::drains : &SyscallCount::ioctls);
    return real(fd, request, argument);
}

int tcdrain(int fd)
{
    static const auto real = next<int (*)(int)>("tcdrain");
    count(&SyscallCount::drains);
    return real(fd);
}

int nanosleep(const struct timespec *duration, struct timespec *left)
{
    static const auto real = next<int (*)(const timespec *, timespec *)>("nanosleep");
    // One per call, however long the sleep lasts.
    count(&SyscallCount::sleeps);
    return real(duration, left);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec *until, struct timespec *left)
{
    static const auto real =
        next<int (*)(clockid_t, int, const timespec *, timespec *)>("clock_nanosleep");
    count(&SyscallCount::sleeps);
    return real(clock, flags, until, left);
}

int eventfd_read(int fd, eventfd_t *value)
{
    static const auto real = next<int (*)(int, eventfd_t *)>("eventfd_read");
    count(&SyscallCount::others);
    return real(fd, value);
}

int eventfd_write(int fd, eventfd_t value)
{
    static const auto real = next<int (*)(int, eventfd_t)>("eventfd_write");
    count(&SyscallCount::others);
    return real(fd, value);
}

} // extern "C"

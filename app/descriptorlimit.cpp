/*
 * Raises the process's soft limit on open files to Needed where it is lower, leaving the hard
 * limit as it is, and reports on standard error when it cannot.
 */
#include "descriptorlimit.h"

#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace DescriptorLimit {

bool ensure(const char *program)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    // A limit that cannot be read counts as enough, so the start goes on.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= rlim_t(Needed))
        return true;
    // Kept for the message, since rlim_cur is overwritten before setrlimit can fail.
    const rlim_t soft = limit.rlim_cur;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= rlim_t(Needed)) {
        limit.rlim_cur = rlim_t(Needed);
        if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
            return true;
    }
    std::fprintf(stderr,
                 "%s: only %lu files may be open at once (ulimit -n), and this system does not "
                 "let the limit be raised; the panel needs %ld.\n"
                 "Start it with a higher limit, for example from a shell with\n"
                 "  ulimit -n 1024\n",
                 program, static_cast<unsigned long>(soft), Needed);
    return false;
#else
    Q_UNUSED(program);
    return true;
#endif
}

} // namespace DescriptorLimit

/*
 * Lifts the soft limit on open files to Needed; *error is written only when that fails.
 */
#include "descriptorlimit.h"

#include <sys/resource.h>

bool DescriptorLimit::ensure(QString *error)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= rlim_t(Needed))
        return true;
    const rlim_t soft = limit.rlim_cur;
    // The soft limit is raised only within the hard one: soft 32 with hard 4096 becomes 64, while
    // soft 32 with hard 48 fails and is reported as 32.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= rlim_t(Needed)) {
        limit.rlim_cur = rlim_t(Needed);
        if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
            return true;
    }
    *error = QStringLiteral("only %1 files may be open at once (ulimit -n), and this system does "
                            "not let the limit be raised; the panel needs %2.\n"
                            "Start it with a higher limit, for example from a shell with\n"
                            "  ulimit -n 1024")
                 .arg(static_cast<unsigned long>(soft))
                 .arg(Needed);
    return false;
}

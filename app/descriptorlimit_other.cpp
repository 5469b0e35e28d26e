#include "descriptorlimit.h"

// Only POSIX systems keep a limit of open files per process.
bool DescriptorLimit::ensure(QString *)
{
    return true;
}

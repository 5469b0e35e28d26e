/*
 * Ignores SIGXFSZ process-wide, so an oversized write returns an error (EFBIG).
 */
#include "filesizelimit.h"

#include <csignal>

void FileSizeLimit::letWritesFail()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

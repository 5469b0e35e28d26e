/*
 * Answers with the real user id, not the effective one.
 */
#include "ownuser.h"

#include <unistd.h>

std::optional<unsigned> OwnUser::id()
{
    return unsigned(getuid());
}

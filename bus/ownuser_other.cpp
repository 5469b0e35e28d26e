/*
 * Answers empty every time, so callers must cope without a number.
 */
#include "ownuser.h"

std::optional<unsigned> OwnUser::id()
{
    return std::nullopt;
}

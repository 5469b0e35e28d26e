/*
 * Ties the lock's end to the object's, through release().
 */
#include "writerlock.h"

WriterLock::~WriterLock()
{
    release();
}

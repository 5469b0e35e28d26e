/*
 * Does nothing, for systems that send no signal on oversized writes.
 */
#include "filesizelimit.h"

void FileSizeLimit::letWritesFail() {}

#include "programend.h"

#include <cstdio>

#include <unistd.h>

void endProgramAtOnce()
{
    // Output written so far still reaches its file; nothing else of the program runs.
    std::fflush(nullptr);
    _exit(0);
}

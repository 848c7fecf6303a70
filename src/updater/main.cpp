#include <cstdio>

#include "dialogs.h"
#include "shellstart.h"

// An empty command line beeps and ends; the program's work is not built yet.
int main(int argc, char *argv[])
{
    if (programCommandLine(argc, argv).isEmpty()) {
        Dialogs::instance().beep();
        return 0;
    }
    std::fprintf(stderr, "not built yet\n");
    return 2;
}

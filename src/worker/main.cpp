#include <cstdio>

// An empty command line beeps and ends; the program's work is not built yet.
int main(int argc, char *argv[])
{
    (void)argv;
    if (argc < 2) {
        std::fputc('\a', stderr);
        return 0;
    }
    std::fprintf(stderr, "not built yet\n");
    return 2;
}

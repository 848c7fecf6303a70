// Stands in for an encoder that ends without a usable output: writes bytes that are no video
// into the file named by its last argument and exits 0.
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::FILE *out = std::fopen(argv[argc - 1], "wb");
    if (!out)
        return 1;
    std::fputs("this is not a video", out);
    std::fclose(out);
    return 0;
}

// Stands in for an encoder that ends without a usable output: writes bytes that are no video
// into the file named by its last argument, notes its arguments one per line in "arguments.txt"
// of its working folder, and exits 0.
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    if (std::FILE *notes = std::fopen("arguments.txt", "w")) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(notes, "%s\n", argv[i]);
        std::fclose(notes);
    }
    std::FILE *out = std::fopen(argv[argc - 1], "wb");
    if (!out)
        return 1;
    std::fputs("this is not a video", out);
    std::fclose(out);
    return 0;
}

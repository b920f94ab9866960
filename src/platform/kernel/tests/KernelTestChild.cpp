// A child program for the process tests: writes its working folder, its arguments after the
// second and one environment variable to the file named first, then exits with the code
// named second ("wait": waits to be killed).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 100;
    FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 101;
    char folder[4096] = {};
    if (getcwd(folder, sizeof(folder)) == nullptr)
        return 102;
    std::fprintf(out, "%s\n", folder);
    for (int i = 3; i < argc; ++i) std::fprintf(out, "[%s]\n", argv[i]);
    const char* value = std::getenv("HALMORA_KERNEL_CHILD");
    std::fprintf(out, "env=%s\n", value ? value : "(none)");
    std::fclose(out);
    if (std::strcmp(argv[2], "wait") == 0)
        for (;;) pause();
    return std::atoi(argv[2]);
}

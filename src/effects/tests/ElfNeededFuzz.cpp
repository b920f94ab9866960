// Module files come from outside: the needed-library reader must stay inside any file.
#include "effects/ElfNeeded.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string elfFuzzPath;

void RemoveElfFuzzFile()
{
    if (!elfFuzzPath.empty())
        std::remove(elfFuzzPath.c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (elfFuzzPath.empty())
    {
        char pattern[] = "/tmp/halmora_elffuzzXXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            return 0;
        close(fd);
        elfFuzzPath = pattern;
        std::atexit(RemoveElfFuzzFile);
    }
    const std::string& path = elfFuzzPath;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    halmora::effects::ElfDependencies deps;
    halmora::effects::ReadElfDependencies(path, deps);
    return 0;
}

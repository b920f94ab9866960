// Files for fuzz targets whose code under test reads by path: a folder of the target's own,
// removed when the fuzzer exits, and whole-file writes into it; or a memory file reached by
// its /proc path when nothing needs a name or a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace halmora::testing
{
// "/tmp/halmora-<name>-XXXXXX", made on the first call and removed at exit; empty when it
// cannot be made.
inline const std::string& FuzzFolder(const char* name)
{
    // Never destroyed: the removal at exit still needs the name.
    static const std::string* folder = [name] {
        std::string pattern = std::string("/tmp/halmora-") + name + "-XXXXXX";
        auto* made = new std::string(mkdtemp(pattern.data()) ? pattern : std::string());
        if (!made->empty())
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(*folder, ec);
            });
        return made;
    }();
    return *folder;
}

// Writes the input as the whole file at path; false when it cannot.
inline bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// A memory file holding the input; its descriptor (close it), or -1. path gets its /proc name.
inline int FuzzMemoryFile(const uint8_t* data, size_t size, std::string& path)
{
    const int fd = memfd_create("fuzz", 0);
    if (fd < 0)
        return -1;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size))
    {
        close(fd);
        return -1;
    }
    path = "/proc/self/fd/" + std::to_string(fd);
    return fd;
}
} // namespace halmora::testing

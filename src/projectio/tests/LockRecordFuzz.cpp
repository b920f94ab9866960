// Any bytes as a lock file: the reader takes at most the 64-byte name field and never reads
// beyond what it was given; the question text built from it stays bounded.
#include "projectio/ProjectLock.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name;
    const bool named = ReadProjectLockRecord(data, size, &name);
    if (name.size() > 64 || (!named && !name.empty()))
        __builtin_trap();
    const ProjectLockBytes again = MakeProjectLockRecord(name.c_str(), "Halmora");
    std::string back;
    if (!ReadProjectLockRecord(again.data(), again.size(), &back) || back.size() > 63)
        __builtin_trap();
    return 0;
}

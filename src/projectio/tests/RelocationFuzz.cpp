// Any bytes as a project file for the relocation of its stored paths: a file that is no
// project is left as it was; a project's chunks are rewritten only inside the file. No crash,
// no hang, no huge allocation, and the file never grows.
#include "platform/files/DurableSync.h"
#include "platform/testing/FuzzFiles.h"
#include "projectio/ZezRelocation.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace
{
std::FILE* g_relocFuzzSink = nullptr;

int RelocFuzzNoSync(int, const char*) { return 0; }

bool RelocFuzzSetUp()
{
    // The flushes cost disk time per input and change nothing the fuzzer can see.
    halmora::files::InstallDurableSyncLayer({RelocFuzzNoSync, RelocFuzzNoSync});
    g_relocFuzzSink = std::fopen("/dev/null", "w");
    return g_relocFuzzSink && !halmora::testing::FuzzFolder("reloc-fuzz").empty();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = RelocFuzzSetUp();
    if (!ready)
        return 0;
    const std::string path = halmora::testing::FuzzFolder("reloc-fuzz") + "/in.ZEZ";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    RelocateZezFile(path.c_str(), {"/media/old", "/mnt/new", "C:\\Audio", "/srv/audio"}, g_relocFuzzSink);
    ResetRelocationShortNames();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != size)
        __builtin_trap();
    return 0;
}

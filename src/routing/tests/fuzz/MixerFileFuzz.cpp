// Mixer setup files are text anyone may edit, and the mixer's chunks of a project file come from
// any file: the first byte picks the reader (0 a ".mis" file, 1-5 the chunks "mix1", "mix2",
// "mix0", "nsml", "surr", 6 a track channel's section chunk named by the next byte), the rest is
// its input. A chunk read is written again and read into a
// second project, whose records must equal the first's; allocation stays bounded by the input.
#include "mixer/ChannelSectionChunks.h"
#include "mixer/MixerChunks.h"
#include "routing/MixerSetup.h"

#include "model/projects/MixerSlots.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/MixerChannel.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
struct Chunks
{
    std::vector<std::pair<DWORD, std::vector<BYTE>>> list;
};
bool Collect(void* context, DWORD id, const void* data, uint32_t size)
{
    const auto* p = static_cast<const BYTE*>(data);
    static_cast<Chunks*>(context)->list.push_back({id, std::vector<BYTE>(p, p + size)});
    return true;
}
constexpr DWORD Id(const char* s)
{
    return static_cast<DWORD>(static_cast<uint8_t>(s[0])) | static_cast<DWORD>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<DWORD>(static_cast<uint8_t>(s[2])) << 16 | static_cast<DWORD>(static_cast<uint8_t>(s[3])) << 24;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0] % 7;
    ++data;
    --size;
    if (pick == 0)
    {
        std::string path;
        const int fd = halmora::testing::FuzzMemoryFile(data, size, path);
        if (fd < 0)
            return 0;
        halmora::routing::MixerSetupData setup;
        if (halmora::routing::ReadMixerSetupFile(path.c_str(), setup, 0) != 1 ||
            setup.entries.size() != halmora::routing::kMixerSetupDefaultEntries)
            __builtin_trap();
        for (const auto& e : setup.entries)
            if (e.routeFlags & ~7u)
                __builtin_trap();
        close(fd);
        return 0;
    }
    if (pick == 6)
    {
        // A section chunk read into a channel is written as read (but for the bits the reader drops)
        // and reads back into the same records.
        static const DWORD kSections[] = {Id("teq2"), Id("tpq1"), Id("tsq4"), Id("tSq1"), Id("tcmp")};
        if (size < 1)
            return 0;
        const DWORD id = kSections[data[0] % 5];
        MixerChannel a{}, b{};
        halmora::InitMixerChannel(&a);
        halmora::InitMixerChannel(&b);
        SampleInfo first{}, second{};
        first.si_MixerChannel = &a;
        second.si_MixerChannel = &b;
        halmora::seams::MixerChunkLoad load{};
        load.trackVersion = 15681;
        if (halmora::mixer::ReadChannelSectionChunk(nullptr, &first, id, data + 1, size - 1, &load) != 1)
            __builtin_trap();
        Chunks written;
        if (halmora::mixer::WriteChannelSectionChunks(&first, Id("teq1"), Collect, &written) != 1 ||
            written.list.size() != 17)
            __builtin_trap();
        for (const auto& [key, bytes] : written.list)
            if (halmora::mixer::ReadChannelSectionChunk(nullptr, &second, key, bytes.data(), bytes.size(), &load) != 1)
                __builtin_trap();
        if (std::memcmp(&a.mc_Eq, &b.mc_Eq, 4 * 16 + 4 * 60) != 0 || std::memcmp(&a.mc_Eq2, &b.mc_Eq2, 4 * 16 + 4 * 60) != 0 ||
            halmora::mixer::DynamicsChunk(a.mc_Dyn) != halmora::mixer::DynamicsChunk(b.mc_Dyn))
            __builtin_trap();
        return 0;
    }
    static const DWORD kIds[] = {Id("mix1"), Id("mix2"), Id("mix0"), Id("nsml"), Id("surr")};
    ProjektInfo first{};
    ProjektInfo second{};
    halmora::seams::MixerChunkLoad load{};
    load.version = 15681;
    if (halmora::mixer::ReadMixerChunk(&first, kIds[pick - 1], data, size, &load) == 1)
    {
        Chunks written;
        for (DWORD id : {Id("surr"), Id("nsml"), Id("mix1"), Id("mix0")})
            if (halmora::mixer::WriteMixerChunks(&first, id, 0, Collect, &written) != 1)
                __builtin_trap();
        for (const auto& [id, bytes] : written.list)
            if (halmora::mixer::ReadMixerChunk(&second, id, bytes.data(), bytes.size(), &load) != 1)
                __builtin_trap();
        const ProjektMixerSlots* a = GetProjektMixerSlots(&first, false);
        const ProjektMixerSlots* b = GetProjektMixerSlots(&second, false);
        if (a && (!b || !(*a == *b)))
        {
            // A record read whole comes back whole; only a slot never written may stay apart.
            bool differ = !b;
            for (int32_t i = 0; b && i < kMixerGroupSlots; ++i)
                differ |= !(a->pms_Groups[i] == b->pms_Groups[i]);
            if (differ || (b && (a->pms_MasterGroups != b->pms_MasterGroups || a->pms_SpeakerLayout != b->pms_SpeakerLayout)))
                __builtin_trap();
        }
    }
    FreeProjektCurveBlock(&first);
    FreeProjektCurveBlock(&second);
    return 0;
}

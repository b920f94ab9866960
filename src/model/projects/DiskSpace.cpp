#include "model/projects/DiskSpace.h"

#include "osal/PathUtils.h"
#include "model/base/Prompts.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"

#include <cstdio>
#include <string>

namespace halmora::model
{
namespace
{

constexpr DWORD kDiskSpacePairs = 0x80;
constexpr DWORD kDiskSpaceHardDisk = 0x2;
constexpr DWORD kDiskSpaceTrackRecord = 0x20;
constexpr DWORD kDiskSpaceNoData = 0xA018;
constexpr DWORD kDiskSpaceCompressed = 0x20000000;
constexpr DWORD kDiskSpacePacked24 = 0x4000000;

int64_t DiskSpaceWaveSize(ProjektInfo* wave)
{
    const DWORD flags = wave->pi_SampleFlags;
    if (flags & kDiskSpaceNoData)
        return 0;
    auto* first = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
    const int64_t bits = first ? first->si_Bits : 16;
    int64_t data = static_cast<int64_t>(wave->pi_Mode) * (bits * wave->pi_Length / 8);
    if (flags & kDiskSpacePairs)
        data *= 2;
    int64_t size = data;
    if (flags & kDiskSpaceHardDisk)
        size += data / 128;
    size += 148 * int64_t{wave->pi_MarkerCount[0]} + 64 * int64_t{wave->pi_MarkerCount[1]} + 9984;
    if ((flags & kDiskSpaceHardDisk) && (flags & kDiskSpaceTrackRecord))
        size += 40 * int64_t{wave->pi_Mode};
    return size;
}

bool DiskSpaceUses(ProjektInfo* zez, ProjektInfo* wave)
{
    for (ListNode* t = GetHead(&zez->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* n = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); n; n = GetSucc(n))
        {
            const auto* object = static_cast<PlayListEntry*>(n);
            if (object->ple_SI && object->ple_SI->si_Projekt == wave)
                return true;
        }
    return false;
}

std::string DiskSpaceBytes(int64_t bytes)
{
    char text[64];
    if (bytes >= int64_t{1} << 30)
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / (1 << 30));
    else if (bytes >= int64_t{1} << 20)
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / (1 << 20));
    else
        std::snprintf(text, sizeof text, "%lld Bytes", static_cast<long long>(bytes));
    return text;
}
} // namespace

int64_t GetProjectSizeOnDisk(ProjektInfo* projekt)
{
    if (!projekt)
        return 0;
    if (projekt->pi_Kind == PI_KIND_WAVE)
        return DiskSpaceWaveSize(projekt);
    int64_t sum = 0;
    if (g_ProjectStore)
        for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
        {
            auto* wave = static_cast<ProjektInfo*>(n);
            if (DiskSpaceUses(projekt, wave))
                sum += DiskSpaceWaveSize(wave);
        }
    return sum + 51200;
}

int64_t EstimateNewFileBytes(ProjektInfo* projekt, const NewProjekt* request)
{
    const int64_t b = request->np_Bits <= 0 ? 0 : request->np_Bits <= 8 ? 1 : request->np_Bits <= 16 ? 2 : 4;
    if (b == 0)
        return 0;
    const DWORD flags = request->np_SampleFlags;
    const int64_t channels = request->np_Tracks > 0 ? request->np_Tracks : 1;
    int64_t e = channels * ((flags & kDiskSpacePacked24) ? 3 : b) * request->np_Length;
    if (flags & kDiskSpacePairs)
        e *= 2;
    if (!(flags & kDiskSpaceCompressed) || (flags & kDiskSpacePacked24))
    {
        if (flags & kDiskSpaceHardDisk)
            e += e / 128;
        if (projekt)
            e += 148 * int64_t{projekt->pi_MarkerCount[0]} + 64 * int64_t{projekt->pi_MarkerCount[1]} + 8;
        e += ((flags & kDiskSpaceHardDisk) && (flags & kDiskSpaceTrackRecord)) ? 40 * channels + 9976 : 9976;
    }
    else
        e = e / 128 + e / 8;
    return e;
}

int32_t CheckDiskSpaceForLength(ProjektInfo* projekt, const NewProjekt* request, int32_t copies, int32_t ask)
{
    if (!request)
        return 0;
    const int64_t e = EstimateNewFileBytes(projekt, request);
    if (e == 0)
        return 0;
    const char* folder = request->np_ProjektDir ? request->np_ProjektDir : "";
    const int64_t free = FileSystemFreeBytes(folder);
    if (free >= int64_t{copies} * e + 1024)
        return 1;
    if (!ask)
        return 2;
    char text[1024];
    if (free < 0)
    {
        std::snprintf(text, sizeof text,
                      "Warning!\nThe free disk space on drive '%s' can't be determined, your project needs\n%s Bytes "
                      "space on disk!",
                      folder, DiskSpaceBytes(int64_t{copies} * e).c_str());
        return ShowMessageDialogText(text, "C&ontinue", "&Cancel", nullptr, 0, nullptr) == 1 ? 1 : 0;
    }
    std::snprintf(text, sizeof text, "Warning!\n The free disk space on drive '%s' is\n%s, but the project needs\n%s space on disk!",
                  folder, DiskSpaceBytes(free).c_str(), DiskSpaceBytes(int64_t{copies} * e).c_str());
    const int32_t answer = ShowTextDialog(text, "Other &Directory", "&Cancel", "&Ignore", 0, 0, nullptr);
    return answer == 1 ? 2 : answer == 5 ? 1 : 0;
}
} // namespace halmora::model

#include "model/support/ProjektRoutines.h"

#include "model/base/CountedText.h"
#include "model/base/Memory.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektNames.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/EditServices.h"
#include "model/store/SampleMoves.h"
#include "platform/kernel/Time.h"

#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
constexpr int32_t kKeptChunkMemType = 9;
constexpr NotifyType kNotifyObjectTextShared = NotifyType::ObjectText;

bool RoutinesEndsWith(const std::string& title, const char* tail)
{
    const size_t n = std::strlen(tail);
    return title.size() > n && strcasecmp(title.c_str() + title.size() - n, tail) == 0;
}

const SampleInfo* RoutinesFirstTrack(const ProjektInfo* projekt)
{
    const ListNode* head = projekt->pi_Tracks.lh_Head;
    return projekt->pi_Mode > 0 && head && head->ln_Succ ? static_cast<const SampleInfo*>(head) : nullptr;
}
} // namespace

int32_t IsEffectRenderFile(ProjektInfo* projekt)
{
    if (!projekt)
        return 0;
    const SampleInfo* first = RoutinesFirstTrack(projekt);
    if (first && first->si_Extension && first->si_Extension->ext_ReaderType != 0)
        return 0;
    std::string title = GetProjektDisplayName(projekt, 0, 0);
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos)
        title.resize(dot);
    if (RoutinesEndsWith(title, "_FX"))
        return 1;
    // A numbered render: "_FX" followed by three digits.
    if (title.size() > 6 && strncasecmp(title.c_str() + title.size() - 6, "_FX", 3) == 0)
        return 1;
    return RoutinesEndsWith(title, "_FX_Stereo") || RoutinesEndsWith(title, "_FX_Mono") ? 1 : 0;
}

int32_t AddKeptChunk(SiExtension* ext, uint32_t chunkId, const void* data, uint32_t length)
{
    if (!ext || (length && !data))
        return 0;
    const uint64_t oldSize = ext->ext_KeptChunks ? ext->ext_KeptChunksSize : 0;
    const uint64_t newSize = oldSize + 8 + length;
    if (newSize > INT32_MAX)
        return 0;
    auto* grown = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(newSize), kKeptChunkMemType));
    if (!grown)
        return 0;
    if (oldSize)
        std::memcpy(grown, ext->ext_KeptChunks, oldSize);
    std::memcpy(grown + oldSize, &chunkId, 4);
    std::memcpy(grown + oldSize + 4, &length, 4);
    if (length)
        std::memcpy(grown + oldSize + 8, data, length);
    if (ext->ext_KeptChunks)
        MyGlobalFreeMemPtr(ext->ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext->ext_KeptChunks)),
                           kKeptChunkMemType);
    ext->ext_KeptChunks = grown;
    ext->ext_KeptChunksSize = static_cast<DWORD>(newSize);
    return 1;
}

void CopyTrackContents(ProjektInfo* projekt, SampleInfo* source, SampleInfo* target)
{
    if (!projekt || !source || !target || source == target)
        return;
    if (projekt->pi_Kind == PI_KIND_ZEZ)
        // The whole track: objects behind the project's length are contents as well.
        halmora::seams::Edit().restoreTrackObjectsFromUndo(projekt, source, target, INT64_MIN, INT64_MAX, 0x202000);
    else
        halmora::model::CopyWholeSampleData(source, target);
}

void ShareObjectText(ProjektInfo* projekt, PlayListEntry* source, PlayListEntry* target)
{
    if (!source || !target || !source->ple_Description || source->ple_Description == target->ple_Description)
        return;
    FreeCountedText(&target->ple_Description);
    target->ple_Description = ShareCountedText(source->ple_Description);
    NotifyPlayListEntryChanged(projekt, target, kNotifyObjectTextShared);
}

int32_t GetSignedGridValue(const ProjektInfo* projekt)
{
    if (!projekt)
        return 1;
    const int32_t grid = projekt->pi_GridResolution;
    return (projekt->pi_GridFlags & PI_GRID_QUARTERS) && grid > 0 ? -grid : grid;
}

void ComputeDisplayLevels(DisplayLevelSums* record, int32_t* level1, int32_t* level2)
{
    halmora::model::detail::ComputeDisplayLevelsAt(record, GetTickCount(), level1, level2);
}

void halmora::model::detail::ComputeDisplayLevelsAt(DisplayLevelSums* record, DWORD now, int32_t* level1,
                                                    int32_t* level2)
{
    int32_t out1 = 0, out2 = 0;
    if (record)
    {
        const DWORD elapsed = now - record->dls_LastCall;
        if (elapsed > 1000)
            record->dls_Sum2 = 0.0;
        else if (elapsed > 0)
        {
            const auto toMeter = [elapsed](double sum) {
                const double c = sum / (static_cast<double>(elapsed) * 1000.0);
                const double value = c > 1.0 ? c * 32768.0 : std::pow(10.0, (c - 1.0) * 60.0 / 20.0) * 32768.0;
                return value >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(value);
            };
            out1 = toMeter(record->dls_Sum1);
            out2 = toMeter(record->dls_Sum2);
            record->dls_Sum1 = 0.0;
            record->dls_Sum2 = 0.0;
        }
        record->dls_LastCall = now;
    }
    if (level1)
        *level1 = out1;
    if (level2)
        *level2 = out2;
}

void MakeTrackExtraRecord(TrackExtraRecord* record)
{
    if (!record)
        return;
    std::memset(record, 0, sizeof *record);
    std::strcpy(record->ter_Text, "--");
}

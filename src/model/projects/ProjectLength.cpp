#include "model/projects/ProjectLength.h"

#include "model/base/Prompts.h"
#include "model/projects/ViewRanges.h"
#include "model/projects/WaveTracks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleMoves.h"
#include "model/store/SampleRecords.h"
#include "osal/PathUtils.h"

#include <algorithm>
#include <cstdio>

namespace halmora::model
{
void RestoreTrackSizes(ProjektInfo* projekt, int64_t length)
{
    for (SampleInfo* track : WaveTracks(projekt))
        SetSampleSize(track, length * track->si_Channels, 1, 0, 0);
}

int32_t SetProjectLengthOfProject(ProjektInfo* projekt, int64_t length, int32_t withoutQuestion)
{
    if (!projekt)
        return 0;
    length = std::clamp<int64_t>(length, 0, kMaxProjectLength);
    const int64_t old = projekt->pi_Length;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
        const int64_t valueSize = first ? first->si_ValueSize : 2;
        const int64_t channels = first ? first->si_Channels : 1;
        int64_t needed = projekt->pi_Mode * (length - old) * channels * valueSize;
        needed += needed / 128;
        const bool onDisk = first && !(first->si_Flags & SI_MEM_RAM);
        if (needed > 0 && onDisk && !withoutQuestion)
        {
            const int64_t free = FileSystemFreeBytes(projekt->pi_Folder);
            if (free < needed + 1000)
            {
                char text[1024];
                if (free < 0)
                    std::snprintf(text, sizeof text,
                                  "Warning!\nThe free disk space on drive '%s' can't be determined, your project "
                                  "needs\n%lld Bytes space on disk!",
                                  projekt->pi_Folder, static_cast<long long>(needed));
                else
                    std::snprintf(text, sizeof text,
                                  "Warning!\n The free disk space on drive '%s' is\n%lld, but the project needs\n%lld "
                                  "space on disk!",
                                  projekt->pi_Folder, static_cast<long long>(free), static_cast<long long>(needed));
                // Saving the project elsewhere belongs to the save code: here the user may go on or stop.
                if (ShowMessageDialogText(text, "C&ontinue", "&Cancel", nullptr, 0, nullptr) != 1)
                    return 0;
            }
        }
        for (SampleInfo* track : WaveTracks(projekt))
            if (!SetSampleSize(track, length * track->si_Channels, 1, 0, 0))
            {
                RestoreTrackSizes(projekt, old);
                return 0;
            }
        if (length > old)
            for (SampleInfo* track : WaveTracks(projekt))
                WriteSilence(track, old * track->si_Channels, (length - old) * track->si_Channels, 0, 0, 0);
    }
    projekt->pi_Length = length;
    ClampViewStatesToLength(projekt);
    projekt->pi_RangeInfo.ri_Left = std::min(projekt->pi_RangeInfo.ri_Left, length);
    projekt->pi_RangeInfo.ri_Right = std::min(projekt->pi_RangeInfo.ri_Right, length);
    return 1;
}
} // namespace halmora::model

#include "model/tracks/TrackRecordNames.h"

#include "model/base/ExecListOps.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackFolderQueries.h"
#include "model/base/ProgramState.h"

#include <cstring>

namespace
{
// A folder track that records one interleaved file (its state word), and the program feature
// that switches those recordings on.
constexpr uint32_t kFolderInterleaved = 0x800;
constexpr int32_t kFeatureInterleavedFolders = 141;
} // namespace

std::string GetTrackDisplayName(ProjektInfo*, SampleInfo* track)
{
    if (!track)
        return std::string();
    SampleInfo* folder = halmora::tracks::FindParentFolderTrack(track, false);
    if (folder && (folder->si_TrackFlags & kFolderInterleaved))
    {
        auto* next = static_cast<SampleInfo*>(folder->ln_Succ);
        if (next && next->ln_Succ)
            return next->si_Name ? next->si_Name : std::string();
    }
    return track->si_Name ? track->si_Name : std::string();
}

void SetTrackRecordName(SampleInfo* track, const char* text)
{
    if (!track || !text)
        return;
    // A folder track that records one interleaved file: its name goes to the track after it.
    if (halmora::model::IsFeatureEnabled(kFeatureInterleavedFolders))
        if (SampleInfo* folder = halmora::tracks::FindParentFolderTrack(track, false);
            folder && (folder->si_TrackFlags & kFolderInterleaved))
        {
            auto* next = static_cast<SampleInfo*>(GetSucc(folder));
            if (!next)
                return;
            track = next;
        }
    // The name buffer is fixed: a longer name is cut on a character boundary.
    size_t length = std::strlen(text);
    if (length >= sizeof track->si_RecordName)
    {
        length = sizeof track->si_RecordName - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(track->si_RecordName, text, length);
    track->si_RecordName[length] = 0;
}

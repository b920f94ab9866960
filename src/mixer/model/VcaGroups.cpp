#include "mixer/model/VcaGroups.h"

#include "mixer/model/MixerValueLaws.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"
#include "playback/MixerChannel.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace halmora::mixer
{
namespace
{
std::vector<SampleInfo*> TracksOf(ProjektInfo* projekt)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

int32_t& ReferenceOf(SampleInfo* track)
{
    return track->si_MixerChannel->mc_VcaMaster;
}

bool HasExtraChannels(const SampleInfo* track)
{
    return track->si_ExtraChannelCount > 0;
}

double MasterDb(float word)
{
    if (word <= -32768.0f)
        return -96.0;
    return -20.0 * std::log10(65535.0 / (static_cast<double>(word) + 32768.0));
}
} // namespace

SampleInfo* VcaMasterOf(ProjektInfo* projekt, const SampleInfo* track)
{
    if (!track || !track->si_MixerChannel || track->si_MixerChannel->mc_VcaMaster <= 0)
        return nullptr;
    const int32_t index = track->si_MixerChannel->mc_VcaMaster - 1;
    for (SampleInfo* t : TracksOf(projekt))
        if (t->si_Index == index)
            return t != track ? t : nullptr;
    return nullptr;
}

int32_t AssignToVca(ProjektInfo* projekt, SampleInfo* track, SampleInfo* master, int32_t mode)
{
    if (!track || !master || !track->si_MixerChannel)
        return 0;
    if (mode < 0)
    {
        const bool member = ReferenceOf(track) == master->si_Index + 1;
        if (mode == -2)
            return member ? 1 : 0;
        mode = member ? 0 : 1;
    }
    if (HasExtraChannels(master))
    {
        ReferenceOf(track) = 0;
        return 0;
    }
    if (mode == 0)
    {
        ReferenceOf(track) = 0;
        return 0;
    }
    ReferenceOf(track) = master->si_Index + 1;
    master->si_TypeFlags |= kTrackVcaMaster;
    RefreshVcaGroup(projekt, master, kVcaMasterWord);
    return mode;
}

bool IsTrackInVcaGroup(SampleInfo* master, SampleInfo* track)
{
    return master && track && AssignToVca(master->si_Projekt, track, master, -2) != 0;
}

void RefreshVcaGroup(ProjektInfo* projekt, SampleInfo* master, float)
{
    if (!master)
        return;
    bool members = false;
    for (SampleInfo* t : TracksOf(projekt))
    {
        if (!t->si_MixerChannel || ReferenceOf(t) != master->si_Index + 1)
            continue;
        if (t == master)
            ReferenceOf(t) = 0; // a master is never its own member
        else
            members = true;
    }
    if (members)
    {
        master->si_TypeFlags |= kTrackVcaMaster;
        if (master->si_MixerChannel)
            ReferenceOf(master) = 0; // groups do not nest
    }
}

bool VcaCommand(ProjektInfo* projekt, SampleInfo* current, int32_t mode)
{
    if (!projekt || !current || !current->si_MixerChannel)
        return false;
    if (mode == -1)
        mode = (current->si_TypeFlags & kTrackVcaMaster) ? 0 : 1;
    if (mode == 2)
    {
        // A new group leads from a new track of the VCA kind; inserting tracks belongs to the
        // track editing, which is not here yet: the current track leads instead.
        HALMORA_PENDING("InsertTracks (a new VCA master track)");
        mode = 1;
    }
    const std::vector<SampleInfo*> tracks = TracksOf(projekt);
    if (mode <= 0)
    {
        for (SampleInfo* t : tracks)
            if (t->si_MixerChannel && ReferenceOf(t) == current->si_Index + 1)
                ReferenceOf(t) = 0;
        current->si_TypeFlags &= ~kTrackVcaMaster;
        ReferenceOf(current) = 0;
        return false;
    }
    int32_t r = 0; // child tracks of the master's folder still to join
    for (SampleInfo* t : tracks)
    {
        if (t == current)
        {
            if ((t->si_TrackFlags & SIT_FOLDER) && t->si_FolderSpan > 1)
                r = t->si_FolderSpan - 1;
            continue;
        }
        if (((t->si_TrackFlags & SIT_SELECTED) || r > 0) && t->si_MixerChannel)
            ReferenceOf(t) = current->si_Index + 1;
        if (r > 0)
            --r;
    }
    current->si_TypeFlags |= kTrackVcaMaster;
    RefreshVcaGroup(projekt, current, kVcaMasterWord);
    return (current->si_TypeFlags & kTrackVcaMaster) != 0;
}

double VcaMarkerPosition(ProjektInfo* projekt, const SampleInfo* member, float gainWord, int32_t viewKind)
{
    SampleInfo* master = VcaMasterOf(projekt, member);
    if (!master || !master->si_MixerChannel || !member->si_MixerChannel)
        return -1.0;
    const float v = gainWord == kVcaMasterWord ? master->si_MixerChannel->mc_Volume : gainWord;
    const float own = FaderPosToDb(VolumeWordToFaderPos(member->si_MixerChannel->mc_Volume, viewKind), viewKind);
    return FaderDbToPos(static_cast<float>(own + MasterDb(v)), viewKind);
}

std::string VcaButtonText(ProjektInfo* projekt, const SampleInfo* member)
{
    SampleInfo* master = VcaMasterOf(projekt, member);
    if (!master)
        return "VCA";
    std::string name = master->si_Name ? master->si_Name : "";
    if (name.size() >= 4 && std::toupper(static_cast<unsigned char>(name[0])) == 'V' &&
        std::toupper(static_cast<unsigned char>(name[1])) == 'C' &&
        std::toupper(static_cast<unsigned char>(name[2])) == 'A' && name[3] == ' ')
        return "VCA" + name.substr(4);
    return name;
}

float VcaGain(ProjektInfo* projekt, const SampleInfo* member)
{
    SampleInfo* master = VcaMasterOf(projekt, member);
    if (!master || !master->si_MixerChannel)
        return 1.0f;
    return (master->si_MixerChannel->mc_Volume + 32768.0f) / 65535.0f;
}
} // namespace halmora::mixer

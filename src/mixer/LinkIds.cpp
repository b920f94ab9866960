#include "mixer/LinkIds.h"

#include "model/base/Memory.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackObjectBlocks.h"

#include <algorithm>
#include <cstring>

namespace halmora::mixer
{
namespace
{
constexpr DWORD kIdLinkEntry = 0x6C6D736E; // "nsml"
constexpr int32_t kChannelBits = 0x3F000000;
constexpr int32_t kOlderChannelBits = 0xF000;

bool TrackDerived(int32_t id) { return id > 0 && id <= kTrackDerivedLinkIdMax; }

LinkAssignment* Find(std::vector<LinkAssignment>& plan, int32_t element, int32_t channel, int32_t column)
{
    for (auto it = plan.rbegin(); it != plan.rend(); ++it)
        if (it->element == element && it->channel == channel && it->column == column)
            return &*it;
    return nullptr;
}

// Completes an equaliser group of an older project to the current slot numbering: bands 0-2 at
// slots 1-3, band 3 at slot 14, the button at slot 28.
void RepairEqualiserGroups(std::vector<LinkAssignment>& plan)
{
    std::vector<int32_t> channels;
    for (const LinkAssignment& a : plan)
        if ((a.element == kElementEqKnob || a.element == kElementEqButton) &&
            std::find(channels.begin(), channels.end(), a.channel) == channels.end())
            channels.push_back(a.channel);
    for (int32_t c : channels)
    {
        LinkAssignment* band[4] = {Find(plan, kElementEqKnob, c, 0), Find(plan, kElementEqKnob, c, 1),
                                   Find(plan, kElementEqKnob, c, 2), Find(plan, kElementEqKnob, c, 3)};
        LinkAssignment* button = Find(plan, kElementEqButton, c, 0);
        const int32_t g0 = band[0] ? band[0]->linkId : 0;
        const int32_t g1 = band[1] ? band[1]->linkId : 0;
        const int32_t g2 = band[2] ? band[2]->linkId : 0;
        if (g0 != 0 && g1 == g0 + 1 && g2 == g1 + 1)
        {
            if (button && button->linkId == 0)
            {
                button->linkId = g0 + 27;
                button->linkFlags = 0;
            }
            if (band[3] && band[3]->linkId == 0)
            {
                band[3]->linkId = g0 + 13;
                band[3]->refresh = true;
            }
        }
        else if (button && button->linkId != 0 && g0 == 0 && g1 == 0 && g2 == 0)
        {
            const int32_t x = button->linkId;
            const int32_t ids[4] = {x - 27, x - 26, x - 25, x - 14};
            for (int32_t b = 0; b < 4; ++b)
                if (band[b])
                {
                    band[b]->linkId = ids[b];
                    band[b]->refresh = true;
                }
        }
    }
}
} // namespace

bool EnsureTrackGroupArray(ProjektInfo* /*projekt*/, SampleInfo* track)
{
    TrackCurves* curves = GetTrackCurves(track, 1);
    if (!curves)
        return false;
    const int32_t wanted = kTrackGroupEntriesPerChannel * (std::max<int32_t>(track->si_ExtraChannelCount, 0) + 1);
    if (curves->tc_GroupEntries && curves->tc_GroupCapacity >= wanted)
        return true;
    if (curves->tc_GroupEntries)
    {
        MyGlobalFreeMemPtr(curves->tc_GroupEntries, curves->tc_GroupCapacity * static_cast<int32_t>(sizeof(MixerGroupEntry)),
                           kGroupEntryMemType);
        curves->tc_GroupEntries = nullptr;
        curves->tc_GroupCapacity = 0;
    }
    const int32_t bytes = wanted * static_cast<int32_t>(sizeof(MixerGroupEntry));
    void* memory = MyGlobalAllocMemPtr(bytes, kGroupEntryMemType);
    if (!memory)
        return false;
    std::memset(memory, 0, static_cast<size_t>(bytes));
    curves->tc_GroupEntries = static_cast<MixerGroupEntry*>(memory);
    curves->tc_GroupCapacity = wanted;
    return true;
}

std::vector<LinkAssignment> TrackGroupRestorePlan(const MixerGroupEntry* entries, int32_t count, int32_t trackIndex,
                                                  int32_t version)
{
    std::vector<LinkAssignment> plan;
    bool rebasing = false;
    for (int32_t i = 0; entries && i < count; ++i)
    {
        const MixerGroupEntry& e = entries[i];
        if (e.mge_Element == kMixerGroupEntryEnd)
            break;
        if (e.mge_Element == 0)
            continue;
        LinkAssignment a;
        a.element = e.mge_Element;
        a.linkId = e.mge_LinkId;
        a.linkFlags = e.mge_LinkFlags;
        a.linkReference = e.mge_LinkReference;
        if (e.mge_Column & kChannelBits)
        {
            a.channel = (e.mge_Column & kChannelBits) >> 24;
            a.column = e.mge_Column & ~kChannelBits;
            // A channel strip moved with its track keeps its channel link: track-derived ids are
            // rebased to the track's index from the first channel fader of slot 13 on.
            if (!rebasing && e.mge_Element == kElementVolumeFader && TrackDerived(e.mge_LinkId) && e.mge_LinkId % 64 == 13)
                rebasing = true;
            if (rebasing && TrackDerived(e.mge_LinkId))
                a.linkId = e.mge_LinkId % 64 + trackIndex * 64;
        }
        else
        {
            a.channel = (e.mge_Column & kOlderChannelBits) >> 12;
            a.column = e.mge_Column & ~kOlderChannelBits;
        }
        plan.push_back(a);
    }
    if (version > 0 && version <= kEqRepairVersionMax)
        RepairEqualiserGroups(plan);
    return plan;
}

int32_t ReadTrackMixerChunk(ProjektInfo* projekt, SampleInfo* track, DWORD id, const BYTE* data, size_t size,
                            seams::MixerChunkLoad* /*load*/)
{
    if (id != kIdLinkEntry || !track || (!data && size))
        return -1;
    MixerGroupEntry entry{};
    std::memcpy(&entry, data, std::min(size, sizeof entry));
    const int32_t index = entry.mge_Ordinal;
    TrackCurves* curves = GetTrackCurves(track, 1);
    if (!curves)
        return 1;
    if (index == 0 && curves->tc_GroupEntries)
        std::memset(curves->tc_GroupEntries, 0, static_cast<size_t>(curves->tc_GroupCapacity) * sizeof(MixerGroupEntry));
    if (index == 0 && !EnsureTrackGroupArray(projekt, track))
        return 1;
    if (index < 0 || !curves->tc_GroupEntries || index >= curves->tc_GroupCapacity)
        return 1;
    curves->tc_GroupEntries[index] = entry;
    curves->tc_GroupCount = std::max(curves->tc_GroupCount, index + 1);
    return 1;
}

int32_t WriteTrackMixerChunks(ProjektInfo* /*projekt*/, SampleInfo* track, DWORD id, DWORD /*saveOptions*/,
                              seams::MixerChunkPut put, void* context)
{
    if (id != kIdLinkEntry)
        return -1;
    const TrackCurves* curves = track ? GetTrackCurves(track, 0) : nullptr;
    if (!curves || !curves->tc_GroupEntries)
        return 1;
    for (int32_t i = 0; i < curves->tc_GroupCapacity; ++i)
    {
        MixerGroupEntry e = curves->tc_GroupEntries[i];
        e.mge_Ordinal = i;
        if (!put(context, id, &e, sizeof e))
            return 0;
    }
    return 1;
}
} // namespace halmora::mixer

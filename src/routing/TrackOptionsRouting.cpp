#include "routing/TrackOptionsRouting.h"

#include "formats/MarkerChunk.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektNames.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileNames.h"
#include "osal/ProgramText.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"
#include "model/tracks/TrackRecordNames.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordTrackSwitches.h"
#include "routing/EffectSections.h"
#include "routing/TrackEffectSections.h"
#include "tracks/TrackCurves.h"
#include "tracks/TrackFileNames.h"
#include "tracks/TrackInputs.h"

#include <cstdio>
#include <cstring>

namespace halmora::routing
{
namespace
{
constexpr DWORD kRoutingMark = 0x100000; // any output choice clears it
constexpr DWORD kRecordToRam = 0x20000000;
constexpr size_t kTrackNameMax = 256;
constexpr unsigned kRecordFolderPath = 43;

template <class Fn> void OptForEachTrack(ProjektInfo* projekt, Fn fn)
{
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; n; n = GetSucc(n))
        fn(static_cast<SampleInfo*>(n));
}

int32_t OptTrackIndex(ProjektInfo* projekt, const SampleInfo* track)
{
    int32_t index = 0;
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; n; n = GetSucc(n), ++index)
        if (n == track)
            return index;
    return -1;
}

bool OptIsSubmixBus(const SampleInfo* t)
{
    // The master track carries the bus bits too; it is no submix bus.
    return (t->si_TypeFlags & SITY_SUBMIX_BUS) && !(t->si_MixerChannel && (t->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK));
}

void OptSetOutput(SampleInfo* track, int32_t output, bool toBus)
{
    if (MixerChannel* c = track->si_MixerChannel)
        c->mc_Output = output;
    track->si_TypeFlags = toBus ? track->si_TypeFlags | SITY_OUTPUT_TO_BUS : track->si_TypeFlags & ~SITY_OUTPUT_TO_BUS;
    track->si_TypeFlags &= ~kRoutingMark;
}

bool OptIsMultitrackTrack(const SampleInfo* track) { return track->si_Projekt && track->si_Projekt->pi_Kind == PI_KIND_ZEZ; }

void OptReopenInputMonitoring(ProjektInfo* projekt) { OpenInputMonitoringUnits(projekt); }

// A file's title: the text after the last folder separator, without its extension.
std::string OptFileTitle(const char* path)
{
    std::string name = path ? path : "";
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

void OptStoreName(SampleInfo* track, const std::string& name) { SetTrackRecordName(track, name.c_str()); }
} // namespace

std::vector<OutputEntry> PlaybackOutputEntries(ProjektInfo* projekt, int32_t deviceCount)
{
    std::vector<OutputEntry> entries;
    for (int32_t i = 0; i < deviceCount; ++i)
        entries.push_back({i, nullptr, {}});
    int32_t number = 0;
    OptForEachTrack(projekt, [&](SampleInfo* t) {
        ++number;
        if (!OptIsSubmixBus(t))
            return;
        char text[400];
        const char* word = GetProgramText(1088, "Track");
        if (t->si_Name && t->si_Name[0])
            std::snprintf(text, sizeof text, "Submix: %s (%s %2d)", t->si_Name, word, number);
        else
            std::snprintf(text, sizeof text, "Submix (%s %2d)", word, number);
        entries.push_back({-1, t, text});
    });
    return entries;
}

int32_t PlaybackOutputSelection(ProjektInfo* projekt, const SampleInfo* track, int32_t deviceCount)
{
    if (!track || !track->si_MixerChannel)
        return -1;
    const int32_t output = track->si_MixerChannel->mc_Output;
    if (!(track->si_TypeFlags & SITY_OUTPUT_TO_BUS))
        return output >= 0 && output < deviceCount ? output : -1;
    const std::vector<OutputEntry> entries = PlaybackOutputEntries(projekt, deviceCount);
    for (size_t i = static_cast<size_t>(deviceCount); i < entries.size(); ++i)
        if (OptTrackIndex(projekt, entries[i].bus) == output)
            return static_cast<int32_t>(i);
    return -1;
}

void SelectPlaybackOutput(ProjektInfo* projekt, SampleInfo* track, int32_t index, int32_t deviceCount)
{
    if (!projekt || !track || index < 0)
        return;
    int32_t output = index;
    bool toBus = false;
    if (index >= deviceCount)
    {
        const std::vector<OutputEntry> entries = PlaybackOutputEntries(projekt, deviceCount);
        if (static_cast<size_t>(index) >= entries.size())
            return; // without submix buses no entry lies beyond the devices
        output = OptTrackIndex(projekt, entries[static_cast<size_t>(index)].bus);
        toBus = true;
    }
    OptSetOutput(track, output, toBus);
    NotifyTrackChanged(projekt, track, kNotifyTrackOutput, -1);
    if (SampleInfo* partner = tracks::GetLinkedTrack(track); partner && partner != track)
    {
        OptSetOutput(partner, output, toBus);
        NotifyTrackChanged(projekt, partner, kNotifyTrackOutput, -1);
    }
    CreateUndoProjekt(projekt, kUndoTrackRouting, 0, 0, nullptr);
}

void SetPlaybackOutputOfAllTracks(ProjektInfo* projekt, SampleInfo* track)
{
    if (!projekt || !track || !track->si_MixerChannel || (track->si_TypeFlags & SITY_OUTPUT_TO_BUS))
        return;
    const int32_t output = track->si_MixerChannel->mc_Output;
    if (MixerChannel* master = projekt->pi_MasterChannel; master && master->mc_Output >= 0)
    {
        master->mc_Output = output;
        halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, nullptr, 0, -1));
    }
    OptForEachTrack(projekt, [&](SampleInfo* t) {
        OptSetOutput(t, output, false);
        NotifyTrackChanged(projekt, t, kNotifyTrackOutput, -1);
    });
    CreateUndoProjekt(projekt, kUndoTrackRouting, 0, 0, nullptr);
}

int32_t RecordInputEntries(int32_t channelMode, int32_t deviceCount)
{
    const bool mono = channelMode == SI_REC_LEFT || channelMode == SI_REC_RIGHT;
    return mono ? deviceCount * 2 : deviceCount;
}

int32_t RecordInputSelection(const SampleInfo* track)
{
    if (!track)
        return -1;
    const LONG mode = track->si_RecChannelMode;
    if (mode == SI_REC_LEFT || mode == SI_REC_RIGHT)
        return track->si_RecInput * 2 + (mode == SI_REC_RIGHT ? 1 : 0);
    return track->si_RecInput;
}

void SelectRecordInput(ProjektInfo* projekt, SampleInfo* track, int32_t index, bool monoChecked)
{
    if (!projekt || !track || index < 0 || !OptIsMultitrackTrack(track))
        return;
    if (monoChecked)
    {
        track->si_RecInput = index / 2;
        tracks::SetTrackInputChannelMode(projekt, track, index % 2 ? SI_REC_RIGHT : SI_REC_LEFT, false, -1);
    }
    else
        track->si_RecInput = index;
    OptReopenInputMonitoring(projekt);
    CreateUndoProjekt(projekt, kUndoTrackRouting, 0, 0, nullptr);
}

void SetRecordInputOfAllTracks(ProjektInfo* projekt, SampleInfo* track)
{
    if (!projekt || !track)
        return;
    OptForEachTrack(projekt, [&](SampleInfo* t) { t->si_RecInput = track->si_RecInput; });
    CreateUndoProjekt(projekt, kUndoTrackRouting, 0, 0, nullptr);
}

void ChooseStereoInput(ProjektInfo* projekt, SampleInfo* track)
{
    if (!track)
        return;
    if (track->si_RecChannelMode != SI_REC_STEREO)
        tracks::SetTrackInputChannelMode(projekt, track, SI_REC_STEREO, true, -1);
    OptReopenInputMonitoring(projekt);
}

void ChooseMonoInput(ProjektInfo* projekt, SampleInfo* track, bool monoRight)
{
    if (!track)
        return;
    const LONG mode = track->si_RecChannelMode;
    if (mode != SI_REC_LEFT && mode != SI_REC_RIGHT)
        tracks::SetTrackInputChannelMode(projekt, track, monoRight ? SI_REC_RIGHT : SI_REC_LEFT, true, -1);
    OptReopenInputMonitoring(projekt);
}

void ChooseMonoMixInput(ProjektInfo* projekt, SampleInfo* track)
{
    if (!track)
        return;
    if (track->si_RecChannelMode != SI_REC_MONO_MIX)
        tracks::SetTrackInputChannelMode(projekt, track, SI_REC_MONO_MIX, true, -1);
    OptReopenInputMonitoring(projekt);
}

std::string StoreRecordFileName(SampleInfo* track, const char* typed, bool toRam)
{
    if (!track || !typed)
        return {};
    std::string name = typed;
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    char path[MAX_PATH] = {};
    std::snprintf(path, sizeof path, "%s", name.c_str());
    if (toRam)
        SetFileExtensionRap(path, 1);
    else
        SetFileExtensionHdp(path, 1);
    OptStoreName(track, path);
    return path;
}

void SetRecordOnlyToRam(SampleInfo* track, bool on)
{
    if (!track)
        return;
    track->si_TrackFlags = on ? track->si_TrackFlags | kRecordToRam : track->si_TrackFlags & ~kRecordToRam;
    StoreRecordFileName(track, track->si_RecordName, on);
}

std::string StoreRecordFolder(ProjektInfo* projekt, const char* typed)
{
    if (!projekt)
        return {};
    std::string folder = typed ? typed : "";
    if (!folder.empty())
    {
        if (folder.back() != '/')
            folder += '/';
        SetLastUsedPath(kRecordFolderPath, projekt, folder.c_str());
    }
    return projekt->pi_RecordFolder;
}

void OpenTrackEffectsRouting(ProjektInfo* projekt, SampleInfo* track)
{
    TrackEffectSectionAction(projekt, track, kSectionPluginsPost, kSectionActionSwitchOn, 0, -1);
}

uint32_t RecordNamePatternCommand(int32_t pattern)
{
    switch (pattern)
    {
    case 1: return 39761;
    case 3: return 39762;
    case 4: return 39763;
    case 5: return 39764;
    case 6: return 42872;
    case 7: return 39945;
    case 8: return 39946;
    default: return 39760;
    }
}

int32_t RecordNamePatternOfCommand(uint32_t command)
{
    for (int32_t pattern : {0, 1, 3, 4, 5, 6, 7, 8})
        if (RecordNamePatternCommand(pattern) == command)
            return pattern;
    return -1;
}

std::string RecordNamePrefix(const char* title, int32_t trackNumber)
{
    std::string prefix = title ? title : "";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", trackNumber);
    const size_t n = std::strlen(digits);
    if (prefix.size() > n && prefix.compare(prefix.size() - n, n, digits) == 0)
    {
        prefix.erase(prefix.size() - n);
        if (!prefix.empty() && prefix.back() == '_')
            prefix.pop_back();
    }
    return prefix;
}

void ApplyRecordNamePattern(ProjektInfo* projekt, SampleInfo* current, uint32_t command)
{
    const int32_t pattern = RecordNamePatternOfCommand(command);
    if (!projekt || pattern < 0)
        return;
    tracks::SetRecordFileNamePattern(pattern);
    if (pattern == 1 && current)
    {
        const std::string prefix = RecordNamePrefix(OptFileTitle(current->si_RecordName).c_str(), OptTrackIndex(projekt, current) + 1);
        tracks::BuildTrackFileName(projekt, pattern, prefix.c_str(), nullptr);
    }
    else
        tracks::BuildTrackFileName(projekt, pattern, nullptr, nullptr);
    NotifyProjectChanged(projekt, nullptr, kNotifyTrackNames, -1);
}

void NameTracksAfterFirstObjects(ProjektInfo* projekt, bool fromFile)
{
    OptForEachTrack(projekt, [&](SampleInfo* t) {
        auto* first = static_cast<PlayListEntry*>(GetHead(&t->si_Objects));
        if (!first)
            return;
        std::string name;
        if (!fromFile)
            name = first->ple_Name ? first->ple_Name : "";
        else if (first->ple_SourceProjekt)
            name = OptFileTitle(GetProjektFileName(first->ple_SourceProjekt, 0, 0));
        if (name.empty())
            return;
        if (name.size() > kTrackNameMax)
            name.resize(kTrackNameMax);
        SetTrackName(t, name.c_str());
        halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, t, 0, 0));
    });
    NotifyProjectChanged(projekt, nullptr, kNotifyTrackNames, -1);
}
} // namespace halmora::routing

// The tracks of a new project: channel files and overview levels of a wave project, layout,
// pan and master track of a virtual project, and the default track names.
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/ProjectFileLoads.h"
#include "model/projects/ProjectFileNames.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektCreateSteps.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/RoutingServices.h"
#include "model/seams/SurroundServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/FileNames.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/GuiServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/store/seams/RecordingServices.h"
#include "model/tracks/BusNumbers.h"
#include "model/tracks/SampleLife.h"
#include "osal/seams/AppServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
constexpr DWORD kOverviewMask = 0x8AA03FDF;
constexpr DWORD kOverviewAtOnce = 0x20000;   // sample flag 17
constexpr int64_t kLargeChannel = 2646000;   // 60 seconds at 44.1 kHz
constexpr DWORD kDrawLockOverviewsDeferred = 0x10000000;

bool TracksSetting(const char* key, int32_t fallback) { return halmora::model::Seams().getSetting(key, fallback) != 0; }

// Layout flags of a virtual project's track: stereo tracks, or left and right in turn.
DWORD TracksLayoutFlags(LONG layout, int32_t v)
{
    if (layout == 4 || layout == 5 || layout == 6 || layout == 7 || layout == 9)
        return 0x81;
    if ((layout >= 0 && layout <= 3) || layout == 8 || layout == 10)
        return (v % 2 == 0) ? 0x801 : 0x1001;
    return 0;
}

int32_t TracksLayoutPan(LONG layout, int32_t v)
{
    if ((layout >= 0 && layout <= 3) || layout == 8 || layout == 10)
        return (v % 2 == 0) ? -32768 : 32768;
    return 0;
}

bool TracksFileOpens(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Where a large overview cannot be built now: marked missing, or scheduled on the disk cache.
void TracksDeferLargeOverview(ProjektInfo* pi, SampleInfo* channel, DWORD options)
{
    if ((IsLoadingProjectFile() && (pi->pi_SampleFlags & NPS_COMPRESSED)) || (options & NPO_OVERVIEWS_MISSING))
        pi->pi_Flags |= PI_F_OVERVIEWS_MISSING;
    else
        halmora::seams::Devices().requestCacheRefresh(pi, channel, 0);
}

void TracksLinkLevels(SampleInfo* channel, SampleInfo* level1, SampleInfo* level2)
{
    channel->si_OverviewLevel = 0;
    level1->si_OverviewLevel = 1;
    level2->si_OverviewLevel = 2;
    channel->si_Linked = level1;
    level1->si_Linked = level2;
    const DWORD asymmetric = channel->si_ProcFlags & SIP_MINMAX_PAIRS;
    level1->si_ProcFlags |= asymmetric;
    level2->si_ProcFlags |= asymmetric;
}

// The RAM level 2 of a channel: one entry per 128 x 128 values, pairs doubled.
SampleInfo* TracksLevelTwo(ProjektInfo* pi, NewSample request, int64_t channelLength, bool pairs)
{
    request.ns_Flags = (request.ns_Flags & ~0x2u) | 0x1u;
    request.ns_Length = channelLength / 128 / 128 * (pairs ? 2 : 1);
    char none[MAX_PATH] = "";
    return CreateSample(pi, &request, none, 1);
}

// Mode 1 and 2: new overview levels (in memory or in new files).
bool TracksNewOverviews(ProjektInfo* pi, SampleInfo* channel, NewSample request, int64_t channelLength, int32_t v,
                        DWORD options)
{
    const bool pairs = !TracksSetting("DisableAsymmetricWaveform", 0);
    const bool subSample = TracksSetting("SubSampleMethod", 0);
    char name[MAX_PATH];
    OverviewFileName(pi->pi_Folder, pi->pi_Name, pairs ? v + 2 : v, name, request.ns_Flags);
    if (pairs)
        request.ns_Length *= 2;
    if (request.ns_Bits > 16 && !TracksSetting("FloatPeakData", 1))
        request.ns_Bits = 16;
    SampleInfo* level1 = CreateSample(pi, &request, name, 1);
    if (!level1)
        return false;
    channel->si_Linked = level1; // freed with the channel from here on
    if (subSample && (level1->si_Flags & SI_MEM_RAM) && !halmora::seams::Projectio().loadOverviewFromFile(level1, name))
    {
        if (halmora::seams::App().overviewBuildingDeferred())
        {
            pi->pi_DrawLock |= kDrawLockOverviewsDeferred;
            pi->pi_Flags |= PI_F_OVERVIEWS_MISSING;
        }
        else
            TracksDeferLargeOverview(pi, channel, options);
    }
    SampleInfo* level2 = TracksLevelTwo(pi, request, channelLength, pairs);
    if (!level2)
        return false;
    if (pairs)
        channel->si_ProcFlags |= SIP_MINMAX_PAIRS;
    TracksLinkLevels(channel, level1, level2);
    if (!(options & NPO_NO_OVERVIEW) && subSample)
        halmora::seams::Devices().buildSampleOverview(pi, channel, pairs ? level1->si_Length / 2 : level1->si_Length);
    return true;
}

// Mode 6: the channel's files exist; a fitting overview file is reused.
bool TracksExistingOverviews(ProjektInfo* pi, SampleInfo* channel, NewSample request, int64_t channelLength,
                             int32_t v, DWORD options)
{
    char name[MAX_PATH];
    OverviewFileName(pi->pi_Folder, pi->pi_Name, v, name, request.ns_Flags);
    if (!TracksSetting("DisableAsymmetricWaveform", 0))
    {
        char pairsName[MAX_PATH];
        OverviewFileName(pi->pi_Folder, pi->pi_Name, v + 2, pairsName, request.ns_Flags);
        if (!(OverviewFileFits(channel, name) && !TracksFileOpens(pairsName)))
        {
            std::memcpy(name, pairsName, sizeof name);
            request.ns_Length *= 2;
            channel->si_ProcFlags |= SIP_MINMAX_PAIRS;
        }
    }
    const bool pairs = (channel->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    if (request.ns_Bits > 16 && !TracksSetting("FloatPeakData", 1))
        request.ns_Bits = 16;
    SampleInfo* level1 = nullptr;
    if (OverviewFileFits(channel, name))
        level1 = CreateSample(pi, &request, name, 0);
    const bool large = channelLength > kLargeChannel;
    bool computed = false;
    if (!level1)
    {
        pi->pi_Flags |= PI_F_OVERVIEWS_MISSING;
        request.ns_Flags &= ~0x4u;
        level1 = CreateSample(pi, &request, name, 1);
        if (!level1)
            return false;
        const bool splitFile = !(pi->pi_SampleFlags & kOverviewAtOnce) && !(channel->si_Flags & kOverviewAtOnce)
                               && channel->si_Extension && channel->si_Extension->ext_PartCount > 1;
        if (!(options & NPO_NO_OVERVIEW) && !splitFile && !large && !halmora::seams::App().overviewBuildingDeferred())
            computed = true;
    }
    channel->si_Linked = level1;
    SampleInfo* level2 = TracksLevelTwo(pi, request, channelLength, pairs);
    if (!level2)
        return false;
    TracksLinkLevels(channel, level1, level2);
    if (computed)
    {
        halmora::seams::Devices().buildSampleOverview(pi, channel, pairs ? level1->si_Length / 2 : level1->si_Length);
        pi->pi_Flags &= ~PI_F_OVERVIEWS_MISSING;
        return true;
    }
    if (options & NPO_NO_OVERVIEW)
        return true;
    if (halmora::seams::App().overviewBuildingDeferred())
    {
        pi->pi_DrawLock |= kDrawLockOverviewsDeferred;
        if (large)
            pi->pi_Flags |= PI_F_OVERVIEWS_MISSING;
    }
    else if (large)
        TracksDeferLargeOverview(pi, channel, options);
    else
        halmora::seams::Devices().buildSampleOverview(pi, channel, pairs ? level1->si_Length / 2 : level1->si_Length);
    return true;
}

// The overview levels of a wave project's channel v.
bool TracksMakeOverviews(ProjektInfo* pi, SampleInfo* channel, const NewProjekt* request, int32_t v)
{
    // A channel whose file could only be opened for reading makes the project write-protected.
    // (Bit 17 of the sample flags is the plain-handle mark every new large-capable wave file
    // carries; it says nothing about writing.)
    if (channel->si_State & SIS_READ_ONLY)
        pi->pi_Flags |= PI_F_READ_ONLY;
    NewSample overview = *reinterpret_cast<const NewSample*>(request);
    overview.ns_Options = (overview.ns_Options & ~0x1u) | 0x10u;
    overview.ns_Length = request->np_Length / 128;
    overview.ns_Flags &= kOverviewMask;
    if (TracksSetting("SubSampleMethod", 0) && !(request->np_Options & (NPO_NO_OVERVIEW | NPO_OVERVIEW_NOT_RAM)))
        overview.ns_Flags = (overview.ns_Flags & ~0x6u) | 0x1u;
    switch (overview.ns_Flags & 7)
    {
    case 1:
    case 2:
        return TracksNewOverviews(pi, channel, overview, request->np_Length, v, request->np_Options);
    case 6:
        return TracksExistingOverviews(pi, channel, overview, request->np_Length, v, request->np_Options);
    default:
        return true;
    }
}

bool TracksIsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

void TracksWriteName(SampleInfo* track, const char* format, const char* prefix, LONG number)
{
    char name[256];
    if (prefix)
        halmora::Format(name, sizeof name, format, prefix, number);
    else
        halmora::Format(name, sizeof name, format, number);
    SetTrackName(track, name);
}
} // namespace

// ---- default track names -----------------------------------------------------------------------
const char* GetTrackNamePrefix()
{
    switch (halmora::seams::Gui().primaryLanguage())
    {
    case 7:
        return "S: ";
    case 10:
    case 12:
        return "P: ";
    default:
        return "T: ";
    }
}

int32_t IsDefaultTrackName(const SampleInfo* track, const char* prefix)
{
    if (!track || !track->si_Name || !prefix)
        return 0;
    const char* name = track->si_Name;
    const size_t p = std::strlen(prefix);
    const size_t n = std::strlen(name);
    if (std::strncmp(name, prefix, p) != 0 || n > p + 3)
        return 0;
    if (n > p && name[p] != ' ' && !TracksIsDigit(name[p]))
        return 0;
    for (size_t i = p + 1; i < n; ++i)
        if (!TracksIsDigit(name[i]))
            return 0;
    return 1;
}

int32_t HasDefaultTrackName(const SampleInfo* track)
{
    return IsDefaultTrackName(track, "S: ") || IsDefaultTrackName(track, "T: ") || IsDefaultTrackName(track, "P: ");
}

void SetTrackName(SampleInfo* track, const char* text)
{
    if (!track)
        return;
    size_t n = text ? std::strlen(text) : 0;
    if (n > 255)
    {
        n = 255;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    auto* name = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(n) + 4, SAMPLE_RECORD_MEM_TYPE));
    if (!name)
        return;
    std::memcpy(name, text ? text : "", n);
    name[n] = '\0';
    if (track->si_Name)
        MyGlobalFreeMemPtr(track->si_Name, static_cast<int32_t>(std::strlen(track->si_Name)) + 4,
                           SAMPLE_RECORD_MEM_TYPE);
    track->si_Name = name;
}

void SetDefaultTrackName(ProjektInfo* projekt, SampleInfo* track, int32_t index, int32_t renameOnly, int32_t number)
{
    if (!track)
        return;
    track->si_Index = index;
    track->si_Number = number == -1 ? index : number;
    const LONG shown = track->si_Number + 1;
    if ((track->si_TypeFlags & SITY_SUBMIX_BUS) && halmora::seams::Routing().isMasterChannel(projekt, track))
    {
        SetTrackName(track, "Master");
        return;
    }
    if ((track->si_TypeFlags & SITY_SUBMIX_BUS) && !renameOnly)
    {
        char name[256];
        if (halmora::seams::Surround().surroundBusName(projekt, track, index, name))
            SetTrackName(track, name);
        else
            TracksWriteName(track, "Bus %2ld", nullptr, halmora::seams::Routing().busNumber(track));
        return;
    }
    if ((track->si_TypeFlags & SITY_AUX_BUS) && !renameOnly)
    {
        TracksWriteName(track, "AUX %2ld", nullptr, halmora::model::GetAuxBusNumber(track->si_Projekt, track));
        return;
    }
    struct
    {
        bool applies;
        const char* prefix;
    } const lettered[] = {
        {track->si_FolderSpan != 0, "F: "},
        {false, nullptr}, // the language prefix row, handled below
        {(track->si_Flags & SI_MONO_TRACK) != 0, "M: "},
        {(track->si_Flags & SI_EVEN_TRACK) != 0, "L: "},
        {(track->si_Flags & SI_ODD_TRACK) != 0, "R: "},
    };
    for (size_t row = 0; row < std::size(lettered); ++row)
    {
        if (row == 1 && (track->si_Flags & 0x80))
        {
            if (!renameOnly || HasDefaultTrackName(track))
                TracksWriteName(track, "%s%2ld", GetTrackNamePrefix(), shown);
            return;
        }
        if (!lettered[row].applies)
            continue;
        if (!renameOnly || IsDefaultTrackName(track, lettered[row].prefix))
        {
            char format[16];
            std::snprintf(format, sizeof format, "%s%%2ld", lettered[row].prefix);
            TracksWriteName(track, format, nullptr, shown);
        }
        return;
    }
    TracksWriteName(track, "Igitt: %2ld", nullptr, track->si_Number);
}

// ---- the tracks of a new project ----------------------------------------------------------------
namespace halmora::model::detail
{
bool CreateProjektTracks(ProjektInfo* pi, NewProjekt* request)
{
    const bool zez = pi->pi_Kind == PI_KIND_ZEZ;
    const int32_t count = request->np_Tracks;
    int32_t masterIndex = -1;
    int32_t total = count;
    if (zez && !(request->np_Options & NPO_NO_MASTER_TRACK))
    {
        if (request->np_MasterTrack >= 1 && request->np_MasterTrack <= count)
            masterIndex = request->np_MasterTrack - 1;
        else
        {
            masterIndex = count;
            total = count + 1;
        }
    }
    else if (zez)
    {
        // Without a master track the project keeps a master channel record of its own.
        pi->pi_MasterChannel = static_cast<MixerChannel*>(halmora::seams::Playback().getMasterChannel(pi, 0, false));
    }

    const DWORD requestFlags = request->np_SampleFlags;
    const char* sourceDot = std::strrchr(request->np_SourcePath, '.');
    const char* sourceExtension = sourceDot && !std::strchr(sourceDot, '/') ? sourceDot + 1 : nullptr;
    bool ok = true;
    for (int32_t v = 0; v < total && ok; ++v)
    {
        char fileName[MAX_PATH];
        BuildSampleNameFromProjekt(pi->pi_Folder, pi->pi_Name, v, fileName, requestFlags, count, sourceExtension,
                                   nullptr);
        if (!fileName[0])
        {
            ok = false;
            break;
        }
        if (zez)
            request->np_SampleFlags = TracksLayoutFlags(request->np_TrackLayout, v) | NPS_ZEZ_TRACK;
        else if (!(requestFlags & (SI_STEREO | SI_EVEN_TRACK | SI_ODD_TRACK | SI_MIDI)))
            request->np_SampleFlags = requestFlags | SI_MONO_TRACK; // a mono file's channel: "M: n", not "Igitt"
        SampleInfo* track = CreateSample(pi, AsSampleRequest(request), fileName, 1);
        if (!track)
        {
            ok = false;
            break;
        }
        AddTailLocked(&pi->pi_Tracks, track, &pi->pi_Mode, 0);
        track->si_Projekt = pi;
        track->si_SampleRate = pi->pi_SampleRate;
        if (v == masterIndex)
        {
            track->si_TypeFlags |= SITY_SUBMIX_BUS;
            pi->pi_MasterChannel = static_cast<MixerChannel*>(halmora::seams::Routing().makeMasterChannel(pi, track));
        }
        SetDefaultTrackName(pi, track, v, 0, -1);
        if (zez)
        {
            halmora::seams::Tracks().initTrackDisplay(pi, track);
            halmora::seams::Routing().setTrackPan(track, TracksLayoutPan(request->np_TrackLayout, v));
            halmora::seams::Recording().buildTrackRecordName(pi, track);
        }
        else if (track->si_Flags != SI_KIND_PLACEHOLDER)
            ok = TracksMakeOverviews(pi, track, request, v);
    }
    request->np_SampleFlags = requestFlags;
    return ok;
}
} // namespace halmora::model::detail

void BuildProjektOverviews(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    for (ListNode* n = projekt->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        auto* channel = static_cast<SampleInfo*>(n);
        const SampleInfo* level1 = channel->si_Linked;
        if (!level1)
            continue;
        const bool pairs = (channel->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
        halmora::seams::Devices().buildSampleOverview(projekt, channel, pairs ? level1->si_Length / 2 : level1->si_Length);
    }
}

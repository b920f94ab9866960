// Inserting a wave project as objects of a virtual project, and cutting objects back when
// their wave project became shorter.
#include "model/projects/ClipProjects.h"
#include "model/projects/OpenProjektLookup.h"
#include "model/tracks/ObjectGroupNumbers.h"
#include "model/projects/ProjectLength.h"
#include "model/waveviews/WaveView.h"
#include "model/base/ProgramState.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/effectchains/ObjectStretchReads.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/RecordNames.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/BounceServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/OfflineFxServices.h"
#include "model/seams/TempoServices.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/VPointer.h"
#include "model/store/seams/FormatsServices.h"
#include "model/store/seams/ProjectLength.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveViewDetail.h"
#include "osal/seams/AppServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
using namespace halmora::model;
using namespace halmora::model::waveview;

constexpr int32_t kSettingNoFadesOnLoading = 309;
constexpr int32_t kSettingObjectNameFromMetadata = 164;

// The mode-flag bit of each default stretch mode 1..12 (modes 2 and 6 set none).
DWORD WaveInsertStretchBit(int32_t mode)
{
    switch (mode)
    {
    case 1: return 0x10;
    case 3: return 0x200000;
    case 4: return 0x10000;
    case 5: return 0x20000;
    case 7: return 0x10000000;
    case 8: return 0x20000000;
    case 9: return 0x100;
    case 10: return 0x200;
    case 11: return 0x400;
    case 12: return 0x800;
    default: return 0;
    }
}

struct WaveInsertRange
{
    int64_t sourceStart;
    int64_t sourceEnd;
    LONG lower;
    LONG upper;
    const char* templateName; // null without a template
};

// The part of the source to insert: the insert template's, else the source's range.
WaveInsertRange WaveInsertSourceRange(ProjektInfo* source)
{
    WaveInsertRange r{};
    if (source->pi_InsertTemplate)
    {
        // Objects and marker entries keep their kind at the same place; objects have kind 0.
        const auto* object = static_cast<const PlayListEntry*>(source->pi_InsertTemplate);
        if (object->ple_Kind == PLE_KIND_OBJECT)
        {
            r.sourceStart = object->ple_SourceStart;
            r.sourceEnd = object->ple_SourceEnd;
            r.lower = object->ple_LowerLimit / 2;
            r.upper = object->ple_UpperLimit / 2;
            r.templateName = GetPlayListEntryName(object, 0);
        }
        else
        {
            const auto* marker = static_cast<const MarkerListEntry*>(source->pi_InsertTemplate);
            r.sourceStart = marker->mle_Position;
            r.sourceEnd = marker->mle_End;
            r.lower = marker->mle_FirstTrack / 2;
            r.upper = marker->mle_LastTrack / 2;
            r.templateName = marker->mle_Name ? marker->mle_Name : "";
        }
        return r;
    }
    const RangeInfo& range = source->pi_RangeInfo;
    r.sourceStart = std::min(range.ri_Left, range.ri_Right);
    r.sourceEnd = std::max(range.ri_Left, range.ri_Right);
    r.lower = range.ri_StartChannel / 2;
    r.upper = range.ri_EndChannel / 2;
    return r;
}

// The object's name: the template's, the caller's, the source's title text, else the title of
// its first channel file.
std::string WaveInsertObjectName(ProjektInfo* source, const WaveInsertRange& range, const char* name)
{
    if (range.templateName)
        return range.templateName;
    if (name && *name)
        return name;
    if (source->pi_InfoTexts[0] && *source->pi_InfoTexts[0])
        return source->pi_InfoTexts[0];
    std::string file = FirstChannelFile(source);
    if (file.empty())
        file = source->pi_Name;
    const size_t extensionAt = file.find_last_of('.');
    if (extensionAt != std::string::npos && strcasecmp(file.c_str() + extensionAt, ".mp3") == 0 &&
        Hooks().factorSetting(kSettingObjectNameFromMetadata) > 0)
    {
        char title[MAX_PATH] = "";
        if (halmora::seams::Formats().metadataTitle(file.c_str(), title) && *title)
            return title;
    }
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        file.erase(dot);
    return file;
}

// The position after which a new object starting at `position` goes: after the last object
// that starts before it; null for the head (equal starts: the new object goes first).
PlayListEntry* WaveInsertPoint(SampleInfo* track, int64_t position)
{
    auto* node = static_cast<PlayListEntry*>(GetTail(&track->si_Objects));
    while (node && node->ple_StartZeit >= position)
        node = static_cast<PlayListEntry*>(GetPred(node));
    return node;
}

void WaveInsertFades(PlayListEntry* object, ProjektInfo* zez, ProjektInfo* source, int32_t fadeMode, DWORD flags)
{
    const bool waveView = (zez->pi_Flags & PI_F_WAVE_VIEW) != 0;
    object->ple_FadeInAnchorRatio = 0.0;
    object->ple_FadeOutAnchorRatio = 0.0;
    if (waveView)
    {
        object->ple_FadeInAnchorRatio = 0.5;
        object->ple_FadeOutAnchorRatio = 0.5;
    }
    if (!halmora::seams::App().autoFadesOn(zez) || (source->pi_SampleFlags & 0x2018) || (flags & kInsertNoDefaultFades))
        return;
    const int64_t rate = zez->pi_SampleRate;
    const int32_t fadeInTime = Setting("CrossFadeTime", 35);
    int64_t fadeIn = static_cast<int64_t>(fadeInTime) * rate / 1000;
    // Without a fade-out time of its own the fade-out is as long as the fade-in.
    int64_t fadeOut =
        fadeMode == 2 ? fadeIn : static_cast<int64_t>(Setting("CrossFadeOutTime", fadeInTime)) * rate / 1000;
    if (object->ple_SourceEnd - fadeOut < object->ple_SourceStart + fadeIn)
        fadeIn = fadeOut = (object->ple_SourceEnd - object->ple_SourceStart) / 2;
    object->ple_FadeInLen = static_cast<LONG>(fadeIn);
    object->ple_FadeOutLen = static_cast<LONG>(fadeOut);
}

void WaveInsertStretch(PlayListEntry* object, ProjektInfo* zez, ProjektInfo* source, int32_t interactive,
                       int32_t flags7)
{
    DWORD mode = object->ple_Flags3;
    if (halmora::model::ProgramStateFlag(1))
        mode = (mode | 0x10) & ~0x20u;
    else
    {
        const int32_t m = halmora::seams::App().defaultStretchMode() & 0xF;
        if (m >= 1 && m <= 12)
            mode = (mode & PLE_F3_STRETCH_MASK) | WaveInsertStretchBit(m);
    }
    if (halmora::seams::App().hqResamplingFlags() & 0x4)
        mode |= PLE_F3_HQ_RESAMPLING;
    // No time-stretch analysis data exists yet for a freshly inserted source.
    mode &= ~0x40u;
    object->ple_StretchFlags &= ~0x1u;
    mode |= 0x100000;
    object->ple_StretchFlags |= 0x2;
    object->ple_Flags3 = mode;

    const bool sameRate = source->pi_SampleRate == zez->pi_SampleRate;
    if (sameRate || ((flags7 & 0x20000) && interactive))
    {
        ApplyProjectDefaultStretchMode(object);
        return;
    }
    if ((source->pi_SampleFlags & 0x2018) || source->pi_SampleRate <= 0 || zez->pi_SampleRate <= 0)
        return;
    const float ratio = static_cast<float>(source->pi_SampleRate) / static_cast<float>(zez->pi_SampleRate);
    const auto scaled = [ratio](int64_t v) { return static_cast<int64_t>(static_cast<double>(v) / ratio); };
    object->ple_EndZeit = object->ple_StartZeit + scaled(object->ple_SourceEnd - object->ple_SourceStart);
    object->ple_SourceStart = scaled(object->ple_SourceStart);
    object->ple_SourceEnd = scaled(object->ple_SourceEnd);
    object->ple_InitialSourceStart = scaled(object->ple_InitialSourceStart);
    object->ple_InitialSourceEnd = scaled(object->ple_InitialSourceEnd);
    object->ple_Flags3 = (object->ple_Flags3 & 0xCEDCF0EF) | 0x20;
    object->ple_StretchFactor = ratio;
    halmora::seams::OfflineFx().applyObjectStretchFactor(object, zez);
    if (object->ple_Flags3 & 0x181)
        object->ple_Flags3 |= 0x2000;
}

// Handles differing sample rates before the insertion; false when the insertion stops.
bool WaveInsertMatchRates(ProjektInfo* zez, ProjektInfo*& source, int64_t& position, int32_t interactive,
                          DWORD flags, int32_t flags7)
{
    const bool midi = (source->pi_SampleFlags & 0x8) != 0;
    if (source->pi_SampleRate != zez->pi_SampleRate && !midi && !(source->pi_SampleFlags & 0x2010) && interactive)
    {
        if (!(flags7 & 0x40000) && !(zez->pi_Flags2 & 0x8))
        {
            const int32_t answer = halmora::seams::Bounce().askSampleRate(source, zez);
            if (answer == 0)
                return false;
            if (answer == 125)
            {
                FinishProjektOpen(source, 1);
                ActivateProjekt(source, 0);
                return false;
            }
        }
        if (flags7 & 0x10000)
        {
            const LONG adopted = std::min<LONG>(source->pi_SampleRate, 500000);
            const bool rescale = !(flags & kInsertNoRescaleOnAdopt) &&
                                 (!(flags & kInsertRescaleNeedsFlags5) || (Setting("Flags5", 0) & 0x40));
            if (zez->pi_SampleRate > 0 && rescale)
                position = static_cast<int64_t>(static_cast<double>(position) * adopted / zez->pi_SampleRate);
            zez->pi_SampleRate = adopted;
        }
        else if (!(flags7 & 0x20000) && (static_cast<DWORD>(Setting("Flags9", 0x24000004)) & 0x80000000u) &&
                 !(source->pi_SampleFlags & 0x40000))
        {
            ProjektInfo* converted = halmora::seams::Tempo().resampledProjektCopy(source, zez->pi_SampleRate);
            if (!converted)
                return false;
            converted->pi_RangeInfo.ri_Left = 0;
            converted->pi_RangeInfo.ri_Right = converted->pi_Length;
            converted->pi_InsertTemplate = nullptr;
            SetInsertSourceProjekt(converted);
            source = converted;
        }
    }
    if (halmora::seams::App().rateAdoption() && source->pi_SampleRate != zez->pi_SampleRate && !midi)
        zez->pi_SampleRate = source->pi_SampleRate;
    return true;
}
} // namespace

ProjektInfo* GetInsertSourceProjekt() { return g_ProjectStore ? g_ProjectStore->sb_InsertSource : nullptr; }

void SetInsertSourceProjekt(ProjektInfo* wave)
{
    if (g_ProjectStore)
        g_ProjectStore->sb_InsertSource = wave;
}

void IncrementUseCount(SampleInfo* track)
{
    if (!track)
        return;
    LockListAccess lock(true, 0);
    ++track->si_Users;
}

int32_t SetObjectTempo(PlayListEntry* object, float tempo, int32_t fromFile)
{
    if (!object)
        return 0;
    int32_t changed = 0;
    if (std::fabs(object->ple_SourceTempo - tempo) > 1e-6f)
    {
        object->ple_SourceTempo = tempo;
        changed = 1;
    }
    if (fromFile)
        object->ple_Flags |= PLE_F_TEMPO_SET;
    else
        object->ple_Flags &= ~PLE_F_TEMPO_SET;
    return changed;
}

PlayListEntry* InsertObjectFromWaveProjekt(ProjektInfo* zez, int64_t position, int32_t firstTrack, DWORD colourB,
                                           DWORD colourA, DWORD objectFlags, const char* name, int32_t redraw,
                                           SampleInfo** outTrack, int32_t fadeMode, int32_t interactive, DWORD flags)
{
    if (outTrack)
        *outTrack = nullptr;
    if (!zez || zez->pi_Kind != PI_KIND_ZEZ)
    {
        if (interactive)
            Message(21390, "This function is only available with virtual projects !");
        return nullptr;
    }
    ProjektInfo* source = GetInsertSourceProjekt();
    if (!source)
    {
        if (interactive)
            Message(21236, "No active project!");
        return nullptr;
    }
    if (source->pi_Kind != PI_KIND_WAVE)
        return nullptr;
    if (source == FindClipProjekt(PI_KIND_WAVE, 0))
    {
        if (interactive)
            Message(1601, "You can't include the Clip into a ZEZ!\nPlease rename the Clip first (Menu File->Rename...)");
        halmora::model::PostChange(
            halmora::model::Change::OfView(zez, halmora::model::kViewWindow, nullptr, 0, 1));
        return nullptr;
    }
    int64_t end = zez->pi_Length;
    const int32_t flags7 = Setting("Flags7", 0x4000000);
    if (!WaveInsertMatchRates(zez, source, position, interactive, flags, flags7))
        return nullptr;

    if ((source->pi_DrawLock & PI_DL_OVERVIEW_PENDING) && !(source->pi_PathFlags & PI_P_OVERVIEW_BLOCKED))
    {
        BuildProjektOverviews(source);
        source->pi_DrawLock &= ~PI_DL_OVERVIEW_PENDING;
    }
    const SHORT group = source->pi_Mode <= 1 ? SHORT{0} : static_cast<SHORT>(halmora::model::FindFreeGroupNumber());
    if (firstTrack < 0 || firstTrack >= zez->pi_Mode)
        return nullptr;

    const bool defaultColours = (Setting("Flags2", 0) & 0x2000) != 0;
    const DWORD colourOfA = defaultColours || colourA == kPlaceholderColourA ? halmora::seams::App().defaultObjectColour(1) : colourA;
    const DWORD colourOfB = defaultColours || colourB == kPlaceholderColourB ? halmora::seams::App().defaultObjectColour(2) : colourB;
    const int32_t lastTrack = std::min(firstTrack + source->pi_Mode, zez->pi_Mode);

    PlayListEntry* last = nullptr;
    bool extended = false;
    bool outOfObjects = false;
    SampleInfo* channel = FirstTrack(source);
    for (int32_t i = firstTrack; i < lastTrack && channel; ++i, channel = static_cast<SampleInfo*>(GetSucc(channel)))
    {
        SampleInfo* track = TrackAt(zez, i);
        PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, 0);
        if (!object)
        {
            // Objects made before stay; the project's length and counter still follow them.
            outOfObjects = true;
            break;
        }
        PlayListEntry* after = WaveInsertPoint(track, position);
        const WaveInsertRange range = WaveInsertSourceRange(source);
        object->ple_SourceStart = range.sourceStart;
        object->ple_SourceEnd = range.sourceEnd;
        object->ple_LowerLimit = range.lower;
        object->ple_UpperLimit = range.upper;
        SetPlayListEntryName(object, WaveInsertObjectName(source, range, name).c_str());
        object->ple_Colour = colourOfA;
        object->ple_BackColour = colourOfB;

        object->ple_StartZeit = position;
        object->ple_EndZeit = position + range.sourceEnd - range.sourceStart;
        object->ple_InitialSourceStart = range.sourceStart;
        object->ple_InitialSourceEnd = range.sourceEnd;
        object->ple_SourceProjekt = source;
        object->ple_SI = channel;
        object->ple_SourceLink = -1;
        object->ple_GroupNumber = group;
        object->ple_SavedGroupNumber = 0;
        object->ple_Flags = objectFlags;

        const double tempo = source->pi_Tempo > 0.0 ? source->pi_Tempo : 120.0;
        if (channel->si_TypeFlags & 0x23)
            SetObjectTempo(object, static_cast<float>(tempo), 0);
        else
            object->ple_SourceTempo = static_cast<float>(source->pi_Tempo);
        if ((flags & kInsertAlternateDisplay) && halmora::seams::App().alternateDisplay())
            object->ple_Handles |= 0x100000;

        if (fadeMode == 1)
        {
            object->ple_FadeInAnchorRatio = 0.0;
            object->ple_FadeOutAnchorRatio = 0.0;
        }
        WaveInsertFades(object, zez, source, fadeMode, flags);
        if (Setting("CrossFadeFlags", 0) & 0x1)
            object->ple_Flags |= PLE_F_ASYMMETRIC_XFADE;
        else
            object->ple_Flags &= ~PLE_F_ASYMMETRIC_XFADE;
        object->ple_Flags3 &= ~0x1000u;

        WaveInsertStretch(object, zez, source, interactive, flags7);
        object->ple_RangeCopy[0] = object->ple_StartZeit;
        object->ple_RangeCopy[1] = object->ple_EndZeit;
        object->ple_RangeCopy[2] = object->ple_SourceStart;
        object->ple_RangeCopy[3] = object->ple_SourceEnd;
        if (channel->si_TypeFlags & 0x8000)
        {
            object->ple_InitialSourceEnd = 2080000000;
            object->ple_RangeCopy[3] = 2080000000;
            object->ple_Flags |= PLE_F_LOOPED;
        }

        IncrementUseCount(channel);
        InsertNodeAfterLocked(&track->si_Objects, object, after, &track->si_ObjectCount, 0);
        if (object->ple_EndZeit > end)
        {
            end = object->ple_EndZeit;
            extended = true;
        }
        else if (redraw)
            halmora::model::PostChange(
                halmora::model::Change::OfView(zez, halmora::model::kViewWindow, nullptr, 0, 1));
        if (outTrack)
            *outTrack = track;
        last = object;
    }
    ++zez->pi_Changes;
    if (extended)
    {
        const bool waveView = (zez->pi_Flags & PI_F_WAVE_VIEW) != 0;
        halmora::seams::SetProjectLength(zez, waveView ? end : end * 5 / 4);
        if (redraw)
            halmora::model::PostChange(
                halmora::model::Change::OfView(zez, halmora::model::kViewWindow, nullptr, 0, 1));
    }
    return outOfObjects ? nullptr : last;
}

PlayListEntry* InsertObjectOnTrack(ProjektInfo* zez, int64_t position, int32_t trackIndex, DWORD colourB,
                                   DWORD colourA, DWORD objectFlags, const char* name, int32_t redraw,
                                   int32_t usePosition, SampleInfo** outTrack)
{
    if (!zez)
        return nullptr;
    if (trackIndex < 0)
        trackIndex = 0;
    if (trackIndex >= zez->pi_Mode - 1)
        halmora::seams::Edit().insertTracks(zez, zez->pi_Mode - 1, trackIndex - zez->pi_Mode + 2);
    else
    {
        ProjektInfo* source = GetInsertSourceProjekt();
        if (!source)
            return nullptr;
        const int64_t length = usePosition ? std::llabs(source->pi_RangeInfo.ri_Right - source->pi_RangeInfo.ri_Left)
                                           : zez->pi_Length;
        const int64_t from = usePosition ? position : 0;
        if (!halmora::model::IsTrackFreeForRange(zez, trackIndex, from, length, nullptr, false) && zez->pi_Mode < 1000)
        {
            if (trackIndex > 0)
            {
                zez->pi_RangeInfo.ri_StartChannel = trackIndex - 1;
                zez->pi_RangeInfo.ri_EndChannel = trackIndex - 1;
            }
            halmora::seams::Edit().insertTracks(zez, trackIndex - 1, 1);
        }
    }
    const DWORD flags = Hooks().factorSetting(kSettingNoFadesOnLoading) > 0 ? kInsertNoDefaultFades : 0;
    return InsertObjectFromWaveProjekt(zez, position, trackIndex, colourB, colourA, objectFlags, name, redraw,
                                       outTrack, 1, 1, flags);
}

PlayListEntry* InsertObjectOnFreeTrack(ProjektInfo* zez, int64_t position, int32_t startTrack, DWORD colourB,
                                       DWORD colourA, DWORD objectFlags, const char* name, int32_t redraw,
                                       SampleInfo** outTrack)
{
    if (!zez)
        return nullptr;
    if (startTrack < 0 || startTrack >= zez->pi_Mode)
        startTrack = 0;
    ProjektInfo* source = GetInsertSourceProjekt();
    const int64_t length = source ? std::llabs(source->pi_RangeInfo.ri_Right - source->pi_RangeInfo.ri_Left) : 0;
    const int32_t pane = std::clamp<LONG>(zez->pi_ActivePane, 0, PANE_COUNT - 1);
    LONG lastVisible = zez->pi_VisibleEndChannels[pane];
    if (lastVisible <= 0 || lastVisible > zez->pi_Mode)
        lastVisible = zez->pi_Mode;
    for (int32_t i = startTrack; i < lastVisible; ++i)
        if (halmora::model::IsTrackFreeForRange(zez, i, std::max<int64_t>(position, 0), length, nullptr, false))
            return InsertObjectFromWaveProjekt(zez, position, i, colourB, colourA, objectFlags, name, redraw,
                                               outTrack, 1, 1, 0);
    for (PlayListEntry* o = FirstObject(TrackAt(zez, startTrack)); o; o = NextObject(o))
        position = std::max(position, o->ple_EndZeit);
    return InsertObjectFromWaveProjekt(zez, position, startTrack, colourB, colourA, objectFlags, name, redraw,
                                       outTrack, 1, 1, 0);
}

void ClipObjectsToSourceLength(ProjektInfo* wave, int32_t)
{
    if (!wave)
        return;
    ForEachZez([wave](ProjektInfo* zez) {
        bool touched = false;
        for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
        {
            auto* track = static_cast<SampleInfo*>(t);
            PlayListEntry* object = FirstObject(track);
            while (object)
            {
                PlayListEntry* next = NextObject(object);
                if (object->ple_SourceProjekt == wave)
                {
                    touched = true;
                    const double ratio = object->ple_StretchFactor > 0.0f ? object->ple_StretchFactor : 1.0;
                    const auto n = static_cast<int64_t>(static_cast<double>(wave->pi_Length) / ratio);
                    if (n < object->ple_SourceEnd)
                    {
                        if (object->ple_SourceStart >= n)
                            halmora::seams::Edit().deleteObject(zez, track, object);
                        else
                        {
                            const int64_t cut = object->ple_StartZeit + n - object->ple_SourceStart;
                            PlayListEntry* right = halmora::seams::Edit().splitObjectAtPosition(zez, track, object, cut);
                            if (right)
                            {
                                next = NextObject(right);
                                halmora::seams::Edit().deleteObject(zez, track, right);
                            }
                            else
                            {
                                // Without the split operation the object is cut back in place.
                                object->ple_EndZeit = cut;
                                object->ple_SourceEnd = n;
                            }
                        }
                    }
                }
                object = next;
            }
        }
        if (touched)
            halmora::model::PostChange(
                halmora::model::Change::OfView(zez, halmora::model::kViewWindow, nullptr, 0, 1));
    });
}

namespace
{
// A one-channel wave project of `length` samples for silence, in the format of the view's wave
// project; named like it in its folder, else in the view's folder, else as the user chooses.
ProjektInfo* WaveInsertCreateSilence(ProjektInfo* zez, ProjektInfo* linked, int64_t length)
{
    char name[MAX_PATH];
    char folder[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", linked->pi_Name);
    std::snprintf(folder, sizeof folder, "%s", linked->pi_Folder);
    auto exists = [&]() {
        char path[MAX_PATH];
        JoinPath(folder, name, path);
        DWORD attributes = 0;
        return GetFileAttributesChecked(path, &attributes) == 0;
    };
    if (exists())
    {
        std::snprintf(folder, sizeof folder, "%s", zez->pi_Folder);
        if (exists())
        {
            char result[MAX_PATH] = "";
            if (!FileRequesterDialog(21271, folder, name, reinterpret_cast<const char*>(uintptr_t{21265}),
                                     kFileRequestSave, nullptr, result, nullptr) || !*name)
                return nullptr;
        }
    }
    SampleInfo* first = FirstTrack(linked);
    NewProjekt request{};
    request.np_Length = length;
    request.np_Bits = first ? first->si_Bits : 16;
    request.np_SampleFlags = linked->pi_SampleFlags & 0x555FFFFF;
    request.np_Tracks = 1;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    request.np_Kind = PI_KIND_WAVE;
    request.np_SampleRate = linked->pi_SampleRate;
    request.np_Tempo = linked->pi_Tempo;
    request.np_TicksPerBeat = linked->pi_TicksPerBeat;
    return CreateNewProject(&request);
}

void WaveInsertSilence(SampleInfo* channel, int64_t from, int64_t count)
{
    if (!channel || count <= 0 || from >= channel->si_Length)
        return;
    VPointer* vp = CreateVPointer(channel, from, VP_WRITE, channel->si_ValueSize, __FILE__, __LINE__, 0, nullptr);
    if (!vp)
        return;
    for (int64_t i = 0; i < count && from + i < channel->si_Length; ++i)
        WriteSampleRaw(vp, 0.0f);
    FreeVPointer(vp, __FILE__, __LINE__);
}
} // namespace

int32_t InsertSilenceInWaveView(ProjektInfo* zez, int64_t position, int64_t length, int32_t, int32_t noSplit)
{
    ProjektInfo* linked = LinkedWave(zez);
    if (!linked || length <= 0)
        return 0;
    ProjektInfo* target = FindProjektByName(FirstChannelFile(linked));
    int64_t oldLength = 0;
    if (target)
    {
        oldLength = target->pi_Length;
        if (!halmora::model::SetProjectLengthOfProject(target, oldLength + length, 0))
            return 0;
    }
    else if (!(target = WaveInsertCreateSilence(zez, linked, length)))
        return 0;
    WaveInsertSilence(FirstTrack(target), oldLength, length);
    SampleInfo* track = FirstTrack(zez);
    if (!noSplit)
        halmora::seams::Edit().insertGap(zez, track, position, length);
    halmora::seams::Edit().deleteObjectsInRange(zez, track, position, position + length);
    SetInsertSourceProjekt(target);
    target->pi_InsertTemplate = nullptr;
    target->pi_RangeInfo.ri_Left = oldLength;
    target->pi_RangeInfo.ri_Right = oldLength + length;
    InsertObjectFromWaveProjekt(zez, position, 0, kPlaceholderColourB, kPlaceholderColourA, 0, nullptr, 1, nullptr, 1, 1,
                                0);
    return 1;
}

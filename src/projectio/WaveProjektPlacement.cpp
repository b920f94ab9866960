#include "projectio/WaveProjektPlacement.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/neighbours/ContentLevelParts.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/ManagerServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/TempoServices.h"
#include "model/seams/VideoServices.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "model/store/seams/DiscServices.h"
#include "model/store/seams/ProjectLength.h"
#include "model/tempo/TempoMap.h"
#include "model/tempo/TempoObjects.h"
#include "model/tracks/ObjectGroupNumbers.h"
#include "model/waveviews/WaveView.h"
#include "osal/ProgramText.h"
#include "projectio/ZezSettings.h"
#include "model/tracks/TrackFolderQueries.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/Snapping.h"
#include "arranger/model/TrackQueries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Named, not anonymous: the unity build joins this file with others of the library.
namespace wave_placement
{
// "Use sync positions (Timestamp) of waves", "Load all the files to different tracks (one
// below the other)" and "Group loaded objects": bits of the load options word "Flags5".
constexpr int32_t kOptionTimestamps = 0x40;
constexpr int32_t kOptionOwnTracks = 0x10;
constexpr int32_t kOptionGroup = 0x80;
constexpr int32_t kTrackExclusionLoadedFile = 6;
constexpr int32_t kSettingExtendedClipStoreRipple = 92;
constexpr DWORD kContentEndAllTracks = 32;
constexpr DWORD kPictureProject = 0x2000;
constexpr DWORD kTempoBasedWave = 0x8;
constexpr DWORD kRateStretched = 0x2000;
constexpr int32_t kUndoLoadFileInZez = 504;
constexpr NotifyType kNotifyObjectsChanged = NotifyType::Objects;

// The placement state of the program (main thread).
struct PlacementState
{
    bool hasDrop = false;
    int64_t drop = 0;
    ProjektInfo* multiFileZez = nullptr;
    double runningBeats = 0.0;
    PlayListEntry* lastObject = nullptr;
    SampleInfo* lastTrack = nullptr;
};
PlacementState g_state;

SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index)
{
    ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr;
    for (int32_t i = 0; n && i < index; ++i)
        n = GetSucc(n);
    return static_cast<SampleInfo*>(n);
}

int32_t LoadOptions() { return halmora::model::Seams().getSetting("Flags5", 0); }

bool Playing() { return halmora::seams::Playback().isPlaying(); }

int64_t Snapped(ProjektInfo* zez, int64_t position, uint32_t flags)
{
    return (flags & kPlaceMusical) ? SnapPosition(zez, nullptr, position, 0) : position;
}

// Wave samples as samples of the ZEZ.
int64_t ToZezSamples(int64_t samples, const ProjektInfo* wave, const ProjektInfo* zez)
{
    if (wave->pi_SampleRate <= 0 || zez->pi_SampleRate <= 0 || wave->pi_SampleRate == zez->pi_SampleRate)
        return samples;
    return static_cast<int64_t>(std::llround(static_cast<double>(samples) * zez->pi_SampleRate / wave->pi_SampleRate));
}

int64_t TrackContentEnd(SampleInfo* track)
{
    int64_t end = 0;
    for (ListNode* n = track ? GetHead(&track->si_Objects) : nullptr; n; n = GetSucc(n))
        end = std::max(end, static_cast<PlayListEntry*>(n)->ple_EndZeit);
    return end;
}

bool CoversPoint(SampleInfo* track, int64_t point)
{
    for (ListNode* n = track ? GetHead(&track->si_Objects) : nullptr; n; n = GetSucc(n))
    {
        const auto* object = static_cast<PlayListEntry*>(n);
        if (object->ple_StartZeit <= point && point < object->ple_EndZeit)
            return true;
    }
    return false;
}

void MoveCursor(ProjektInfo* zez, int64_t position)
{
    if (Playing())
        return;
    zez->pi_Cursor = position;
    NotifyCursorMoved(zez, position, 0);
}

// Step 3: the first choice of track and position.
void StartingPoint(ProjektInfo* zez, int32_t typeCode, uint32_t flags, int64_t* position, int32_t* trackIndex)
{
    int64_t drop = 0;
    const bool atDrop = (flags & kPlaceAtDropPosition) && GetPlacementDropPosition(&drop);
    if (halmora::seams::Disc().isCdMode(zez))
    {
        const int64_t end = halmora::model::ContentEndOfTracks(zez, kContentEndAllTracks);
        *position = atDrop ? drop : end > 0 ? end + halmora::seams::Disc().defaultPauseLength(zez) : 0;
        *trackIndex = 0;
        return;
    }
    const RangeInfo& range = zez->pi_RangeInfo;
    *trackIndex = range.ri_StartChannel >= 0 ? range.ri_StartChannel : GetCurrentTrackIndex(zez);
    *trackIndex = std::clamp<int32_t>(*trackIndex, 0, std::max<LONG>(zez->pi_Mode - 1, 0));
    *position = std::min(range.ri_Left, range.ri_Right);

    SampleInfo* track = TrackAt(zez, *trackIndex);
    if (track && (track->si_TrackFlags & SIT_VIDEO))
    {
        if (typeCode != 45 && typeCode != 125)
            *trackIndex = (*trackIndex + 1) % std::max<LONG>(zez->pi_Mode, 1);
        else if (SampleInfo* video = halmora::seams::Video().videoTrack(zez))
            *trackIndex = video->si_Index;
        track = TrackAt(zez, *trackIndex);
    }
    if (track && (track->si_TrackFlags & SIT_FOLDER) && track->si_FolderSpan > 0)
        *trackIndex += track->si_FolderSpan;
}

// Step 13: down from the chosen track to one that is neither excluded nor occupied over the
// span; a new audio track past the last one or in place of an excluded one.
int32_t FindFreeTrack(ProjektInfo* zez, int32_t trackIndex, int64_t position, int64_t length)
{
    const auto excluded = [&](int32_t i) {
        return halmora::tracks::IsTrackExcludedSafe(zez, TrackAt(zez, i), kTrackExclusionLoadedFile) != 0;
    };
    while (trackIndex < zez->pi_Mode && excluded(trackIndex))
        ++trackIndex;
    for (;;)
    {
        if (trackIndex >= zez->pi_Mode || excluded(trackIndex))
        {
            const LONG before = zez->pi_Mode;
            if (!halmora::seams::Edit().insertTracks(zez, trackIndex - 1, 1) || zez->pi_Mode <= before)
                return std::min<int32_t>(trackIndex, zez->pi_Mode - 1);
            return trackIndex;
        }
        if (halmora::model::IsTrackFreeForRange(zez, trackIndex, position, length, nullptr, false))
            return trackIndex;
        ++trackIndex;
    }
}

// Step 15 for a stamp before the ZEZ's start: the object moves to the stamp and loses what lies
// before 0.
void PlaceBeforeStart(ProjektInfo* zez, PlayListEntry* object, int64_t stamp)
{
    ShiftObject(object, stamp - object->ple_StartZeit, 0, zez);
    const int64_t cut = std::min(-stamp, object->ple_EndZeit - object->ple_StartZeit - 1);
    if (cut > 0)
        SlipObjectSource(object, cut);
    if (object->ple_EndZeit > zez->pi_Length)
        halmora::seams::SetProjectLength(zez, object->ple_EndZeit);
    halmora::seams::Edit().centreViewOnPosition(zez, object->ple_StartZeit);
}

// Step 17: the object follows the ZEZ's tempo, locked to it or stretched.
void AdaptToTempo(ProjektInfo* zez, ProjektInfo* wave, PlayListEntry* object, uint32_t flags)
{
    if (!(flags & kPlaceMusical) || (object->ple_Flags3 & kRateStretched) || (wave->pi_SampleFlags & kTempoBasedWave))
        return;
    if ((flags & kPlaceTempoLock) && ObjectCanStretch(object))
    {
        if (wave->pi_Tempo >= 10.0)
        {
            SetObjectSourceTempo(object, static_cast<float>(wave->pi_Tempo), true);
            object->ple_Flags3 |= PLE_F3_FOLLOWS_TEMPO;
            ApplyObjectCurveChange(zez, object, OCC_QUIET);
        }
        return;
    }
    if (std::fabs(zez->pi_Tempo - wave->pi_Tempo) >= 1e-6 && zez->pi_Tempo >= 10.0 && wave->pi_Tempo >= 10.0)
        halmora::seams::ObjectEditor().stretchObject(zez, object, zez->pi_Tempo / wave->pi_Tempo);
}

// Step 19: CD markers and the broadcast record of legacy and hidden wave projects.
void CarryDiscAndBroadcastData(ProjektInfo* zez, ProjektInfo* wave, int64_t position)
{
    if (halmora::seams::Disc().isCdMode(zez))
    {
        halmora::seams::Edit().pasteWaveMarkers(wave, zez, position, 1.0, 0x40004);
        halmora::seams::Disc().sortMarkersAndNumberCdTracks(zez);
        UpdateTempoMap(zez, 0, nullptr);
    }
    auto* first = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
    if (first && first->si_Extension && (first->si_ProcFlags & SIP_BROADCAST) && !zez->pi_BroadcastExtension)
        if (BYTE* image = ZezBroadcastExtension(zez))
            std::memcpy(image, &first->si_Extension->ext_Broadcast, ZEZ_BROADCAST_SIZE);
}

// Step 18: the next file of a multi-file import goes behind this one.
void AdvanceForNextFile(ProjektInfo* zez, ProjektInfo* wave, uint32_t flags)
{
    const int64_t length = ToZezSamples(wave->pi_RangeInfo.ri_Right - wave->pi_RangeInfo.ri_Left, wave, zez);
    if ((wave->pi_SampleFlags & kTempoBasedWave) && wave->pi_SampleRate > 0)
        g_state.runningBeats += static_cast<double>(wave->pi_RangeInfo.ri_Right - wave->pi_RangeInfo.ri_Left) /
                                wave->pi_SampleRate * (wave->pi_Tempo > 0.0 ? wave->pi_Tempo : 120.0) / 60.0;
    if (flags & kPlaceAtDropPosition)
    {
        if (g_state.hasDrop)
            g_state.drop += length;
    }
    else if (zez->pi_RangeInfo.ri_Left == zez->pi_RangeInfo.ri_Right)
    {
        zez->pi_RangeInfo.ri_Left += length;
        zez->pi_RangeInfo.ri_Right += length;
    }
}
} // namespace wave_placement

double TempoFromLength(int64_t length, int32_t rate)
{
    if (length <= 0 || rate <= 0)
        return 120.0;
    double tempo = static_cast<double>(rate) * 60.0 / static_cast<double>(length);
    while (tempo < 80.0)
        tempo *= 2.0;
    while (tempo > 160.0)
        tempo /= 2.0;
    return std::round(tempo * 100.0) / 100.0;
}

void SetPlacementDropPosition(int64_t position)
{
    wave_placement::g_state.hasDrop = true;
    wave_placement::g_state.drop = position;
}
void ClearPlacementDropPosition() { wave_placement::g_state.hasDrop = false; }
bool GetPlacementDropPosition(int64_t* position)
{
    if (!wave_placement::g_state.hasDrop)
        return false;
    if (position)
        *position = wave_placement::g_state.drop;
    return true;
}
void SetMultiFileImportZez(ProjektInfo* zez) { wave_placement::g_state.multiFileZez = zez; }
ProjektInfo* GetMultiFileImportZez() { return wave_placement::g_state.multiFileZez; }
void SetRunningMusicalPosition(double beats) { wave_placement::g_state.runningBeats = beats; }
double GetRunningMusicalPosition() { return wave_placement::g_state.runningBeats; }
PlayListEntry* GetLastPlacedObject(SampleInfo** track)
{
    if (track)
        *track = wave_placement::g_state.lastTrack;
    return wave_placement::g_state.lastObject;
}

PlayListEntry* InsertWaveProjektAsObject(ProjektInfo* wave, ProjektInfo* zez, int32_t openWindow, int32_t typeCode,
                                         uint32_t flags)
{
    using namespace wave_placement;
    if (!wave || wave->pi_Kind != PI_KIND_WAVE || wave->pi_Length <= 0 || !zez || zez->pi_Kind != PI_KIND_ZEZ ||
        (zez->pi_Flags & PI_F_WAVE_VIEW))
        return nullptr;
    // The wave shows positions in the ZEZ's time unit.
    wave->pi_TimeUnit = zez->pi_TimeUnit;
    auto* waveFirst = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
    auto* zezFirst = static_cast<SampleInfo*>(GetHead(&zez->pi_Tracks));
    if (waveFirst && (waveFirst->si_Flags & SI_STEREO) && !(zezFirst && (zezFirst->si_Flags & SI_STEREO)))
    {
        if (openWindow)
            OpenProjektFromPath(wave, 0, 1);
        return nullptr;
    }

    SetInsertSourceProjekt(wave);
    if (zez->pi_Flags & PI_F_CUT_MODE)
        zez->pi_ActivePane = 1;

    int64_t position = 0;
    int32_t trackIndex = 0;
    StartingPoint(zez, typeCode, flags, &position, &trackIndex);

    if (flags & kPlaceTempoFromLength)
        wave->pi_Tempo = TempoFromLength(wave->pi_Length, wave->pi_SampleRate);
    if ((flags & kPlaceSetZezTempo) && wave->pi_Tempo > 0.0)
        halmora::seams::Tempo().changeProjectTempo(zez, wave->pi_Tempo);

    const bool playing = Playing();
    const bool atPlay = (flags & kPlaceAtPlayPosition) && playing;
    if (atPlay && zez->pi_PlayPosition >= 0)
        position = zez->pi_PlayPosition;
    position = Snapped(zez, position, flags);

    const int32_t options = LoadOptions();
    const bool timestamps = (options & kOptionTimestamps) != 0;
    bool beforeStart = false;
    int64_t stamp = -1;
    int64_t drop = 0;
    if ((flags & kPlaceAtDropPosition) && GetPlacementDropPosition(&drop))
        position = Snapped(zez, drop, flags);
    else
    {
        bool searchOccupied = !atPlay && !(flags & kPlaceIgnoreTimestamps);
        if (timestamps && typeCode != 45 && !(flags & kPlaceIgnoreTimestamps))
        {
            stamp = halmora::seams::Arranger().waveTimestampPosition(zez, wave);
            if (stamp < -1)
            {
                std::string text = "%s\n\nTimestamp is out of the ZEZ project. \nLoad Wave to project start.";
                if (const size_t at = text.find("%s"); at != std::string::npos)
                    text.replace(at, 2, wave->pi_Name);
                if (ShowMessageDialogText(text.c_str(), GetProgramText(1067, "&OK"), GetProgramText(21368, "&Cancel"),
                                          nullptr, 0, nullptr) != 1)
                    return nullptr;
                beforeStart = true;
                searchOccupied = false;
            }
            else if (stamp >= 0)
            {
                position = stamp;
                MoveCursor(zez, position);
                searchOccupied = false;
            }
        }
        if (searchOccupied)
        {
            SampleInfo* track = TrackAt(zez, trackIndex);
            const int64_t waveLength = ToZezSamples(wave->pi_Length, wave, zez);
            const int64_t probe = position + std::min<int64_t>(zez->pi_SampleRate, waveLength);
            if (track && CoversPoint(track, probe))
            {
                halmora::seams::Arranger().setCurrentTrack(zez, track);
                position = Snapped(zez, TrackContentEnd(track), flags);
                MoveCursor(zez, position);
            }
        }
    }
    if (wave->pi_SampleFlags & kTempoBasedWave)
        position = std::llround(TempoMapQuartersToSamples(zez, g_state.runningBeats));

    wave->pi_RangeInfo.ri_Left = 0;
    wave->pi_RangeInfo.ri_Right = (wave->pi_Flags & kPictureProject)
                                      ? halmora::seams::Video().defaultPictureLength(zez)
                                      : wave->pi_Length;
    if (position < 0)
    {
        wave->pi_RangeInfo.ri_Left = std::min(ToZezSamples(-position, zez, wave), wave->pi_RangeInfo.ri_Right);
        position = 0;
    }
    const int64_t length = ToZezSamples(wave->pi_RangeInfo.ri_Right - wave->pi_RangeInfo.ri_Left, wave, zez);

    if (((timestamps && !(options & kOptionOwnTracks)) || (flags & kPlaceFindFreeTrack)) && typeCode != 45 &&
        !(flags & kPlaceIgnoreTimestamps))
        trackIndex = FindFreeTrack(zez, trackIndex, position, length);
    if (trackIndex >= zez->pi_Mode)
        trackIndex = std::max<LONG>(zez->pi_Mode - 1, 0);

    if ((flags & kPlaceSelectRange) && !beforeStart)
    {
        const DWORD mode = halmora::model::Hooks().factorSetting(kSettingExtendedClipStoreRipple) >= 3 ? 0x220 : 0x620;
        halmora::seams::Arranger().applyRangeSelectionToWave(wave, zez, TrackAt(zez, trackIndex), position,
                                                             position + length, mode);
    }

    SampleInfo* track = nullptr;
    PlayListEntry* object = InsertObjectFromWaveProjekt(zez, position, trackIndex, kPlaceholderColourB,
                                                        kPlaceholderColourA, 0, "", 0, &track, 1, 1, flags);
    if (object)
    {
        g_state.lastObject = object;
        g_state.lastTrack = track;
        if (options & kOptionGroup)
        {
            // Several channels of one file already share a group; a single object gets its own.
            if (!object->ple_GroupNumber)
                object->ple_GroupNumber = static_cast<SHORT>(halmora::model::FindFreeGroupNumber());
        }
        // The stamp is a position of the virtual project already, as the one at or after 0.
        if (beforeStart)
            PlaceBeforeStart(zez, object, stamp);
        AdaptToTempo(zez, wave, object, flags);
    }

    const bool multiFile = g_state.multiFileZez == zez;
    if (multiFile && !(options & kOptionOwnTracks) && !(flags & kPlaceFindFreeTrack))
        AdvanceForNextFile(zez, wave, flags);
    if (typeCode == 32 || typeCode == 101)
        CarryDiscAndBroadcastData(zez, wave, position);
    if ((flags & kPlaceCopyMarkers) && object && (wave->pi_MarkerCount[0] > 0 || wave->pi_MarkerCount[1] > 0))
    {
        const double factor = object->ple_StretchFactor > 0.0f ? 1.0 / object->ple_StretchFactor : 1.0;
        halmora::seams::Edit().pasteWaveMarkers(wave, zez, object->ple_StartZeit, factor, 0);
        UpdateTempoMap(zez, 0, nullptr);
    }
    if (!multiFile)
    {
        CreateUndoProjekt(zez, kUndoLoadFileInZez, 0, 0, nullptr);
        halmora::seams::Edit().centreViewOnPosition(zez, position);
        halmora::model::PostChange(halmora::model::Change::OfView(zez, halmora::model::kViewArrangement));
        NotifyPlayListEntryChanged(zez, object, kNotifyObjectsChanged);
    }
    halmora::seams::Manager().addToClipStore(zez, wave);
    return object;
}

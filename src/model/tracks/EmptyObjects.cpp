#include "model/tracks/EmptyObjects.h"
#include "model/base/Settings.h"
#include "model/base/ProgramState.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/effectchains/ObjectStretchReads.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/TempoServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/seams/ProjectLength.h"
#include "model/tracks/ObjectGroupNumbers.h"
#include "model/tracks/ObjectRecords.h"
#include "osal/seams/AppServices.h"

#include <algorithm>
#include <cmath>

namespace
{
// The program's and the crossfade editor's settings a new object takes.
struct EmptyObjectDefaults
{
    DWORD colour1;
    DWORD colour2;
    bool alwaysDefaultColours; // option bit 13
    halmora::seams::CrossfadeDefaults crossfade;
    bool displayBit7;
    bool appState1; // program state 1: display bit 4 instead of bit 5
};

EmptyObjectDefaults EmptyCollectDefaults()
{
    const halmora::seams::AppServices& app = halmora::seams::App();
    EmptyObjectDefaults d{};
    d.colour1 = app.defaultObjectColour(1);
    d.colour2 = app.defaultObjectColour(2);
    d.alwaysDefaultColours = (halmora::model::Settings().oldRecordMode() & halmora::seams::kProgramOptionDefaultColours) != 0;
    d.crossfade = halmora::seams::ObjectEditor().crossfadeDefaults();
    d.displayBit7 = app.objectDisplayBit7();
    d.appState1 = halmora::model::ProgramStateFlag(1);
    return d;
}

constexpr DWORD kEmptyProjektFlagBit20 = 0x100000;
constexpr UINT kEmptyOnlyVirtualText = 21390;

SampleInfo* EmptyTrackAt(ProjektInfo* zez, int32_t index)
{
    ListNode* node = zez->pi_Tracks.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ && i < zez->pi_Mode; ++i, node = node->ln_Succ)
        if (i == index)
            return static_cast<SampleInfo*>(node);
    return nullptr;
}

// The last object that starts before `start` (null: the new object goes first).
ListNode* EmptyInsertAfter(SampleInfo* track, int64_t start)
{
    ListNode* node = track->si_Objects.lh_TailPred;
    for (int32_t i = 0; node && node->ln_Pred && i < track->si_ObjectCount; ++i, node = node->ln_Pred)
        if (static_cast<PlayListEntry*>(node)->ple_StartZeit < start)
            return node;
    return nullptr;
}

int32_t EmptyMsToSamples(int32_t ms, LONG rate)
{
    return static_cast<int32_t>(std::llround(static_cast<double>(ms) * (rate > 0 ? rate : 44100) / 1000.0));
}

void EmptyFill(ProjektInfo* zez, PlayListEntry* object, const EmptyObjectDefaults& d, int64_t start,
               int32_t length, DWORD colour1, DWORD colour2, DWORD objectFlags, int32_t fadeMode)
{
    object->ple_SourceStart = 0;
    object->ple_SourceEnd = length;
    object->ple_StretchedSourceStart = 0;
    object->ple_StretchedSourceEnd = length;
    const bool defaults = d.alwaysDefaultColours;
    object->ple_Colour = defaults || colour1 == kObjectColour1Placeholder ? d.colour1 : colour1;
    object->ple_BackColour = defaults || colour2 == kObjectColour2Placeholder ? d.colour2 : colour2;
    object->ple_StartZeit = start;
    object->ple_EndZeit = start + length;
    object->ple_SavedEnd = start + length;
    object->ple_SourceTempo = 120.0f;
    object->ple_Flags = objectFlags;
    if (d.crossfade.markObjectBit31)
        object->ple_Flags |= 0x80000000u;

    const bool waveView = (zez->pi_Flags & PI_F_WAVE_VIEW) != 0;
    object->ple_FadeInCurve = fadeMode == kEmptyObjectFadeNone ? SHORT{0} : d.crossfade.fadeInCurve;
    object->ple_FadeOutCurve = fadeMode == kEmptyObjectFadeNone ? SHORT{0} : d.crossfade.fadeOutCurve;
    object->ple_FadeInAnchorRatio = object->ple_FadeOutAnchorRatio = waveView ? 0.5 : 0.0;

    const bool autoFades =
        zez->pi_AutoCrossfade != 0 && !((zez->pi_Flags & kEmptyProjektFlagBit20) && zez->pi_ActivePane != 0);
    if (autoFades)
    {
        int32_t in = EmptyMsToSamples(d.crossfade.fadeInMs, zez->pi_SampleRate);
        int32_t out = fadeMode == kEmptyObjectFadeOutEqualsIn ? in : EmptyMsToSamples(d.crossfade.fadeOutMs, zez->pi_SampleRate);
        if (static_cast<int64_t>(in) + out > length)
            in = out = length / 2;
        object->ple_FadeInLen = object->ple_SavedFadeInLen = in;
        object->ple_FadeOutLen = object->ple_SavedFadeOutLen = out;
    }
}
} // namespace

PlayListEntry* AddEmptyObjectToTrack(ProjektInfo* zez, int64_t start, int32_t trackIndex, DWORD colour2,
                                     DWORD colour1, DWORD objectFlags, const char* name, int32_t extend,
                                     SampleInfo** outTrack, int32_t fadeMode, int32_t showMessage, int32_t length)
{
    if (outTrack)
        *outTrack = nullptr;
    if (!zez)
        return nullptr;
    if (zez->pi_Kind != PI_KIND_ZEZ)
    {
        if (showMessage)
            MessageBoxId(kEmptyOnlyVirtualText, 0);
        return nullptr;
    }
    // A negative length would make an object that ends before it starts.
    if (length < 0 || start < 0)
        return nullptr;
    SampleInfo* track = trackIndex >= 0 && trackIndex < zez->pi_Mode ? EmptyTrackAt(zez, trackIndex) : nullptr;
    if (!track)
        return nullptr;
    const SHORT group = static_cast<SHORT>(halmora::model::FindFreeGroupNumber());
    PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    if (!object)
        return nullptr;
    object->ple_GroupNumber = group;
    if (name && *name)
        SetPlayListEntryName(object, name);
    const EmptyObjectDefaults d = EmptyCollectDefaults();
    EmptyFill(zez, object, d, start, length, colour1, colour2, objectFlags, fadeMode);

    // Fades, curves, beat markers and the default stretch effect of the new object.
    halmora::seams::ObjectEditor().initObjectFades(zez, track, object);
    halmora::seams::Tracks().initObjectCurves(zez, object);
    halmora::seams::Tempo().initBeatMarkers(zez, object);
    ApplyProjectDefaultStretchMode(object);
    object->ple_DisplayWord |= 0x100000;
    if (d.displayBit7)
        object->ple_DisplayWord |= 0x80;
    object->ple_DisplayWord |= d.appState1 ? 0x10 : 0x20;

    {
        LockListAccess lock(true, 0);
        InsertNodeAfterLocked(&track->si_Objects, object, EmptyInsertAfter(track, start), &track->si_ObjectCount, -2);
    }

    const int64_t end = start + length;
    if (end > zez->pi_Length)
    {
        const bool plainZez = !(zez->pi_Flags & PI_F_WAVE_VIEW);
        halmora::seams::SetProjectLength(zez, plainZez ? end * 5 / 4 : end);
        halmora::model::PostChange(halmora::model::Change::OfView(zez, halmora::model::kViewRangeViews));
        if (extend)
            halmora::model::PostChange(
                halmora::model::Change::OfView(zez, halmora::model::kViewWindow, nullptr, 0, 1));
    }
    else if (extend)
        halmora::model::PostChange(halmora::model::Change::OfView(zez, halmora::model::kViewTracks, track));

    if (outTrack)
        *outTrack = track;
    ++zez->pi_Changes;
    return object;
}

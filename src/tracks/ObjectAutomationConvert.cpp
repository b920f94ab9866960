#include "tracks/ObjectCurves.h"

#include "arranger/CurveIds.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/Prompts.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackLanes.h"
#include "osal/ProgramText.h"
#include "tracks/TrackCurves.h"

#include <cmath>
#include <utility>
#include <vector>

namespace halmora::tracks
{
namespace
{
constexpr int32_t kUndoRemoveRubberbands = 565;
constexpr UINT kAskOverwriteTrack = 24451;
constexpr UINT kAskOverwriteObject = 24450;
constexpr int32_t kAnswerOverwrite = 1;
constexpr int32_t kAnswerOverlay = 5;
constexpr float kNeutralVolume = 32767.0f;
constexpr float kNeutralPan = 0.0f;

// The user's answer for this command: 0 not asked yet, else the button.
struct Answer
{
    int32_t button = 0;
    bool cancelled() const { return button != 0 && button != kAnswerOverwrite && button != kAnswerOverlay; }
};

int32_t Ask(UINT question, int32_t id)
{
    return ShowTextDialog(GetProgramText(question, question == kAskOverwriteTrack ? "Overwrite existing track automation?"
                                                                                : "Overwrite existing object automation?"),
                          "Overwrite", "&Cancel", id == kCurveIdVolume ? "Overlay" : nullptr, 0, 0, nullptr);
}

double Decibels(float value, bool fader)
{
    const double v = fader ? FaderPosToGainValue(value) : value;
    return v <= -32768.0 ? -100.0 : -20.0 * std::log10(65535.0 / (v + 32768.0));
}

bool IsShownObjectCurve(PlayListEntry* object, const AutomationCurve* curve)
{
    return (curve->ac_Flags & kCurveShown) &&
           ((curve->ac_Flags & kCurveActive) || object->ple_CurrentCurveId == curve->ac_Id);
}

std::vector<std::pair<SampleInfo*, PlayListEntry*>> ConcernedObjects(ProjektInfo* projekt, SampleInfo* only)
{
    std::vector<std::pair<SampleInfo*, PlayListEntry*>> all, selected;
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        if (only && t != only)
            return;
        arranger::ForEachObject(t, [&](PlayListEntry* o) {
            all.push_back({t, o});
            if (o->ple_Flags & PLE_F_SELECTED)
                selected.push_back({t, o});
        });
    });
    return selected.empty() ? all : selected;
}

bool CanConvert(ProjektInfo* projekt)
{
    return projekt && projekt->pi_Kind == PI_KIND_ZEZ && !(projekt->pi_Flags & PI_F_READ_ONLY);
}

// Converts one object curve onto the track; false when the user cancelled.
bool ObjectCurveToTrack(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* o, AutomationCurve* oc,
                        Answer& answer, bool* converted)
{
    const int32_t id = oc->ac_Id;
    AutomationCurve* tc = FindTrackCurve(track, id, true);
    if (!tc)
        return true;
    if (FindLaneIndexByKind(track, id) < 0)
        AddTrackLane(projekt, track, id, false, -1, -1);
    const int64_t start = o->ple_StartZeit, end = o->ple_EndZeit;
    bool trackHasPoints = false;
    for (const RubberListEntry* p = FirstPoint(tc); p; p = NextPoint(p))
        trackHasPoints = trackHasPoints || (p->rle_Position >= start && p->rle_Position <= end);
    if (trackHasPoints && answer.button == 0)
        answer.button = Ask(kAskOverwriteTrack, id);
    if (answer.cancelled())
        return false;
    const float factor = ObjectTimeFactor(o);
    const int64_t ws = ObjectCurveWindowStart(*o), we = ObjectCurveWindowEnd(*o);
    const float atStart = ObjectCurveValueAt(o, start, id, nullptr);
    const float atEnd = ObjectCurveValueAt(o, end, id, nullptr);
    InsertObjectCurvePoint(o, id, ws, 0, 0, 0.0, 0, true, atStart, true);
    InsertObjectCurvePoint(o, id, we, 0, 0, 0.0, 0, true, atEnd, true);
    const bool overlay = answer.button == kAnswerOverlay && id == kCurveIdVolume;
    const bool objectFader = (oc->ac_Flags & kCurveFaderLaw) != 0;
    const bool trackFader = (tc->ac_Flags & kCurveFaderLaw) != 0;
    // The object's points in project time with their (combined) values, read before the track
    // changes.
    std::vector<std::pair<int64_t, float>> moved;
    for (const RubberListEntry* p = FirstPoint(oc); p; p = NextPoint(p))
    {
        const int64_t t = ObjectPointTime(p->rle_Position, factor);
        if (t < ws || t > we)
            continue;
        const int64_t at = start + t - ws;
        float value = p->rle_Value;
        if (overlay)
            value = CombineCurveValuesInDb(value, objectFader,
                                           static_cast<float>(GetCurveValueAt(projekt, track, at, id, nullptr, false)),
                                           trackFader);
        moved.push_back({at, value});
    }
    if (overlay)
        for (RubberListEntry* p = FirstPoint(tc); p; p = NextPoint(p))
            if (p->rle_Position >= start && p->rle_Position <= end)
                p->rle_Value = CombineCurveValuesInDb(p->rle_Value, trackFader,
                                                      ObjectCurveValueAt(o, p->rle_Position, id, nullptr), objectFader);
    if (!overlay)
        SetCurveValueOverRange(projekt, track, start, end, id, RangeInactiveToo, tc);
    for (const auto& [at, value] : moved)
        InsertCurvePoint(track, at, value, 0, id, 1, tc, false);
    tc->ac_Flags = (tc->ac_Flags & ~kCurveFaderLaw) | (oc->ac_Flags & kCurveFaderLaw);
    SetTrackCurveActive(track, id, 4);
    ClearObjectCurveRange(o, id, ws, we + 1);
    *converted = true;
    return true;
}

bool TrackCurveToObject(ProjektInfo* projekt, SampleInfo* track, AutomationCurve* tc, PlayListEntry* o,
                        Answer& answer, bool* converted)
{
    const int32_t id = tc->ac_Id;
    AutomationCurve* oc = FindObjectCurve(o, id, 1);
    if (!oc)
        return true;
    if (FirstPoint(oc) && answer.button == 0)
        answer.button = Ask(kAskOverwriteObject, id);
    if (answer.cancelled())
        return false;
    const int64_t start = o->ple_StartZeit, end = o->ple_EndZeit;
    InsertCurvePoint(track, start, static_cast<float>(GetCurveValueAt(projekt, track, start, id, nullptr, false)), 0,
                     id, 1, tc, false);
    InsertCurvePoint(track, end, static_cast<float>(GetCurveValueAt(projekt, track, end, id, nullptr, false)), 0, id,
                     1, tc, false);
    const bool overlay = answer.button == kAnswerOverlay && id == kCurveIdVolume;
    const bool objectFader = (oc->ac_Flags & kCurveFaderLaw) != 0;
    const bool trackFader = (tc->ac_Flags & kCurveFaderLaw) != 0;
    const int64_t ws = ObjectCurveWindowStart(*o);
    std::vector<std::pair<int64_t, float>> moved;
    for (const RubberListEntry* p = FirstPoint(tc); p; p = NextPoint(p))
    {
        if (p->rle_Position < start || p->rle_Position > end)
            continue;
        float value = p->rle_Value;
        if (overlay)
            value = CombineCurveValuesInDb(value, trackFader, ObjectCurveValueAt(o, p->rle_Position, id, nullptr),
                                           objectFader);
        moved.push_back({ws + p->rle_Position - start, value});
    }
    if (overlay)
    {
        const float factor = ObjectTimeFactor(o);
        for (RubberListEntry* p = FirstPoint(oc); p; p = NextPoint(p))
        {
            const int64_t at = start + ObjectPointTime(p->rle_Position, factor) - ws;
            p->rle_Value = CombineCurveValuesInDb(
                p->rle_Value, objectFader, static_cast<float>(GetCurveValueAt(projekt, track, at, id, nullptr, false)),
                trackFader);
        }
    }
    else
        ClearObjectCurveRange(o, id, o->ple_SourceStart, o->ple_SourceEnd + 1);
    for (const auto& [at, value] : moved)
        InsertObjectCurvePoint(o, id, at, 0, 0, 0.0, 0, true, value, false);
    oc->ac_Flags = (oc->ac_Flags & ~kCurveFaderLaw) | (tc->ac_Flags & kCurveFaderLaw) | kCurveShown;
    SetObjectCurveActive(o, id, 1);
    *converted = true;
    return true;
}
} // namespace

float CombineCurveValuesInDb(float destination, bool destinationFader, float other, bool otherFader)
{
    const double sum = Decibels(destination, destinationFader) + Decibels(other, otherFader);
    if (sum < -100.0)
        return destination;
    const float gain = static_cast<float>(std::pow(10.0, sum / 20.0) * 65535.0 - 32768.0);
    return destinationFader ? GainValueToFaderPos(gain) : gain;
}

bool ConvertObjectToTrackAutomation(ProjektInfo* projekt)
{
    if (!CanConvert(projekt))
        return false;
    Answer answer;
    bool converted = false;
    for (const auto& [track, o] : ConcernedObjects(projekt, nullptr))
    {
        std::vector<AutomationCurve*> curves;
        for (AutomationCurve* c = NextCurveInList(&o->ple_Curves, nullptr); c; c = NextCurveInList(&o->ple_Curves, c))
            if ((c->ac_Id == kCurveIdVolume || c->ac_Id == kCurveIdPan) && IsShownObjectCurve(o, c))
                curves.push_back(c);
        bool go = true;
        for (AutomationCurve* c : curves)
            if (go)
                go = ObjectCurveToTrack(projekt, track, o, c, answer, &converted);
        if (!go)
            break;
    }
    if (converted)
        CreateUndoProjekt(projekt, kUndoRemoveRubberbands, 0, 0, nullptr);
    return converted;
}

bool ConvertTrackToObjectAutomation(ProjektInfo* projekt)
{
    if (!CanConvert(projekt))
        return false;
    Answer answer;
    bool converted = false, stopped = false;
    arranger::ForEachTrack(projekt, [&](SampleInfo* track, int32_t) {
        const int32_t id = track->si_CurrentCurveId;
        AutomationCurve* tc = (id == kCurveIdVolume || id == kCurveIdPan) ? FindTrackCurve(track, id, false) : nullptr;
        if (stopped || !tc)
            return;
        std::vector<PlayListEntry*> done;
        for (const auto& [t, o] : ConcernedObjects(projekt, track))
        {
            bool any = false;
            if (!TrackCurveToObject(projekt, t, tc, o, answer, &any))
            {
                stopped = true;
                break;
            }
            if (any)
                done.push_back(o);
            converted = converted || any;
        }
        const float neutral = id == kCurveIdVolume ? kNeutralVolume : kNeutralPan;
        for (PlayListEntry* o : done)
        {
            SetCurveValueOverRange(projekt, track, o->ple_StartZeit + 1, o->ple_EndZeit, id, RangeInactiveToo, tc);
            InsertCurvePoint(track, o->ple_StartZeit + 1, neutral, 0, id, 1, tc, false);
            InsertCurvePoint(track, o->ple_EndZeit - 1, neutral, 0, id, 1, tc, false);
        }
    });
    if (converted)
        CreateUndoProjekt(projekt, kUndoRemoveRubberbands, 0, 0, nullptr);
    return converted;
}
} // namespace halmora::tracks

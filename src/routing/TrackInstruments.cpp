#include "routing/TrackInstruments.h"

#include "devices/LowLatencyMonitor.h"
#include "model/base/ChangeChannel.h"
#include "routing/SectionNeighbours.h"

#include "model/base/ExecListOps.h"
#include "model/base/PostRing.h"
#include "model/base/Prompts.h"
#include "model/base/seams/MixerServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/seams/DevicesServices.h"
#include "model/tracks/TrackRouteTable.h"
#include "osal/ProgramText.h"
#include "platform/msg/WinMessages.h"
#include "tracks/TrackFolders.h"
#include "tracks/TrackSwitches.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include "model/seams/ArrangerServices.h"
#include "model/seams/MidiServices.h"
#include "recording/RecordTrackSwitches.h"

namespace halmora::routing
{
namespace
{
constexpr DWORD kMidiInputFlag = 0x1;
constexpr DWORD kTrackMidiArmed = 0x10000000; // track flag bit 28
constexpr int32_t kExcludedForMonitoring = 9;
constexpr UINT kCommandInputMonitoring = 33289;
constexpr int32_t kMonitoringMatrixReason = 1;

bool g_hintDismissed = false; // for the running program

template <class Fn> void InsForEachTrack(ProjektInfo* projekt, Fn fn)
{
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; n; n = GetSucc(n))
        fn(static_cast<SampleInfo*>(n));
}

bool InsFreeEntry(const TrackRoute& r) { return r.tr_Target == 0 || r.tr_Target == -1; }
int32_t InsInstrumentOf(const TrackRoute& r) { return r.tr_Target & 0xFF; }

void InsAppend(char* text, size_t size, const char* part)
{
    const size_t used = std::strlen(text);
    if (used + 1 < size)
        std::snprintf(text + used, size - used, "%s", part);
}

// The header buttons and the routing label of a track follow its flags.
void InsRedrawTrackState(ProjektInfo* projekt, SampleInfo* track)
{
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewTrackHead, track));
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewRoutingLabel, track));
}
} // namespace

int32_t GetTrackInstrumentInput(const SampleInfo* track, char* text, size_t textSize, bool several)
{
    const TrackRouteTable* table = track ? track->si_RouteTable : nullptr;
    if (!table)
        return 0;
    int32_t answer = 0;
    int32_t first = INT32_MAX, last = 0, entries = 0;
    for (int32_t i = 0; i < table->rt_Count; ++i)
    {
        const TrackRoute& r = table->Entries()[i];
        if (InsFreeEntry(r))
            continue;
        if (++entries == 1)
        {
            answer = InsInstrumentOf(r);
            if (!text && !several)
                return answer;
        }
        if (InsInstrumentOf(r) != answer)
            continue;
        const bool left = r.tr_Flags & ROUTE_INSTR_LEFT, right = r.tr_Flags & ROUTE_INSTR_RIGHT;
        const int32_t from = ((r.tr_Target >> 16) & 0xFF) + 1 + (right && !left ? 1 : 0);
        const int32_t to = !left && !right ? from + 1 : from;
        first = std::min(first, from);
        last = std::max(last, to);
    }
    if (text && textSize && entries > 0)
    {
        char channels[48];
        if (last > first)
            std::snprintf(channels, sizeof channels, " (%d-%d)", first, last);
        else
            std::snprintf(channels, sizeof channels, " (%d)", first);
        std::snprintf(text, textSize, "%s", channels);
        if (entries > 1)
            InsAppend(text, textSize, "+");
    }
    return several && entries > 1 ? kSeveralInstruments : answer;
}

SampleInfo* FindTrackOfInstrument(ProjektInfo* projekt, int32_t instrument, uint32_t filter)
{
    SampleInfo* found = nullptr;
    InsForEachTrack(projekt, [&](SampleInfo* t) {
        if (found || t->si_InstrumentIndex != instrument)
            return;
        const bool midi = tracks::IsMidiTrack(t);
        if ((filter & kInstrumentTrackMidi) && !midi)
            return;
        if (filter & kInstrumentTrackInput)
        {
            const bool armed = (filter & kInstrumentTrackRecordArm) && midi && (t->si_TrackFlags & kTrackMidiArmed);
            if (!(t->si_MidiInputFlags & kMidiInputFlag) && !armed)
                return;
        }
        found = t;
    });
    return found;
}

bool IsTrackFedByInstrumentOf(const SampleInfo* track, const SampleInfo* other)
{
    if (!track)
        return false;
    const int32_t instrument = (other ? other : track)->si_InstrumentIndex;
    const TrackRouteTable* table = track->si_RouteTable;
    for (int32_t i = 0; instrument != 0 && table && i < table->rt_Count; ++i)
        if (!InsFreeEntry(table->Entries()[i]) && InsInstrumentOf(table->Entries()[i]) == instrument)
            return true;
    return false;
}

void RefreshTracksOfInstrument(ProjektInfo* projekt, int32_t instrument)
{
    InsForEachTrack(projekt, [&](SampleInfo* t) {
        const int32_t fed = GetTrackInstrumentInput(t, nullptr, 0, false);
        if (t->si_InstrumentIndex == 0 && fed == 0)
            return;
        if (instrument != 0 && t->si_InstrumentIndex != instrument && fed != instrument)
            return;
        halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTracks, t));
        halmora::model::PostChange(
            halmora::model::Change::OfMixer(projekt, t, 0, -1, halmora::model::kMixerRouting));
        halmora::model::PostChange(
            halmora::model::Change::OfView(projekt, halmora::model::kViewRoutingLabel, t));
    });
}

void SetTrackMidiInput(ProjektInfo* projekt, SampleInfo* track, int32_t mode, bool silent)
{
    if (!projekt || !track)
        return;
    if (mode == kMidiInputOff)
        track->si_MidiInputFlags &= ~kMidiInputFlag;
    else
    {
        const int32_t instrument = track->si_InstrumentIndex;
        if (!silent && instrument > 0)
            ShowInstrumentMonitoringHint();
        else if (!silent && instrument < 0)
        {
            if (!LiveEffectMonitoringPossible())
                MessageBoxText(GetProgramText(1168, "For MIDI-receiving effect plug-ins realtime monitoring you have to "
                                                    "activate the following options: ... You also need to activate "
                                                    "monitoring for the effect's hosting track."),
                               0);
            else if (SampleInfo* host = EffectHostTrack(projekt, instrument);
                     host && !(host->si_TrackFlags & SIT_MONITOR) && halmora::GetLowLatencyMonitorMode(projekt) == 0)
            {
                if (host == track)
                    track->si_TrackFlags |= SIT_MONITOR;
                else
                    MessageBoxText(GetProgramText(1169, "Hint: for realtime MIDI control of the effect plug-in, you need "
                                                        "to activate monitoring for the effect plug-in's hosting track."),
                                   0);
            }
        }
        if (mode == kMidiInputExclusive)
            InsForEachTrack(projekt, [&](SampleInfo* t) {
                if (t == track)
                    return;
                t->si_MidiInputFlags &= ~kMidiInputFlag;
                InsRedrawTrackState(projekt, t);
            });
        track->si_MidiInputFlags |= kMidiInputFlag;
    }
    halmora::seams::Midi().updateMidiOutputs(projekt);
    InsRedrawTrackState(projekt, track);
    SendMmcRecordState(projekt);
}

void SetTrackMonitoring(ProjektInfo* projekt, SampleInfo* track, bool on, bool silent)
{
    if (!projekt || !track)
        return;
    if (tracks::IsTrackExcluded(track, kExcludedForMonitoring))
        on = false;
    const int32_t instrument = GetTrackInstrumentInput(track, nullptr, 0, false);
    if (on && instrument != 0 && !silent)
        ShowInstrumentMonitoringHint();
    if (!PerTrackInputMonitoringAllowed())
        track->si_TrackFlags &= ~SIT_MONITOR;
    else
    {
        if (instrument != 0)
        {
            // The instrument's MIDI track monitors for it: the one with its MIDI input on, or
            // when switching on the first MIDI track that plays it.
            SampleInfo* midi = FindTrackOfInstrument(projekt, instrument, kInstrumentTrackMidi | kInstrumentTrackInput);
            if (midi && !silent)
                ShowInstrumentMonitoringHint();
            if (on)
                if (SampleInfo* first = FindTrackOfInstrument(projekt, instrument, kInstrumentTrackMidi); first && first != midi)
                    midi = first;
            if (midi)
            {
                SetTrackMidiInput(projekt, midi, on ? kMidiInputOn : kMidiInputOff, silent);
                return;
            }
        }
        track->si_TrackFlags = on ? track->si_TrackFlags | SIT_MONITOR : track->si_TrackFlags & ~SIT_MONITOR;
        if (on && !GlobalInputMonitoringOn() && !silent)
            PostToMainFrame(WM_COMMAND, kCommandInputMonitoring, 0);
        seams::Devices().updateMonitoringMatrix(projekt, kMonitoringMatrixReason);
    }
    InsRedrawTrackState(projekt, track);
    SendMmcRecordState(projekt);
}

void ShowInstrumentMonitoringHint()
{
    if (AsioInputMonitoringRunning() || g_hintDismissed)
        return;
    const char* text = GetProgramText(1161, "For software instruments realtime monitoring you have to activate the "
                                            "following options:\n\t-ASIO driver system\n\t-ASIO software monitoring or "
                                            "FX monitoring\n\t-input monitoring (REC M)");
    int32_t keepAsking = 1;
    ShowMessageDialogText(text, "&OK", "&Ignore", &keepAsking, 0, nullptr);
    if (!keepAsking)
        g_hintDismissed = true;
}
} // namespace halmora::routing

#include "routing/TrackRoutes.h"

#include "model/base/ChangeChannel.h"
#include "routing/TrackChannels.h"

#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/Notifications.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"
#include "platform/controls/MessageBox.h"
#include "platform/win/WinInput.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace halmora::routing
{
namespace
{
constexpr int32_t kNoChange = INT32_MIN;
constexpr int32_t kSurroundBusMain = -129;
constexpr uint32_t kPanTakesTrackPanning = 0x1000;
constexpr NotifyType kNotifyRouting = NotifyType::Tracks;
constexpr NotifyType kNotifyOutput = NotifyType::Outputs;
constexpr NotifyType kNotifySurroundRouting = NotifyType::SurroundRouting;
constexpr int32_t kAutomationWriteKey = 130; // global settings row: the virtual key of automation writing

std::vector<SampleInfo*> ProjectTracks(ProjektInfo* projekt)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index)
{
    for (SampleInfo* t : ProjectTracks(projekt))
        if (t->si_Index == index)
            return t;
    return nullptr;
}

bool IsMasterBusTrack(const SampleInfo* track)
{
    return track->si_MixerChannel && (track->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK);
}

bool IsSurroundBus(const SampleInfo* track)
{
    return track->si_ExtraChannelCount > 0 || (track->si_TypeFlags & SITY_SURROUND_MASTER);
}

bool WriteKeyHeld()
{
    const int32_t key = GetFactorSetting(kAutomationWriteKey);
    if (key == 0)
        return false;
    if (key < 0 || key == 255)
        return (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_MENU) & 0x8000);
    return (GetKeyState(key) & 0x8000) != 0;
}

// Applies `map` to a track reference; false when the reference is dropped.
template <typename Map> void RemapTable(TrackRouteTable* table, Map map)
{
    for (int32_t i = 0; table && i < table->rt_Count; ++i)
    {
        TrackRoute& r = table->Entries()[i];
        if (r.tr_Target < 0 || (r.tr_Flags & ROUTE_OUTPUT))
            continue;
        const int32_t to = map(r.tr_Target);
        if (to < 0)
            ResetTrackRoute(&r);
        else
            r.tr_Target = to;
    }
}
} // namespace

TrackRoute* GetTrackRoute(SampleInfo* track, int32_t target, bool create, int32_t* slot, uint32_t kind,
                          int32_t creationFlags)
{
    if (slot)
        *slot = -1;
    MixerChannel* channel = track ? EnsureTrackChannel(track->si_Projekt, track) : nullptr;
    return channel ? FindTrackRouteSlot(&channel->mc_Routes, target, create, slot, kind, creationFlags) : nullptr;
}

void ClearTrackRoutes(TrackRouteTable** table, int32_t target, int32_t kind)
{
    if (!table || !*table)
        return;
    for (int32_t i = 0; i < (*table)->rt_Count; ++i)
    {
        TrackRoute& r = (*table)->Entries()[i];
        if (kind != -1 && static_cast<int32_t>(r.tr_Flags & ROUTE_CLEAR_MASK) != kind)
            continue;
        if (target != -1 && r.tr_Target != target)
            continue;
        if (r.tr_Target == kRouteFree)
            continue;
        r.tr_Target = kRouteFree;
        r.tr_Gain = 0.0f;
        if (kind == -1 || kind == 0)
            r.tr_Flags = 0;
    }
}

bool SetRouteEntryState(ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t state, uint32_t kind,
                        int32_t creationFlags)
{
    TrackRoute* r = GetTrackRoute(track, target, state != 0, nullptr, kind, creationFlags);
    if (!r)
        return false;
    bool on;
    if (state != 0)
    {
        if (r->tr_Gain < 1e-6f)
        {
            r->tr_Flags &= ~ROUTE_OFF;
            r->tr_Gain = 1.0f;
            on = true;
        }
        else if (!(r->tr_Flags & ROUTE_OFF) && r->tr_Gain > 1e-6f && state < 0)
        {
            r->tr_Flags |= ROUTE_OFF;
            on = false;
        }
        else
        {
            r->tr_Flags &= ~ROUTE_OFF;
            on = true;
        }
    }
    else
    {
        r->tr_Flags |= ROUTE_OFF;
        on = false;
    }
    NotifyTrackChanged(projekt, track, kNotifyRouting, 0);
    return on;
}

void SetTrackRoute(ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t state, int32_t type)
{
    MixerChannel* ch = track ? EnsureTrackChannel(projekt, track) : nullptr;
    if (!ch)
        return;
    const bool busType = type == RouteTypeBus || type == RouteTypeBusDirect;
    uint32_t kind = type == RouteTypeBus ? ROUTE_BUS : type == RouteTypeBusDirect ? (ROUTE_BUS | ROUTE_DIRECT) : ROUTE_OUTPUT;
    const bool masterBus = IsMasterBusTrack(track);
    const bool surroundBus = IsSurroundBus(track) && !masterBus;
    const int32_t main = track->si_ExtraChannelCount > 0 && !masterBus ? kSurroundBusMain : ch->mc_Output;
    const int32_t none = masterBus ? kRouteNoMasterOutput : kRouteFree;
    const bool busBit = (track->si_TypeFlags & SITY_OUTPUT_TO_BUS) != 0;
    const bool onMasterDevice = (track->si_TypeFlags & SITY_DIRECT_MASTER_DEVICE) != 0;
    bool exclusive = state == RouteStateExclusive;
    MixerChannel* master = GetMasterChannel(projekt, 0, false);
    const int32_t masterOut = master ? master->mc_Output : kNoChange;

    if (masterBus && (state > 0 || (state < 0 && target != main)))
        exclusive = true;
    if (surroundBus)
        exclusive = false;
    if (type == RouteTypeMasterOutput && state < 0)
        state = (!busBit && !onMasterDevice && main == masterOut) ? 0 : 1;

    int32_t m = kNoChange, e = kNoChange;
    uint32_t entryKind = kind;
    if (main == none || exclusive)
        m = target;
    else if (main == target && busBit == busType)
        m = state <= 0 ? none : kNoChange;
    else if (type == RouteTypeMasterOutput)
    {
        if (state > 0)
            m = target;
    }
    else
        e = target;

    bool direct = false;
    bool clearOfKind = true;
    int32_t creationFlags = -1;
    if (!busType && !masterBus && master && target == masterOut)
    {
        const bool hasMain = main != none;
        if (type == RouteTypeMasterDevice)
        {
            if (hasMain && !exclusive && (main != target || !onMasterDevice))
            {
                e = target;
                m = kNoChange;
            }
            else
            {
                m = target;
                direct = true;
            }
        }
        else if (hasMain && !exclusive && (onMasterDevice || busBit))
        {
            e = main;
            entryKind = busBit ? ROUTE_BUS : ROUTE_OUTPUT;
            m = target;
        }
        if (track->si_ExtraChannelCount > 0)
            creationFlags = static_cast<int32_t>(entryKind | ROUTE_MASTER);
        clearOfKind = false;
    }

    if (m != kNoChange && m >= -2)
    {
        const int32_t old = ch->mc_Output;
        ch->mc_Output = m;
        if (busType && m >= 0)
            track->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
        else
            track->si_TypeFlags &= ~SITY_OUTPUT_TO_BUS;
        track->si_TypeFlags &= ~kStateNotInLists;
        if (direct)
            track->si_TypeFlags |= SITY_DIRECT_MASTER_DEVICE;
        else
            track->si_TypeFlags &= ~SITY_DIRECT_MASTER_DEVICE;
        if (exclusive)
        {
            ClearTrackRoutes(&ch->mc_Routes, -1, ROUTE_BUS);
            ClearTrackRoutes(&ch->mc_Routes, -1, ROUTE_OUTPUT);
        }
        else if (m >= 0 && clearOfKind)
            ClearTrackRoutes(&ch->mc_Routes, m, static_cast<int32_t>(kind));
        if (busType && m >= 0)
            if (SampleInfo* bus = TrackAt(projekt, m); bus && bus->si_ExtraChannelCount > 0 &&
                                                        !(ch->mc_PanFlags & MC_PAN_SKIP_STEREO_PAN))
            {
                ch->mc_PanFlags |= MC_PAN_SKIP_STEREO_PAN;
                NotifyTrackChanged(projekt, track, kNotifySurroundRouting, 0);
            }
        // A moved master output reaches the engine when the next playback is prepared.
        if (masterBus && m != old && !busType)
            NotifyProjectChanged(projekt, nullptr, kNotifyRouting, 0);
    }
    if (e >= 0 || e == kRouteNoMasterOutput)
        SetRouteEntryState(projekt, track, e, state, entryKind, creationFlags);
    NotifyTrackChanged(projekt, track, kNotifyOutput, 0);
    NotifyProjectChanged(projekt, nullptr, kNotifyOutput, 0);
}

int32_t GetTrackRoutingState(ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t query, DWORD* flags)
{
    if (!track || !track->si_MixerChannel)
        return 0;
    const MixerChannel* ch = track->si_MixerChannel;
    const bool withSwitch = query == RouteQueryBusWithSwitch;
    if (withSwitch)
        query = RouteQueryBus;
    const bool busQuery = query == RouteQueryBus || query == RouteQueryBusDirect;
    const bool busBit = (track->si_TypeFlags & SITY_OUTPUT_TO_BUS) != 0;
    const int32_t main = track->si_ExtraChannelCount > 0 && !IsMasterBusTrack(track) ? kSurroundBusMain : ch->mc_Output;
    MixerChannel* master = GetMasterChannel(projekt, 0, false);
    bool mainMatches = busBit == busQuery && query != RouteQueryAny && main == target;
    if (mainMatches)
    {
        int32_t result = -1;
        if (withSwitch)
        {
            int32_t slot = -1;
            TrackRouteTable* table = ch->mc_Routes;
            const TrackRoute* sw = FindTrackRouteSlot(&table, kRouteMainOutput, false, &slot, ROUTE_OUTPUT, -1);
            if (sw && (IsRouteOff(sw, table->rt_Flags) || std::fabs(sw->tr_Gain) <= 1e-6f))
                result = 0;
        }
        if ((query == RouteQueryMaster || query == RouteQueryOutput) && !IsMasterBusTrack(track))
        {
            const bool toMaster = master && target == master->mc_Output &&
                                  !(track->si_TypeFlags & SITY_DIRECT_MASTER_DEVICE);
            if (query == RouteQueryMaster)
                return toMaster ? result : 0;
            if (!toMaster)
                return result;
        }
        else
            return result;
    }
    else if (query == RouteQueryMaster && main != kSurroundBusMain)
        return 0;
    const TrackRouteTable* table = ch->mc_Routes;
    for (int32_t i = 0; table && i < table->rt_Count; ++i)
    {
        const TrackRoute& r = table->Entries()[i];
        if (r.tr_Target == kRouteFree || (query == RouteQueryAny && r.tr_Target < 0))
            continue;
        if (query != RouteQueryAny && r.tr_Target != target)
            continue;
        if (r.tr_Gain < kRouteSilentGain || (r.tr_Flags & ROUTE_OFF))
            continue;
        const bool ok = query == RouteQueryAny ? (r.tr_Flags & (ROUTE_BUS | ROUTE_OUTPUT)) != 0
                        : busQuery         ? (r.tr_Flags & ROUTE_BUS) != 0
                                           : (r.tr_Flags & ROUTE_OUTPUT) != 0;
        if (!ok)
            continue;
        if (flags)
            *flags = r.tr_Flags;
        return i + 1;
    }
    return 0;
}

int32_t GetTrackSendTo(SampleInfo* sender, SampleInfo* receiver, int32_t direction, DWORD* flags)
{
    if (!sender || !receiver)
        return 0;
    auto scan = [&](const TrackRouteTable* table) -> int32_t {
        for (int32_t i = 0; table && i < table->rt_Count; ++i)
        {
            const TrackRoute& r = table->Entries()[i];
            if (r.tr_Target != receiver->si_Index || r.tr_Gain < kRouteSilentGain)
                continue;
            if (r.tr_Flags & (ROUTE_OUTPUT | ROUTE_OFF))
                continue;
            if ((direction > 0 && !(r.tr_Flags & ROUTE_SIDECHAIN)) || (direction < 0 && (r.tr_Flags & ROUTE_SIDECHAIN)))
                continue;
            if (flags)
                *flags = r.tr_Flags;
            return i + 1;
        }
        return 0;
    };
    if (sender->si_MixerChannel)
        if (const int32_t found = scan(sender->si_MixerChannel->mc_Routes))
            return found;
    if (direction <= 0)
        for (ListNode* n = GetHead(&sender->si_Objects); n; n = GetSucc(n))
            if (const int32_t found = scan(static_cast<PlayListEntry*>(n)->ple_RouteTable))
                return found;
    return 0;
}

bool TableHasActiveRoute(const TrackRouteTable* table, int32_t flagFilter, int32_t objectFilter)
{
    for (int32_t i = 0; table && i < table->rt_Count; ++i)
    {
        const TrackRoute& r = table->Entries()[i];
        if (r.tr_Target < 0 || r.tr_Gain <= 1e-6f || IsRouteOff(&r, table->rt_Flags))
            continue;
        if (flagFilter == -2305 && (r.tr_Flags & 0x900))
            continue;
        if (flagFilter == -1027 && (r.tr_Flags & 0x402))
            continue;
        if (flagFilter > 0 && !(r.tr_Flags & static_cast<uint32_t>(flagFilter)))
            continue;
        if (objectFilter == 1 && !(r.tr_Flags & ROUTE_OBJECT_OUTPUT))
            continue;
        if (objectFilter == 0 && (r.tr_Flags & ROUTE_OBJECT_OUTPUT))
            continue;
        return true;
    }
    return false;
}

int32_t ToggleSideChainSource(ProjektInfo* projekt, SampleInfo* receiver, int32_t sourceIndex, int32_t state)
{
    if (!receiver)
        return 0;
    if (sourceIndex == -2)
    {
        HALMORA_PENDING("GetTrackPluginSlotEffect (the side-chain filter)");
        return 1;
    }
    SampleInfo* source = TrackAt(projekt, sourceIndex);
    if (!source)
        return 1;
    receiver->si_TypeFlags |= SITY_AUX_BUS;
    TrackRoute* r = GetTrackRoute(source, receiver->si_Index, true, nullptr, 0, -1);
    if (!r)
        return 1;
    if (!(r->tr_Flags & ROUTE_SIDECHAIN))
    {
        r->tr_Flags = (r->tr_Flags & ~ROUTE_OFF) | ROUTE_SIDECHAIN | ROUTE_PRE;
        r->tr_Gain = 1.0f;
    }
    else if (!(r->tr_Flags & ROUTE_OFF) && r->tr_Gain > 1e-6f)
    {
        if (state < 1)
            r->tr_Flags |= ROUTE_OFF;
    }
    else
    {
        r->tr_Flags &= ~ROUTE_OFF;
        if (r->tr_Gain <= 1e-6f)
            r->tr_Gain = 1.0f;
    }
    NotifyTrackChanged(projekt, source, kNotifyRouting, 0);
    return 1;
}

int32_t AssignNextAuxBus(ProjektInfo* projekt, TrackRouteTable** table, int32_t slot)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ || !table || !*table || slot < 0 || slot >= (*table)->rt_Count)
        return 0;
    int32_t n = 0;
    for (int32_t i = 0; i <= slot; ++i)
    {
        const TrackRoute& r = (*table)->Entries()[i];
        if (r.tr_Target == kRouteFree && !(r.tr_Flags & ROUTE_CLEAR_MASK))
            ++n;
    }
    int32_t seen = 0;
    for (SampleInfo* t : ProjectTracks(projekt))
    {
        if (!(t->si_TypeFlags & SITY_AUX_BUS))
            continue;
        int32_t found = -1;
        TrackRouteTable* probe = *table;
        if (FindTrackRouteSlot(&probe, t->si_Index, false, &found, 0, -1))
            continue;
        if (++seen == n)
        {
            (*table)->Entries()[slot].tr_Target = t->si_Index;
            return 1;
        }
    }
    return 0;
}

int32_t RemapTrackReferences(ProjektInfo* projekt, int32_t first, int32_t last, uint32_t mode, int32_t count)
{
    if (!projekt)
        return 1;
    const bool check = (mode & RemapCheckOnly) != 0;
    const bool mainsOnly = (mode & (RemapDelete | RemapMainOutputsOnly)) == RemapMainOutputsOnly;
    const bool entriesOnly = (mode & (RemapDelete | RemapEntriesOnly)) == RemapEntriesOnly;
    const bool deleting = (mode & (RemapDelete | RemapMainOutputsOnly | RemapEntriesOnly)) != 0 && !(mode & RemapMove);
    const bool shifting = (mode & RemapDelete) != 0;
    // A reference's new value; -1 drops it.
    auto map = [&](int32_t ref, int32_t own) -> int32_t {
        if (mode & RemapInsert)
            return ref >= first ? ref + (last - first + 1) : ref;
        if (mode & RemapMove)
        {
            int32_t to = ref;
            if (ref >= first && ref < first + count)
                to = ref + (last - first);
            else if (last > first && ref >= first + count && ref < last + count)
                to = ref - count;
            else if (last < first && ref >= last && ref < first)
                to = ref + count;
            return to == own ? -1 : to;
        }
        if (deleting)
        {
            if (ref >= first && ref <= last)
                return -1;
            return shifting && ref > last ? ref - (last - first + 1) : ref;
        }
        return ref;
    };
    const std::vector<SampleInfo*> tracks = ProjectTracks(projekt);
    if (check)
    {
        bool conflict = false;
        for (SampleInfo* t : tracks)
        {
            MixerChannel* ch = t->si_MixerChannel;
            if (!ch)
                continue;
            if ((t->si_TypeFlags & SITY_OUTPUT_TO_BUS) && ch->mc_Output >= 0 && map(ch->mc_Output, t->si_Index) < 0)
                conflict = true;
            for (int32_t i = 0; ch->mc_Routes && i < ch->mc_Routes->rt_Count && !conflict; ++i)
            {
                const TrackRoute& r = ch->mc_Routes->Entries()[i];
                if (r.tr_Target >= 0 && !(r.tr_Flags & ROUTE_OUTPUT) && map(r.tr_Target, t->si_Index) < 0)
                    conflict = true;
            }
            if (conflict)
                break;
        }
        if (conflict && MessageBoxText("There's a conflict with the Submix or AUX assignment while rearranging the tracks.",
                                       MB_OKCANCEL) == IDCANCEL_RESULT)
            return 0;
        return 1;
    }
    const int32_t playDevice = model::Settings().playDevice();
    for (SampleInfo* t : tracks)
    {
        MixerChannel* ch = t->si_MixerChannel;
        // The track's own index before the change: references to itself are dropped after a move.
        const int32_t own = t->si_Index;
        if (ch && !entriesOnly && (t->si_TypeFlags & SITY_OUTPUT_TO_BUS) && ch->mc_Output >= 0)
        {
            const int32_t to = map(ch->mc_Output, own);
            if (to < 0)
            {
                t->si_TypeFlags &= ~SITY_OUTPUT_TO_BUS;
                ch->mc_Output = playDevice;
            }
            else
                ch->mc_Output = to;
        }
        if (mainsOnly)
            continue;
        auto mapOwn = [&](int32_t ref) { return map(ref, own); };
        if (ch)
        {
            RemapTable(ch->mc_Routes, mapOwn);
            if (ch->mc_VcaMaster > 0)
            {
                const int32_t to = map(ch->mc_VcaMaster - 1, own);
                ch->mc_VcaMaster = to < 0 ? 0 : to + 1;
            }
        }
        for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
            RemapTable(static_cast<PlayListEntry*>(n)->ple_RouteTable, mapOwn);
    }
    return 1;
}

void StoreRouteTargetIdentities(ProjektInfo* projekt, SampleInfo* track)
{
    TrackRouteTable* table = track && track->si_MixerChannel ? track->si_MixerChannel->mc_Routes : nullptr;
    for (int32_t i = 0; table && i < table->rt_Count; ++i)
    {
        TrackRoute& r = table->Entries()[i];
        if (r.tr_Target < 0 || (r.tr_Flags & ROUTE_OUTPUT))
            continue;
        if (SampleInfo* target = TrackAt(projekt, r.tr_Target))
        {
            r.tr_TargetId = target->si_Identifier;
            SetTrackRouteTargetName(&r, target->si_Name);
        }
    }
}

void SetAllRouteMarks(TrackRouteTable* table, bool on)
{
    for (int32_t i = 0; table && i < table->rt_Count; ++i)
    {
        if (on)
            table->Entries()[i].tr_Flags |= ROUTE_MARK;
        else
            table->Entries()[i].tr_Flags &= ~ROUTE_MARK;
    }
}

void ClearRouteSendPoint(TrackRoute* entry)
{
    if (!entry)
        return;
    entry->tr_Flags &= ~(ROUTE_PRE | ROUTE_DIRECT);
    entry->tr_Pan.tp_Flags &= ~kPanTakesTrackPanning;
}

int32_t GetBusOutputTarget(const SampleInfo* track)
{
    if (!track || !(track->si_TypeFlags & SITY_OUTPUT_TO_BUS) || !track->si_MixerChannel)
        return -1;
    return track->si_MixerChannel->mc_Output;
}

void SetTrackStateFlags(SampleInfo* track, DWORD bits, int32_t mode)
{
    if (!track)
        return;
    bool set = false;
    if (track->si_TypeFlags & bits)
    {
        if (mode == 1)
            return;
        track->si_TypeFlags &= ~bits;
    }
    else
    {
        if (mode == 0)
            return;
        track->si_TypeFlags |= bits;
        set = true;
    }
    ProjektInfo* projekt = track->si_Projekt;
    NotifyTrackChanged(projekt, track, kNotifyRouting, 0);
    if (set && (bits & SITY_SUBMIX_BUS) && (track->si_TrackFlags & SIT_FOLDER) && track->si_FolderSpan > 1 &&
        !(track->si_TypeFlags & 0x40000))
    {
        // The folder's direct children play into it.
        for (SampleInfo* child : ProjectTracks(projekt))
        {
            if (child->si_Index <= track->si_Index || child->si_Index >= track->si_Index + track->si_FolderSpan ||
                child->si_FolderDepth != track->si_FolderDepth + 1)
                continue;
            if (MixerChannel* ch = EnsureTrackChannel(projekt, child))
            {
                child->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
                ch->mc_Output = track->si_Index;
                halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, child, 0, -1));
                halmora::model::PostChange(
                    halmora::model::Change::OfMixer(projekt, child, 0, -1, halmora::model::kMixerRouting));
            }
        }
        track->si_TrackFlags &= ~SIT_FOLDER;
        halmora::model::PostChange(
            halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerState));
    }
}

int32_t CountTracksWithStateFlags(ProjektInfo* projekt, DWORD bits)
{
    int32_t n = 0;
    for (SampleInfo* t : ProjectTracks(projekt))
        n += (t->si_TypeFlags & bits) ? 1 : 0;
    return n;
}

SampleInfo* GetAuxBusTrack(ProjektInfo* projekt, int32_t n)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ)
        return nullptr;
    for (SampleInfo* t : ProjectTracks(projekt))
        if ((t->si_TypeFlags & SITY_AUX_BUS) && n-- == 0)
            return t;
    return nullptr;
}

int32_t GetSubmixBusNumber(ProjektInfo* projekt, SampleInfo* track)
{
    int32_t n = 1;
    for (SampleInfo* t : ProjectTracks(projekt))
        if (t != track && (t->si_TypeFlags & SITY_SUBMIX_BUS) && !IsMasterBusTrack(t))
            ++n;
    return n;
}

int32_t CountSubmixBuses(ProjektInfo* projekt)
{
    int32_t n = 0;
    for (SampleInfo* t : ProjectTracks(projekt))
        if ((t->si_TypeFlags & SITY_SUBMIX_BUS) && !IsMasterBusTrack(t))
            ++n;
    return n;
}

bool TestTrackAutomationMode(ProjektInfo* projekt, SampleInfo* track, int32_t query, int32_t curveId)
{
    if (!track)
    {
        HALMORA_PENDING("GetCurrentTrack (automation mode of the current track)");
        return false;
    }
    (void)projekt;
    const auto m = static_cast<int32_t>(track->si_AutomationMode);
    const bool suspended = m > 0 && (m & 0x100);
    switch (query)
    {
    case 0: return m == 0 || suspended;
    case 4096: return m >= 0;
    case 8192: return m > 0 && !(m & 0x100);
    case 0x4000:
    {
        if (m <= 0 || suspended)
            return WriteKeyHeld();
        if (curveId == -1 || WriteKeyHeld())
            return true;
        AutomationCurve* c = FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, curveId, 0);
        return c && (c->ac_Flags & kCurveActive);
    }
    default: return m == query;
    }
}
} // namespace halmora::routing

#include "playback/ProjectPlayback.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/records/CurveRecords.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "model/tracks/TrackRouteTable.h"
#include "model/tracks/AutomationPreview.h"
#include "model/seams/TracksServices.h"
#include "platform/base/Pending.h"
#include "playback/ChannelRecords.h"
#include "playback/ChannelSetup.h"
#include "playback/EffectChains.h"

#include "effects/EffectSetup.h"
#include "effects/ObjectEffectSettings.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "playback/RenderWorkers.h"
#include "playback/TrackQueries.h"
#include "playback/UnitOutputStage.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <thread>

#include <sched.h>

namespace halmora
{
struct PlaybackProject::TrackEntry
{
    SampleInfo* record = nullptr;
    PlaybackTrack view;
    std::unique_ptr<float[]> buffers; // the track buffer, then the object buffer
    std::vector<PlayListEntry*> objects;
    SampleSourceTable sources;
    ChannelEffectSet effects; // the track's, its objects' (and the master's) effect chains
    ObjectCurveSnapshots objectCurves;
    SampleSourceHost host{sources, &effects, &objectCurves};
    std::unique_ptr<LevelEventRing> levels;
    // The track's curves as the engine reads them, and the points they recycle.
    CurveList curves;
    CurveList curveReuse;

    TrackEntry()
    {
        InitCurveList(&curves);
        InitCurveList(&curveReuse);
    }
    ~TrackEntry()
    {
        for (auto& [object, list] : objectCurves)
            ClearCurveList(&list.cl_List, &list.cl_Count);
        ClearCurveList(&curves.cl_List, &curves.cl_Count);
        ClearCurveList(&curveReuse.cl_List, &curveReuse.cl_Count);
    }
    TrackEntry(const TrackEntry&) = delete;
    TrackEntry& operator=(const TrackEntry&) = delete;
};

namespace
{
// The track settings block keeps the peak values of outputs 0 to 9 (left, then right) from
// this float on.
constexpr int32_t kSettingsBlockPeaks = 1608;
constexpr uint32_t kTrackOffWhileFlag = 0x80000;   // si_TrackFlags: RT_OFF_WHILE_TRACK_FLAG applies
constexpr uint32_t kTrackMonoBit = 0x2;            // si_TrackFlags: a mono track

// A row of the global settings table: its value, the built-in default before loading.
int32_t PlaybackSetting(int32_t id)
{
    const FactorSettingEntry* row = FindSettingRow(id);
    return row ? row->value : 0;
}

uint32_t SendPointOf(uint32_t routeFlags)
{
    switch (routeFlags & ROUTE_SEND_POINT_MASK)
    {
    case ROUTE_PRE: return SendPointPre;
    case ROUTE_DIRECT: return SendPointDirect;
    case ROUTE_POINT_J: return SendPointJ;
    default: return SendPointPost;
    }
}

// The main-output level and the sends of a channel's route table: sends (kind 0) and extra
// outputs to submix buses (ROUTE_BUS) reach bus tracks; side-chain feeds go to effects and
// hardware outputs of their own are not rendered yet.
void ReadChannelRoutes(const SampleInfo& track, TrackRouteTable* table, PlaybackTrack& view, EngineTrackSetup& setup)
{
    if (!table || ((table->rt_Flags & RT_OFF_WHILE_TRACK_FLAG) && (track.si_TrackFlags & kTrackOffWhileFlag)))
        return;
    int32_t slot = -1;
    if (const TrackRoute* main = FindTrackRouteSlot(&table, kRouteMainOutput, false, &slot, ROUTE_OUTPUT, -1))
    {
        view.routeGain = main->tr_Gain;
        view.routeMuted = IsRouteOff(main, table->rt_Flags);
    }
    for (int32_t i = 0; i < table->rt_Count; ++i)
    {
        const TrackRoute& r = table->Entries()[i];
        const uint32_t kind = r.tr_Flags & ROUTE_KIND_MASK;
        if (r.tr_Target < 0 || (r.tr_Flags & ROUTE_SIDECHAIN) || (kind != 0 && kind != ROUTE_BUS))
            continue;
        EngineTrackSetup::Send send;
        send.bus = r.tr_Target;
        send.gain = r.tr_Gain;
        send.off = IsRouteOff(&r, table->rt_Flags);
        send.point = SendPointOf(r.tr_Flags);
        setup.sends.push_back(send);
    }
}

// The objects of a track in start order.
void CollectObjects(SampleInfo& track, std::vector<PlayListEntry*>& objects)
{
    for (ListNode* n = GetHead(&track.si_Objects); n; n = GetSucc(n))
    {
        auto* o = static_cast<PlayListEntry*>(n);
        if (o->ple_Kind == PLE_KIND_OBJECT)
            objects.push_back(o);
    }
    std::stable_sort(objects.begin(), objects.end(),
                     [](const PlayListEntry* a, const PlayListEntry* b) { return a->ple_StartZeit < b->ple_StartZeit; });
}

// The engine's view of a track from its record and channel.
void MakeTrackView(SampleInfo& record, int32_t index, PlaybackTrack& view)
{
    view.channel = record.si_MixerChannel;
    view.silence = TrackSilenceViewOf(record, index);
    // A member of a linked track pair is marked in the sample flags ("linked to the previous
    // track"); the renderer reads it among the user flags, whose own 0x1000 means nothing here.
    view.silence.userFlags &= ~TrackUserLinkedPair;
    if (record.si_Flags & SI_ODD_TRACK)
        view.silence.userFlags |= TrackUserLinkedPair;
    view.objectView.record = &record;
    view.objectView.channels = (record.si_TrackFlags & kTrackMonoBit) ? 1 : 2;
    view.objectView.userFlags = record.si_TrackFlags;
    view.output = view.channel ? view.channel->mc_Output : 0;
    view.sleep.releaseLength = PlaybackSetting(151); // "SilenceDetectionReleaseLength"
    view.meterId = index;
}

// The source tracks a track's objects read (one reader each).
int32_t DistinctSources(const std::vector<PlayListEntry*>& objects)
{
    std::vector<const SampleInfo*> seen;
    for (const PlayListEntry* o : objects)
        if (o->ple_SI && std::find(seen.begin(), seen.end(), o->ple_SI) == seen.end())
            seen.push_back(o->ple_SI);
    return static_cast<int32_t>(seen.size());
}

// A source that cannot be read plays silence; the log says which track lost it.
void ReportUnopenedSource(const SampleInfo& track)
{
    char text[160];
    std::snprintf(text, sizeof text, "Playback: a source of track %d (%s) could not be opened; its objects are silent.",
                  static_cast<int>(track.si_Index) + 1, track.si_Name ? track.si_Name : "");
    model::Hooks().writeLog(text, 0);
}

// Pages the readers pin are added to the page pool's limit (and taken off again), so that a
// project opens a reader for every source however many tracks it has.
void ChangePageLimit(int32_t pages)
{
    if (!g_ProjectStore || pages == 0)
        return;
    LockPageAccess lock(true);
    g_ProjectStore->sb_PageLimit += pages;
}

// Services of owners not built yet, reached only by some projects: marked once where they
// are found, on the main thread (the render threads never log).
void MarkPendingServices(const std::vector<PlayListEntry*>& objects)
{
    for (const PlayListEntry* o : objects)
    {
        if (o->ple_SourceProjekt && !o->ple_SI)
            HALMORA_PENDING("RenderNestedProject");
        if (o->ple_PluginArray)
            HALMORA_PENDING("ObjectRenderHost::InsertsOf (the plug-in array of an object)");
        // The object render applies the volume curve and the fades; other active object curves
        // (pan, sends, effect parameters) are not heard yet.
        for (AutomationCurve* c = NextCurveInList(&o->ple_Curves, nullptr); c; c = NextCurveInList(&o->ple_Curves, c))
            if ((c->ac_Flags & kCurveActive) && c->ac_Id != 0 && FadePartnerOf(c->ac_Id, nullptr) == 0)
            {
                HALMORA_PENDING("ObjectRenderHost::ObjectCurve (object curves other than volume and fades)");
                break;
            }
        if (o->ple_RouteTable && o->ple_RouteTable->rt_Count > 0)
            HALMORA_PENDING("MixChannelSends (the sends of an object)");
    }
}

// The processors the process may run on.
int32_t UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int32_t>(std::thread::hardware_concurrency());
}
} // namespace

PlaybackProject::PlaybackProject() = default;
PlaybackProject::~PlaybackProject() { ReleasePlaybackProject(*this); }

PlaybackTrack* PlaybackProject::Track(int32_t index)
{
    return index >= 0 && index < TrackCount() ? &tracks_[static_cast<size_t>(index)]->view : nullptr;
}

LevelEventRing* PlaybackProject::TrackLevels(int32_t index)
{
    return index >= 0 && index < TrackCount() ? tracks_[static_cast<size_t>(index)]->levels.get() : nullptr;
}

int32_t PlaybackProject::ReaderCount() const
{
    int32_t n = 0;
    for (const auto& t : tracks_)
        n += t->sources.Count();
    return n;
}

namespace
{
using TrackEntry = PlaybackProject::TrackEntry;

// The snapshot curve the engine applies for a track curve id: active, the track's automation
// not off, and not marked in the automation preview (then the setting applies).
const AutomationCurve* PlaybackTrackCurve(TrackEntry& track, int32_t id)
{
    AutomationCurve* curve = FindCurveInList(&track.curves.cl_List, &track.curves.cl_Count, id, 0);
    if (!curve || !(curve->ac_Flags & kCurveActive) || static_cast<int32_t>(track.record->si_AutomationMode) < 0)
        return nullptr;
    if (curve->ac_Shared && model::IsEntryEditFlagged(nullptr, curve->ac_Shared))
        return nullptr;
    return curve;
}

// Copies of the objects' curves for the object render (the node of each list stays in place).
// The copies hold their points in object time (the stored positions through the object's time
// factor), so the render reads them at the object's curve-time position without dividing per
// frame; fade curves keep their own time base.
bool SnapshotObjectCurves(TrackEntry& track)
{
    for (PlayListEntry* o : track.objects)
    {
        if (o->ple_CurveCount <= 0)
            continue;
        const float factor = GetObjectVolume(o, kObjFxContainer150);
        CurveList& list = track.objectCurves[o];
        InitCurveList(&list);
        for (AutomationCurve* c = NextCurveInList(&o->ple_Curves, nullptr); c; c = NextCurveInList(&o->ple_Curves, c))
        {
            AutomationCurve* copy = CreateListCurve(&list.cl_List, &list.cl_Count, c->ac_Id, false);
            if (!copy || !CopyCurvePoints(copy, c, 0))
                return false;
            copy->ac_Shared = c;
            if (FadePartnerOf(c->ac_Id, nullptr) == 0)
                for (RubberListEntry* p = FirstPoint(copy); p; p = NextPoint(p))
                    p->rle_Position = ObjectPointTime(p->rle_Position, factor);
        }
    }
    return true;
}

// One track: its view, buffers, objects with their readers, and meters. Adds the pages its
// readers pin to *pinnedPages. False when memory is short.
bool PrepareTrackEntry(ProjektInfo* project, SampleInfo& record, int32_t index, const PlaybackSetupSettings& settings,
                       TrackEntry& track, int32_t* pinnedPages)
{
    const int32_t n = settings.maxFrames;
    track.record = &record;
    PlaybackTrack& view = track.view;
    MakeTrackView(record, index, view);
    track.buffers.reset(new (std::nothrow) float[4 * static_cast<size_t>(n)]());
    if (!track.buffers || (view.channel && !PrepareChannelEngine(view.channel, n)))
        return false;
    view.trackBuffer = track.buffers.get();
    view.objectBuffer = track.buffers.get() + 2 * static_cast<size_t>(n);
    view.capacityFrames = n;
    if (!(record.si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS)))
    {
        CollectObjects(record, track.objects);
        view.objects = track.objects.data();
        view.objectCount = static_cast<int32_t>(track.objects.size());
        // Every reader pins pages: the pool grows by them before the readers open.
        const int32_t sources = DistinctSources(track.objects);
        ChangePageLimit(sources * SampleSourceReader::kPinnedPages);
        *pinnedPages += sources * SampleSourceReader::kPinnedPages;
        if (track.sources.Open(track.objects.data(), view.objectCount) < sources)
            ReportUnopenedSource(record);
        view.host = &track.host;
        MarkPendingServices(track.objects);
    }
    seams::Tracks().snapshotTrackCurves(project, &record, 0, -1, &track.curves, &track.curveReuse, false);
    if (!SnapshotObjectCurves(track))
        return false;
    view.volumeCurve = PlaybackTrackCurve(track, kCurveIdVolume);
    view.panCurve = PlaybackTrackCurve(track, kCurveIdPan);
    PrepareChannelEffects(project, record, view.channel, track.objects, track.effects);
    if (!track.effects.steps.empty())
    {
        view.masterSteps = track.effects.steps.data();
        view.masterStepCount = static_cast<int32_t>(track.effects.steps.size());
    }
    if (settings.meters)
    {
        track.levels.reset(new (std::nothrow) LevelEventRing(settings.levelEvents));
        view.levelQueue = track.levels.get();
        if (TrackSettingsBlock* block = GetTrackSettingsBlock(&record, 1))
            view.peakValues = reinterpret_cast<float*>(block) + kSettingsBlockPeaks;
    }
    return true;
}

// Where a track's main output and sends go: a bus track or a unit; a track on the master's
// output goes through the master bus track when the project has one. Raises *units to the units
// the outputs need.
void ConnectTrack(const SampleInfo& record, int32_t index, int32_t masterTrack, const MixerChannel& master,
                  PlaybackTrack& view, EngineTrackSetup& s, int32_t* units)
{
    s.track = &view;
    s.bus = (record.si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS)) != 0 || index == masterTrack;
    const int32_t output = view.output;
    if ((record.si_TypeFlags & SITY_OUTPUT_TO_BUS) && output >= 0)
        s.outputBus = output;
    else if (masterTrack >= 0 && index != masterTrack && output == master.mc_Output && output >= 0 &&
             !(record.si_TypeFlags & SITY_DIRECT_MASTER_DEVICE))
        s.outputBus = masterTrack;
    else
    {
        s.outputUnit = index == masterTrack && output < 0 ? master.mc_Output : output;
        if (s.outputUnit >= kMaxEngineUnits)
            s.outputUnit = -1;
        *units = std::max(*units, s.outputUnit + 1);
    }
    if (view.channel)
        ReadChannelRoutes(record, view.channel->mc_Routes, view, s);
}

// A track in a VCA group plays at its own gain times its master's (the master's track index
// + 1 is in the member's channel; a master is never its own member).
void ConnectVcaMasters(const std::vector<SampleInfo*>& records, PlaybackProject& playback)
{
    for (size_t i = 0; i < records.size(); ++i)
    {
        const MixerChannel* channel = records[i]->si_MixerChannel;
        PlaybackTrack* view = playback.Track(static_cast<int32_t>(i));
        if (!channel || !view || channel->mc_VcaMaster <= 0)
            continue;
        for (const SampleInfo* m : records)
            if (m != records[i] && m->si_Index == channel->mc_VcaMaster - 1)
                view->vcaMaster = m->si_MixerChannel;
    }
}

// The first track whose channel is the master bus, or -1.
int32_t FindMasterTrack(const std::vector<SampleInfo*>& records)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i]->si_MixerChannel && (records[i]->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK))
            return static_cast<int32_t>(i);
    return -1;
}

// The engine's values of the project and of the settings.
void SetEngineValues(ProjektInfo* project, MixerChannel* master, const PlaybackSetupSettings& settings,
                     EngineProject& engine)
{
    engine.master = master;
    engine.sampleRate = project->pi_SampleRate > 0 ? project->pi_SampleRate : 44100;
    engine.length = project->pi_Length;
    engine.rangeStart = settings.rangeStart;
    engine.rangeEnd = settings.rangeEnd;
    TrackBlockEnv& env = engine.env;
    env.master = master;
    env.objects.playProject = project;
    env.objects.sampleRate = engine.sampleRate;
    env.objects.curvesOff = project->pi_CurveMode < 0;
    env.objects.latencyCompensation = true;
    const int32_t tailMs = model::Settings().milliSecondsAfterObject();
    env.objects.tailFrames = static_cast<int32_t>(static_cast<int64_t>(std::max(tailMs, 0)) * engine.sampleRate / 1000);
    env.testSignal = PlaybackSetting(247);        // "UseBouncingTestSignals"
    env.multiCpuExtension = PlaybackSetting(135); // "MultiCPUExtension15100"
    ChooseEngineSilenceThreshold(PlaybackSetting(318)); // "DenormalisationCheck"
}
} // namespace

int32_t PreparePlaybackProject(ProjektInfo* project, const PlaybackSetupSettings& settings, PlaybackProject& playback)
{
    ReleasePlaybackProject(playback);
    if (!project || project->pi_Length <= 0 || settings.maxFrames < 1)
        return 0;
    if (project->pi_Kind == PI_KIND_WAVE)
    {
        auto wave = std::make_unique<WaveUnitSource>();
        int32_t pinned = 0;
        if (!PrepareWaveUnitSource(project, settings.maxFrames, *wave, &pinned))
            return 0;
        ChangePageLimit(pinned);
        playback.pinnedPages_ = pinned;
        playback.project_ = project;
        playback.wave_ = std::move(wave);
        EngineProject& engine = playback.engine_;
        engine.wave = playback.wave_.get();
        engine.sampleRate = project->pi_SampleRate > 0 ? project->pi_SampleRate : 44100;
        engine.length = project->pi_Length;
        engine.rangeStart = settings.rangeStart;
        engine.rangeEnd = settings.rangeEnd;
        engine.maxFrames = settings.maxFrames;
        engine.playMode = static_cast<uint32_t>(project->pi_PlayFlags);
        engine.unitCount = 1;
        engine.projectLatency = 0;
        return 1;
    }
    if (project->pi_Kind != PI_KIND_ZEZ)
        return 0;
    MixerChannel* master = GetMasterChannel(project, 0, false);
    if (!master)
        return 0;
    playback.project_ = project;
    std::vector<SampleInfo*> records;
    for (ListNode* node = GetHead(&project->pi_Tracks); node; node = GetSucc(node))
        records.push_back(static_cast<SampleInfo*>(node));
    const int32_t masterTrack = FindMasterTrack(records);
    FormatEnv format;
    format.sampleRate = project->pi_SampleRate;
    format.engineFormat = GetEngineSampleFormat();
    format.engineBlockFrames = settings.maxFrames;

    std::vector<EngineTrackSetup> setup(records.size());
    int32_t units = std::clamp(master->mc_Output + 1, 1, kMaxEngineUnits);
    for (size_t i = 0; i < records.size(); ++i)
    {
        auto track = std::make_unique<TrackEntry>();
        const bool ok =
            PrepareTrackEntry(project, *records[i], static_cast<int32_t>(i), settings, *track, &playback.pinnedPages_);
        playback.tracks_.push_back(std::move(track));
        if (!ok)
        {
            ReleasePlaybackProject(playback);
            return 0;
        }
        PlaybackTrack& view = playback.tracks_.back()->view;
        ConnectTrack(*records[i], static_cast<int32_t>(i), masterTrack, *master, view, setup[i], &units);
        PreparePlaybackChannels(format, &view, 1, nullptr, view.host);
    }
    PreparePlaybackChannels(format, nullptr, 0, master, nullptr);
    ConnectVcaMasters(records, playback);
    // The partner of a pair member is the track before it.
    for (size_t i = 1; i < playback.tracks_.size(); ++i)
        if (playback.tracks_[i]->view.silence.userFlags & TrackUserLinkedPair)
            playback.tracks_[i]->view.pairPartner = &playback.tracks_[i - 1]->view;

    EngineProject& engine = playback.engine_;
    SetEngineValues(project, master, settings, engine);
    engine.unitCount = units;
    if (settings.meters)
    {
        playback.unitLevels_.reset(new (std::nothrow) LevelEventRing(settings.levelEvents));
        engine.unitLevels = playback.unitLevels_.get();
    }
    if (!GetUnitOutputHost())
        HALMORA_PENDING("UnitOutputHost");
    if (PrepareEngineProject(engine, setup, settings.maxFrames) != 1)
    {
        ReleasePlaybackProject(playback);
        return 0;
    }
    engine.env.projectLatency = engine.projectLatency;
    return 1;
}

void ReleasePlaybackProject(PlaybackProject& playback)
{
    for (auto& t : playback.tracks_)
    {
        StopPlaybackChannels(&t->view, 1, nullptr, t->view.host);
        ReleaseChannelEffects(t->effects);
        t->sources.Close();
    }
    if (playback.engine_.master)
        StopPlaybackChannels(nullptr, 0, playback.engine_.master, nullptr);
    ChangePageLimit(-playback.pinnedPages_);
    playback.pinnedPages_ = 0;
    if (playback.wave_)
        ReleaseWaveUnitSource(*playback.wave_);
    playback.wave_.reset();
    playback.engine_.wave = nullptr;
    FreeEngineProject(playback.engine_);
    playback.engine_.master = nullptr;
    playback.engine_.env = TrackBlockEnv{};
    playback.engine_.unitLevels = nullptr;
    playback.tracks_.clear();
    playback.unitLevels_.reset();
    playback.project_ = nullptr;
    // Chains given up while this project played go now that nothing renders them.
    ReleasePendingEffectChains();
}

int32_t StartPlaybackWorkers(const PlaybackProject& playback, bool bouncing)
{
    PlayWorkerSettings s;
    s.enableMultiCpu = PlaybackSetting(104);  // "EnablePlaybackMultiCPU"
    s.maxThreads = PlaybackSetting(152);      // "MultiCpuMaxNumberForEconomyEngine"
    s.processors = UsableProcessors();
    s.bouncing = bouncing;
    s.trackCount = playback.TrackCount();
    return StartPlayMultiCpuThreads(PlayWorkerCountFor(s), PlayWorkerSetsFor(s), bouncing);
}
} // namespace halmora

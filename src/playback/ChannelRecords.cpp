#include "playback/ChannelRecords.h"

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "dsp/EngineFormat.h"

#include <cmath>
#include <cstring>
#include <new>

namespace halmora
{
namespace
{
int32_t* DistortionTableCount(int16_t* table)
{
    return reinterpret_cast<int32_t*>(table + kDistortionTableValues);
}

// The settings of the dynamics section back to their defaults; the state bits of the editors
// and the on switches are cleared.
void ResetDynamicsSettings(DynamicsRecord& d)
{
    ReleaseDistortionTable(&d);
    d.flags &= ~(DYN_F_DIST_EDITOR | DYN_F_DIST_ON | DYN_F_DYN_EDITOR | DYN_F_DYN_ON);
    DynamicsParams& p = d.params;
    p.attack = 50.0f;
    p.release = 150.0f;
    p.threshold = -10.0f;
    p.ratio = 1.0f;
    p.gate = -100.0f;
    p.mode = 1;
    d.distortionAmount = 0;
    d.distortionShape = -20;
}

void ResetEqSettings(EqRecord& eq)
{
    InitEqBands(eq.bands, 4);
    eq.outputGain = 0.0f;
}

void InitObjectEq(ObjectEqBlock& block)
{
    block = ObjectEqBlock{};
    InitEqBands(block.eq.bands, 4);
    InitEqBands(block.last.bands, 4);
    block.last.outputGain = kUnsetValue; // no last settings: the first pass does not crossfade
}

bool BandsAreDefaults(const EqRecord& eq)
{
    EqBandSettings defaults[4];
    InitEqBands(defaults, 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        const EqBandSettings& a = eq.bands[i];
        const EqBandSettings& b = defaults[i];
        if (a.gain != b.gain || a.frequency != b.frequency || a.width != b.width || a.type != b.type)
            return false;
    }
    return true;
}

const DynamicsRecord& DefaultDynamics()
{
    static const DynamicsRecord defaults{};
    return defaults;
}

} // namespace

int16_t* AllocDistortionTable()
{
    // The count sits right after the values; the allocation is made of int32 words so that it
    // is aligned for it.
    auto* words = new (std::nothrow) int32_t[kDistortionTableValues / 2 + 1]();
    if (!words)
        return nullptr;
    auto* table = reinterpret_cast<int16_t*>(words);
    *DistortionTableCount(table) = 1;
    return table;
}

void RetainDistortionTable(int16_t* table)
{
    if (table)
        ++*DistortionTableCount(table);
}

void ReleaseDistortionTable(DynamicsRecord* record)
{
    if (!record || !record->distortionTable)
        return;
    int16_t* table = record->distortionTable;
    record->distortionTable = nullptr;
    if (--*DistortionTableCount(table) <= 0)
        delete[] reinterpret_cast<int32_t*>(table);
}

void ResetChannelSections(MixerChannel* channel)
{
    if (!channel)
        return;
    if (channel->mc_Flags & MC_F_MASTER_TRACK)
    {
        ResetMasterSections(channel);
        return;
    }
    ResetDynamicsSettings(channel->mc_Dyn);
    ResetEqSettings(channel->mc_Eq);
    channel->mc_Flags = (channel->mc_Flags & ~MC_F_INSERTS_ON) | MC_F_EQ_OFF;
}

void ResetMasterSections(MixerChannel* master)
{
    if (!master)
        return;
    DynamicsRecord& d = master->mc_Dyn;
    ReleaseDistortionTable(&d);
    d.flags &= ~(DYN_F_DIST_ON | DYN_F_DYN_ON);
    d.distortionAmount = 0;
    d.params.ratio = 1.0f;
    ResetEqSettings(master->mc_Eq);
    constexpr uint32_t kCleared = 0x8 | MC_F_INSERTS_ON | 0x40000 | 0x80000 | 0x100000 | MC_F_MONO;
    master->mc_Flags = (master->mc_Flags & ~kCleared) | MC_F_EQ_OFF;
}

void FreeChannelEngineData(MixerChannel* channel, uint32_t flags, bool force)
{
    if (!channel)
        return;
    if ((channel->mc_Flags & MC_F_MASTER_TRACK) && !(flags & FreeEngineRecord) && !force)
        return;
    ReleaseDistortionTable(&channel->mc_Dyn);
    if (!(flags & FreeEngineRecord))
        return;
    if (flags & FreeEngineRenderBuffers)
        FreeChannelRenderBuffers(channel);
    channel->mc_Flags |= MC_F_FREEING;
    FreeChannelEngine(channel);
}

ObjectEqBlock* EnsureObjectEq(PlayListEntry* object)
{
    if (!object)
        return nullptr;
    if (!object->ple_EqBlock)
    {
        object->ple_EqBlock = new (std::nothrow) ObjectEqBlock;
        if (object->ple_EqBlock)
            InitObjectEq(*object->ple_EqBlock);
    }
    return object->ple_EqBlock;
}

void FreeObjectEq(PlayListEntry* object)
{
    if (!object || !object->ple_EqBlock)
        return;
    delete object->ple_EqBlock;
    object->ple_EqBlock = nullptr;
}

const EqRecord* GetObjectEqOrDefault(const PlayListEntry* object)
{
    if (object && object->ple_EqBlock)
        return &object->ple_EqBlock->eq;
    // Per thread, so that a caller's copy is never re-initialised under another caller.
    thread_local ObjectEqBlock defaults;
    InitObjectEq(defaults);
    return &defaults.eq;
}

void ReleaseObjectEqIfNeutral(PlayListEntry* object, bool editorOpen)
{
    if (!object || !object->ple_EqBlock || editorOpen)
        return;
    const EqRecord& eq = object->ple_EqBlock->eq;
    if ((eq.Flags() & EQ_F_DISPLAY) || EqBandsActive(eq.bands, 4) || std::fabs(eq.outputGain) > 0.0001f ||
        !BandsAreDefaults(eq))
        return;
    FreeObjectEq(object);
}

DynamicsRecord* GetObjectDynamics(PlayListEntry* object, int32_t mode, const DynamicsRecord* source,
                                  int32_t sampleRate)
{
    if (object && object->ple_DynamicsBlock)
        return &object->ple_DynamicsBlock->dyn;
    if (mode == -1)
        return const_cast<DynamicsRecord*>(&DefaultDynamics()); // shared, read by the caller only
    if (!object || (mode != 1 && mode != 2))
        return nullptr;
    auto* block = new (std::nothrow) ObjectDynamicsBlock;
    if (!block)
        return nullptr;
    block->dyn = source ? *source : DefaultDynamics();
    if (mode == 2)
        RetainDistortionTable(block->dyn.distortionTable);
    else
    {
        block->dyn.distortionTable = nullptr;
        block->dyn.params.Prepare(sampleRate, 2, GetEngineSampleFormat(), true);
    }
    object->ple_DynamicsBlock = block;
    return &block->dyn;
}

void ReleaseObjectDynamicsIfDefault(PlayListEntry* object)
{
    if (!object || !object->ple_DynamicsBlock)
        return;
    DynamicsRecord& d = object->ple_DynamicsBlock->dyn;
    if (!(d.flags & DYN_F_DIST_ON) && d.distortionAmount == 0)
        ReleaseDistortionTable(&d);
    if (d.flags & (DYN_F_DIST_ON | DYN_F_DYN_ON))
        return;
    if (DynamicsRecordsDiffer(&d, &DefaultDynamics(), 0xFFFFFFFFu))
        return;
    ReleaseObjectDynamicsBlock(object);
}

MixerChannel& DefaultTrackChannel()
{
    static MixerChannel* const record = [] {
        auto* c = new MixerChannel; // lives for the program: channels copy it at any time
        InitMixerChannel(c);
        return c;
    }();
    return *record;
}

MixerChannel& DefaultMasterChannel()
{
    static MixerChannel* const record = [] {
        auto* c = new MixerChannel;
        InitMixerChannel(c);
        return c;
    }();
    return *record;
}

void InitTrackChannelDefaults(MixerChannel* channel, uint32_t flags, float centerReductionDb)
{
    if (!channel)
        return;
    const uint32_t masterMark = channel->mc_Flags & MC_F_MASTER_TRACK;
    const int32_t output = channel->mc_Output;
    // The engine data is freed here: the default record carries none, and forgetting the
    // pointers would lose the memory.
    ReleaseDistortionTable(&channel->mc_Dyn);
    FreeChannelEngine(channel);
    FreeChannelRenderBuffers(channel);
    CopyMixerChannel(channel, &DefaultTrackChannel());
    channel->mc_Output = output;
    channel->mc_Flags = masterMark | MC_F_TRACK | MC_F_EQ_OFF;
    channel->mc_SettingsBlock = nullptr;
    channel->mc_LinkedProject = nullptr;
    channel->mc_Plugins = nullptr;
    channel->mc_Routes = nullptr;
    channel->mc_Scratch = ChannelScratch{};
    channel->mc_Dyn.distortionTable = nullptr;
    if (!(flags & kKeepCenterReduction))
        channel->mc_CenterReduction = CenterReductionFromDb(centerReductionDb, channel->mc_CenterReduction);
}

void InitMasterChannelDefaults(MixerChannel* master, int32_t defaultOutput, bool firstTrackKind2)
{
    if (!master)
        return;
    const uint32_t masterMark = master->mc_Flags & MC_F_MASTER_TRACK;
    ReleaseDistortionTable(&master->mc_Dyn);
    FreeChannelEngine(master);
    CopyMixerChannel(master, &DefaultMasterChannel());
    master->mc_Flags = (master->mc_Flags & ~(MC_F_MASTER_TRACK | MC_F_FIRST_TRACK_KIND2)) | masterMark |
                       (firstTrackKind2 ? MC_F_FIRST_TRACK_KIND2 : 0u);
    master->mc_Volume2 = master->mc_Volume;
    master->mc_Output = defaultOutput;
    master->mc_SettingsBlock = nullptr;
    master->mc_Scratch = ChannelScratch{};
    master->mc_Dyn.distortionTable = nullptr;
}

void ApplyChannelToMaster(MixerChannel* master, MixerChannel* source, uint32_t flags)
{
    if (!master || !source || master == source)
        return;
    master->mc_Flags = (source->mc_Flags & ~MC_F_MASTER_TRACK) | (master->mc_Flags & MC_F_MASTER_TRACK);
    // The equaliser's settings and filter states; the master's own copy of the last settings
    // (engine data) stays.
    master->mc_Eq = source->mc_Eq;
    master->mc_Volume = source->mc_Volume;
    master->mc_Volume2 = source->mc_Volume2;
    if (!(flags & ApplyKeepMasterOutput))
        master->mc_Output = source->mc_Output;
    if (flags & ApplyMoveChains)
    {
        master->mc_Plugins = source->mc_Plugins;
        source->mc_Plugins = nullptr;
        master->mc_DxChains[0] = source->mc_DxChains[0];
        master->mc_DxChains[1] = source->mc_DxChains[1];
        source->mc_DxChains[0] = source->mc_DxChains[1] = nullptr;
        master->mc_Effects = source->mc_Effects;
        master->mc_EffectCount = source->mc_EffectCount;
        source->mc_Effects = nullptr;
        source->mc_EffectCount = 0;
    }
}

MixerChannel* GetMasterChannel(ProjektInfo* project, int32_t bus, bool force)
{
    if (!project || (project->pi_Kind == PI_KIND_WAVE && !force) || (bus > 0 && bus != 65535))
        return nullptr;
    if (!project->pi_MasterChannel)
    {
        auto* master = new (std::nothrow) MixerChannel;
        if (!master)
            return nullptr;
        InitMixerChannel(master);
        project->pi_MasterChannel = master;
    }
    return project->pi_MasterChannel;
}

MixerChannel* GetMasterChannelForOutput(ProjektInfo* project, int32_t output)
{
    MixerChannel* master = project ? project->pi_MasterChannel : nullptr;
    return master && master->mc_Output == output ? master : nullptr;
}

void PrepareProjectDynamics(ProjektInfo* project, bool freeEngine)
{
    if (!project)
        return;
    const int32_t rate = project->pi_SampleRate;
    auto prepare = [&](MixerChannel* channel) {
        if (!channel)
            return;
        if (freeEngine)
            FreeChannelEngineData(channel, 0, false);
        ReleaseDistortionTable(&channel->mc_Dyn);
        channel->mc_Dyn.params.Prepare(rate, 0, GetEngineSampleFormat(), true);
    };
    for (ListNode* node = GetHead(&project->pi_Tracks); node; node = GetSucc(node))
        prepare(static_cast<SampleInfo*>(node)->si_MixerChannel);
    if (MixerChannel* master = project->pi_MasterChannel)
    {
        prepare(master);
        master->mc_DxChains[0] = master->mc_DxChains[1] = nullptr;
    }
}

void FreeProjectChannels(ProjektInfo* project)
{
    if (!project)
        return;
    bool masterIsTrackRecord = false;
    for (ListNode* node = GetHead(&project->pi_Tracks); node; node = GetSucc(node))
    {
        MixerChannel* channel = static_cast<SampleInfo*>(node)->si_MixerChannel;
        masterIsTrackRecord = masterIsTrackRecord || (channel && channel == project->pi_MasterChannel);
        FreeChannelEngineData(channel, FreeEngineRecord | FreeEngineRenderBuffers, true);
    }
    // The master track's own record belongs to its track: its engine data went above, the
    // record stays with the track.
    if (masterIsTrackRecord)
        project->pi_MasterChannel = nullptr;
    if (MixerChannel* master = project->pi_MasterChannel)
    {
        ReleaseDistortionTable(&master->mc_Dyn);
        master->mc_Flags |= MC_F_FREEING;
        FreeChannelEngine(master);
        delete master;
        project->pi_MasterChannel = nullptr;
    }
}

void ReleaseObjectDynamicsBlock(PlayListEntry* object)
{
    if (!object || !object->ple_DynamicsBlock)
        return;
    ReleaseDistortionTable(&object->ple_DynamicsBlock->dyn);
    delete object->ple_DynamicsBlock;
    object->ple_DynamicsBlock = nullptr;
}

bool CopyObjectEqBlock(PlayListEntry* target, const PlayListEntry* source)
{
    if (!target || !source || !source->ple_EqBlock)
        return false;
    target->ple_EqBlock = new (std::nothrow) ObjectEqBlock(*source->ple_EqBlock);
    return target->ple_EqBlock != nullptr;
}

bool CopyObjectDynamicsBlock(PlayListEntry* target, const PlayListEntry* source, int32_t mode)
{
    if (!target || !source || !source->ple_DynamicsBlock)
        return false;
    target->ple_DynamicsBlock = nullptr;
    // The copy for an undo step (mode 2) shares the table; an ordinary copy builds its own.
    return GetObjectDynamics(target, mode == 2 ? 2 : 1, &source->ple_DynamicsBlock->dyn, 0) != nullptr;
}
} // namespace halmora

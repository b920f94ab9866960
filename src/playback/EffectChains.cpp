#include "playback/EffectChains.h"

#include "effects/BuiltinWrappers.h"
#include "effects/EffectSetup.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/EffectChainInsert.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "playback/PlayState.h"
#include "platform/kernel/Threads.h"
#include "model/store/seams/DevicesServices.h"

#include <algorithm>

namespace halmora
{
int32_t EngineBlockFrames()
{
    return 4096; // the longest block the units ask for (PlaybackSetupSettings::maxFrames)
}

bool EngineRuns()
{
    return GetPlayStateWords().playing != 0;
}

// The engine renders between two blocks only while it plays; the wait ends when it stopped.
bool WaitUntilEngineIdle(int32_t polls)
{
    for (int32_t i = 0; i < polls && EngineRuns(); ++i)
        Sleep(10);
    return !EngineRuns();
}

namespace
{
// The chain's entries that hold members, as one insert.
std::unique_ptr<ChannelInsert> InsertOfChains(IAudioEffect* const* chains, int32_t count)
{
    std::vector<IAudioEffect*> stages;
    for (int32_t i = 0; chains != nullptr && i < count; ++i)
        if (chains[i] != nullptr && chains[i]->GetEffectCount() > 0)
            stages.push_back(chains[i]);
    if (stages.empty())
        return nullptr;
    return std::make_unique<EffectChainInsert>(stages.data(), static_cast<int32_t>(stages.size()));
}

// The master chain's members in order: each wrapper a step of its section, each run of other
// members one insert.
void BuildMasterSteps(IAudioEffect* chain, ChannelEffectSet& set)
{
    std::vector<IAudioEffect*> run;
    const auto flush = [&] {
        if (run.empty())
            return;
        set.inserts.push_back(std::make_unique<EffectChainInsert>(run.data(), static_cast<int32_t>(run.size())));
        set.table.push_back(set.inserts.back().get());
        set.steps.push_back({kStepEffects, nullptr, set.inserts.back().get()});
        run.clear();
    };
    for (int32_t i = 0, n = chain->GetEffectCount(); i < n; ++i)
    {
        IAudioEffect* member = chain->GetEffectAt(i);
        if (member == nullptr)
            continue;
        if (auto* wrapper = dynamic_cast<CTavFXWrapper*>(member))
        {
            flush();
            set.steps.push_back({static_cast<uint8_t>(wrapper->GetBlockId()), member, nullptr});
        }
        else
            run.push_back(member);
    }
    flush();
}
} // namespace

void PrepareChannelEffects(ProjektInfo* project, SampleInfo& record, MixerChannel* channel,
                           const std::vector<PlayListEntry*>& objects, ChannelEffectSet& set)
{
    ReleaseChannelEffects(set);
    for (PlayListEntry* o : objects)
        if (std::unique_ptr<ChannelInsert> insert = InsertOfChains(o->ple_EffectChain, o->ple_EffectCount))
        {
            set.objects.emplace_back(o, insert.get());
            set.inserts.push_back(std::move(insert));
        }
    std::sort(set.objects.begin(), set.objects.end());
    if (channel == nullptr)
        return;
    if (channel->mc_Flags & MC_F_MASTER_TRACK)
    {
        int32_t count = 0;
        if (GetMasterChains(project, &count) == nullptr)
            InitProjectMasterChain(project);
        IAudioEffect** master = GetMasterChains(project, &count);
        if (master == nullptr || count < 1 || master[0] == nullptr)
            return;
        BuildMasterSteps(master[0], set);
    }
    else if (std::unique_ptr<ChannelInsert> insert = InsertOfChains(record.si_EffectChains, record.si_EffectChainCount))
    {
        set.table.push_back(insert.get());
        set.inserts.push_back(std::move(insert));
    }
    else
        return;
    set.channel = channel;
    set.previous = channel->mc_Effects;
    set.previousCount = channel->mc_EffectCount;
    channel->mc_Effects = set.table.empty() ? nullptr : set.table.data();
    channel->mc_EffectCount = static_cast<int32_t>(set.table.size());
}

void ReleaseChannelEffects(ChannelEffectSet& set)
{
    if (set.channel != nullptr)
    {
        set.channel->mc_Effects = set.previous;
        set.channel->mc_EffectCount = set.previousCount;
    }
    set.channel = nullptr;
    set.previous = nullptr;
    set.previousCount = 0;
    set.steps.clear();
    set.table.clear();
    set.objects.clear();
    set.inserts.clear();
}

ChannelInsert* FindObjectEffects(const ChannelEffectSet& set, const PlayListEntry& object)
{
    const auto it = std::lower_bound(set.objects.begin(), set.objects.end(), &object,
                                     [](const auto& entry, const PlayListEntry* o) { return entry.first < o; });
    return it != set.objects.end() && it->first == &object ? it->second : nullptr;
}
} // namespace halmora

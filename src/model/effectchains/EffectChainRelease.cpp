#include "model/effectchains/EffectChainRelease.h"

#include "model/base/EngineLocks.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace
{
// Chains given up while the engine may still render them, released when it is idle.
std::mutex g_pendingLock;
std::vector<IAudioEffect*> g_pendingReleases;
} // namespace

// Releases a chain that a render thread may have been using: at once when the engine is idle
// (or becomes idle within a second), else once it is.
void ReleaseChainWhenIdle(IAudioEffect* chain)
{
    if (chain == nullptr)
        return;
    const halmora::seams::PlaybackServices& engine = halmora::seams::Playback();
    if (!engine.isPlaying() || engine.waitForEngineIdle(100))
    {
        if (chain->Release() > 0)
            chain->ReopenEditor(nullptr); // others still hold it: the editor leaves it
        return;
    }
    std::lock_guard<std::mutex> hold(g_pendingLock);
    g_pendingReleases.push_back(chain);
}

// Takes every entry of an array out under the play lock and releases the chains after it.
void TakeChainEntries(IAudioEffect** array, int32_t count, std::vector<IAudioEffect*>& taken)
{
    LockPlay play(true);
    for (int32_t i = 0; array != nullptr && i < count; ++i)
    {
        if (array[i] != nullptr)
            taken.push_back(array[i]);
        array[i] = nullptr;
    }
}

void ReleaseTakenChains(std::vector<IAudioEffect*>& taken)
{
    for (IAudioEffect* chain : taken)
        ReleaseChainWhenIdle(chain);
    taken.clear();
}

int32_t ReleasePendingEffectChains()
{
    std::vector<IAudioEffect*> due;
    {
        std::lock_guard<std::mutex> hold(g_pendingLock);
        if (g_pendingReleases.empty() || halmora::seams::Playback().isPlaying())
            return static_cast<int32_t>(g_pendingReleases.size());
        due.swap(g_pendingReleases);
    }
    for (IAudioEffect* chain : due)
        if (chain->Release() > 0)
            chain->ReopenEditor(nullptr);
    return 0;
}

namespace
{
void FreeArray(IAudioEffect**& array, LONG& count)
{
    std::vector<IAudioEffect*> taken;
    TakeChainEntries(array, count, taken);
    ReleaseTakenChains(taken);
    std::free(array);
    array = nullptr;
    count = 0;
}
} // namespace

void FreeMasterChains(ProjektInfo* project)
{
    if (project != nullptr && project->pi_MasterEffects != nullptr)
        FreeArray(project->pi_MasterEffects, project->pi_MasterEffectCount);
}

void FreeObjectChains(PlayListEntry* object)
{
    if (object == nullptr || object->ple_EffectChain == nullptr)
        return;
    FreeArray(object->ple_EffectChain, object->ple_EffectCount);
    object->ple_Flags2 &= ~PLE_F2_EFFECTS;
}

void FreeTrackChannelChains(SampleInfo* track, int32_t type)
{
    if (track == nullptr || track->si_EffectChains == nullptr)
        return;
    bool kept = false;
    std::vector<IAudioEffect*> taken;
    {
        LockPlay play(true);
        for (int32_t i = 0; i < track->si_EffectChainCount; ++i)
        {
            IAudioEffect* chain = track->si_EffectChains[i];
            if (chain == nullptr)
                continue;
            if (type != 0)
            {
                chain->BeginEffectWalk();
                IAudioEffect* member = chain->FindEffect(type, 8 | 0x40);
                chain->EndEffectWalk();
                if (member != nullptr)
                    chain->RemoveEffect(member, true);
                if (chain->GetEffectCount() > 0)
                {
                    kept = true;
                    continue;
                }
            }
            track->si_EffectChains[i] = nullptr;
            taken.push_back(chain);
        }
    }
    ReleaseTakenChains(taken);
    if (!kept)
    {
        std::free(track->si_EffectChains);
        track->si_EffectChains = nullptr;
        track->si_EffectChainCount = 0;
    }
}

IAudioEffect** CloneEffectArray(IAudioEffect* const* effects, int32_t count, uint32_t cloneFlags)
{
    if (effects == nullptr || count <= 0) return nullptr;
    auto** copy = static_cast<IAudioEffect**>(std::calloc(static_cast<size_t>(count), sizeof(IAudioEffect*)));
    if (copy == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        if (effects[i] == nullptr) continue;
        copy[i] = effects[i]->Clone(cloneFlags);
        if (copy[i] == nullptr)
        {
            for (int32_t k = 0; k < i; ++k)
                if (copy[k] != nullptr) copy[k]->Release();
            std::free(copy);
            return nullptr;
        }
    }
    return copy;
}

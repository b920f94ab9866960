#include "effects/EffectArrayOps.h"

#include "effects/AudioHost.h"
#include "effects/HostAccess.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/effectchains/EffectTypes.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/projects/ProjektLists.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/EffectsServices.h"
#include "platform/base/Pending.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kOwnerObject = 2;
constexpr int32_t kOwnerTrack = 3;
constexpr int32_t kOwnerMaster = 4;

// The plain effects of an entry, sub-chains walked into; containers are their own editors.
void CollectEditorEffects(IAudioEffect* effect, std::vector<IAudioEffect*>& out)
{
    if (effect->GetEffectClass() != AE_CLASS_CHAIN)
    {
        out.push_back(effect);
        return;
    }
    const int32_t count = effect->GetEffectCount();
    for (int32_t i = 0; i < count; ++i)
        if (IAudioEffect* member = effect->GetEffectAt(i)) CollectEditorEffects(member, out);
}

int32_t TrackIndexOf(const ProjektInfo* project, const SampleInfo* track)
{
    if (track != nullptr) return track->si_Index;
    // The master's editors open for the master track.
    if (project != nullptr)
        for (ListNode* t = GetHead(&project->pi_Tracks); t != nullptr; t = GetSucc(t))
        {
            const auto* candidate = static_cast<const SampleInfo*>(t);
            if (candidate->si_MixerChannel != nullptr &&
                candidate->si_MixerChannel == project->pi_MasterChannel)
                return candidate->si_Index;
        }
    return -1;
}
} // namespace

int32_t ReopenArrayEffectEditors(ProjektInfo* project, IAudioEffect** effects, int32_t count,
                                 int32_t ownerKind, SampleInfo* track, PlayListEntry*)
{
    EffectEditorContext context;
    context.ownerKind = ownerKind;
    context.trackIndex = ownerKind == kOwnerMaster && track == nullptr ? TrackIndexOf(project, nullptr)
                                                                       : TrackIndexOf(project, track);
    context.project = project;
    int32_t opened = 0;
    std::vector<IAudioEffect*> members;
    for (int32_t i = 0; effects != nullptr && i < count; ++i)
    {
        IAudioEffect* entry = effects[i];
        if (entry == nullptr) continue;
        entry->BeginEffectWalk();
        members.clear();
        CollectEditorEffects(entry, members);
        // An opening may set the bit again (an editor that re-stores itself): the walk then
        // starts over, but no more often than the entry has effects, so it always ends.
        size_t restarts = 0;
        for (size_t k = 0; k < members.size(); ++k)
        {
            IAudioEffect* e = members[k];
            if (e->QueryCapability(0) == 0 || e->TestModeBits(AE_MODE_EDITOR_OPEN) == 0) continue;
            if (!halmora::seams::Effects().openEffectEditor(e, context)) continue;
            ++opened;
            e->ClearModeBits(AE_MODE_EDITOR_OPEN);
            if (e->TestModeBits(AE_MODE_EDITOR_OPEN) != 0 && restarts < members.size())
            {
                ++restarts;
                k = static_cast<size_t>(-1);
            }
        }
        entry->EndEffectWalk();
    }
    return opened;
}

int32_t ReopenObjectEffectEditors(ProjektInfo* project, PlayListEntry* object)
{
    if (object == nullptr) return 0;
    // The plug-in array's editors come with the plug-in host.
    return ReopenArrayEffectEditors(project, object->ple_EffectChain, object->ple_EffectCount, kOwnerObject,
                                    nullptr, object);
}

int32_t ReopenTrackEffectEditors(ProjektInfo* project, SampleInfo* track, bool withObjects)
{
    if (track == nullptr) return 0;
    int32_t opened = ReopenArrayEffectEditors(project, track->si_EffectChains, track->si_EffectChainCount,
                                              kOwnerTrack, track, nullptr);
    if (withObjects)
        for (ListNode* o = GetHead(&track->si_Objects); o != nullptr; o = GetSucc(o))
            opened += ReopenObjectEffectEditors(project, static_cast<PlayListEntry*>(o));
    return opened;
}

int32_t ReopenEffectEditorsAfterLoad(ProjektInfo* project, bool withTracks, bool withObjects)
{
    if (!IsPLProjekt(project)) return 0;
    int32_t opened = ReopenArrayEffectEditors(project, project->pi_MasterEffects,
                                              project->pi_MasterEffectCount, kOwnerMaster, nullptr, nullptr);
    if (withTracks)
        for (ListNode* t = GetHead(&project->pi_Tracks); t != nullptr; t = GetSucc(t))
            opened += ReopenTrackEffectEditors(project, static_cast<SampleInfo*>(t), withObjects);
    return opened;
}

bool OnTrackChangedForEffects(ProjektInfo* project, SampleInfo* track, int32_t changeType)
{
    const bool update = changeType == 1 || changeType == 2 || changeType == 5;
    if (!update && changeType != 3) return false;
    std::vector<IAudioEffect*> effects;
    const auto tell = [&](SampleInfo* t)
    {
        for (int32_t i = 0; t->si_EffectChains != nullptr && i < t->si_EffectChainCount; ++i)
        {
            IAudioEffect* chain = t->si_EffectChains[i];
            if (chain == nullptr) continue;
            chain->BeginEffectWalk();
            effects.clear();
            CollectEditorEffects(chain, effects);
            for (IAudioEffect* e : effects)
                if (update)
                    e->SendEditorUpdate(t->si_Index);
                else
                    e->SendEditorRefresh();
            chain->EndEffectWalk();
        }
    };
    if (track != nullptr)
        tell(track);
    else if (project != nullptr)
        for (ListNode* t = GetHead(&project->pi_Tracks); t != nullptr; t = GetSucc(t))
            tell(static_cast<SampleInfo*>(t));
    if (update)
        if (CMultiSelectAccess* cache = CAudioHost::Instance().GetTrackCacheOwner()) cache->ClearTrackCache();
    return true;
}

IAudioEffect* CreateTwinLocked(IAudioEffect** slot)
{
    LockPlay play(true);
    if (!play.IsHeld() || slot == nullptr || *slot == nullptr) return nullptr;
    return (*slot)->CreateTwin(nullptr);
}

IAudioEffect* CreateTwinInChainLocked(IAudioEffect* effect, IAudioEffect* chain)
{
    LockPlay play(true);
    return play.IsHeld() && effect != nullptr ? effect->CreateTwinInChain(chain) : nullptr;
}

bool DeleteTwinLocked(IAudioEffect* effect)
{
    LockPlay play(true);
    return play.IsHeld() && effect != nullptr && effect->DeleteTwin() >= 0;
}

IAudioEffect* RevertToTwinLocked(IAudioEffect** slot)
{
    LockPlay play(true);
    if (!play.IsHeld() || slot == nullptr || *slot == nullptr) return nullptr;
    return (*slot)->RevertToTwin();
}

void ReleaseEffectList(GlobalEffectList* list)
{
    if (list == nullptr) return;
    for (int32_t i = 0; list->effects != nullptr && i < list->count; ++i)
        if (list->effects[i] != nullptr) list->effects[i]->Release();
    std::free(list->effects);
    list->effects = nullptr;
    list->count = 0;
}

void SetDataBufferDouble(IAudioEffect* effect, int32_t bufferId, double value)
{
    if (effect == nullptr) return;
    int32_t size = 0;
    if (void* data = effect->GetDataBuffer(bufferId, &size, 0, nullptr, nullptr, 0);
        data != nullptr && size == 8)
        std::memcpy(data, &value, sizeof value);
    effect->ReleaseDataBuffer(bufferId);
}

bool IsContextKind2To5(int32_t kind)
{
    return kind >= 2 && kind <= 5;
}

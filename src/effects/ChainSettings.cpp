// Settings of a chain as a whole: its state blob (the members' blobs in order) and the merge
// of another chain's configuration into this one.
#include "effects/AudioEffChain.h"

#include <algorithm>

namespace chainsettings_detail
{
// Reverbs and echoes of every variant count as one kind when settings are merged.
int32_t TypeKey(int32_t type)
{
    if (type >= 21 && type <= 39)
        return 21;
    if (type >= 40 && type <= 59)
        return 40;
    return type;
}

// The effects of a chain in order, the members of sub-chains in place of the sub-chains and
// proxies by their inner effects.
void CollectLeaves(IAudioEffect* chain, std::vector<IAudioEffect*>& out)
{
    for (int32_t i = 0, n = chain->GetEffectCount(); i < n; ++i)
    {
        IAudioEffect* e = chain->GetEffectAt(i);
        if (e == nullptr)
            continue;
        if (e->GetEffectClass() == AE_CLASS_CHAIN)
            CollectLeaves(e, out);
        else if (e->GetEffectClass() == AE_CLASS_PROXY && e->GetInnerEffect() != nullptr)
            out.push_back(e->GetInnerEffect());
        else
            out.push_back(e);
    }
}

IAudioEffect* FindLeafByKey(IAudioEffect* chain, int32_t key)
{
    if (chain == nullptr)
        return nullptr;
    std::vector<IAudioEffect*> leaves;
    CollectLeaves(chain, leaves);
    for (IAudioEffect* e : leaves)
        if (TypeKey(e->GetEffectType()) == key)
            return e;
    return nullptr;
}

// The direct member of a chain that is, or holds, an effect.
IAudioEffect* TopLevelOf(IAudioEffect* chain, IAudioEffect* effect)
{
    for (int32_t i = 0, n = chain->GetEffectCount(); i < n; ++i)
    {
        IAudioEffect* e = chain->GetEffectAt(i);
        if (e == effect)
            return e;
        if (e != nullptr && e->GetEffectClass() == AE_CLASS_CHAIN)
        {
            std::vector<IAudioEffect*> leaves;
            CollectLeaves(e, leaves);
            if (std::find(leaves.begin(), leaves.end(), effect) != leaves.end())
                return e;
        }
    }
    return nullptr;
}

// Whether a merge leaves a source effect out: flag 1 keeps only modified effects, flag 0x2000
// only those with effect flag 0x4000 or 0x8000, both together either.
bool SkipOnMerge(IAudioEffect* e, uint32_t flags)
{
    const bool modifiedOnly = (flags & 1) != 0;
    const bool markedOnly = (flags & 0x2000) != 0;
    if (modifiedOnly && markedOnly)
        return e->TestEffectFlags(0xC000) == 0 && !e->TakeModified(true);
    if (modifiedOnly)
        return !e->TakeModified(true);
    if (markedOnly)
        return e->TestEffectFlags(0xC000) == 0;
    return false;
}

// Puts fresh in old's place inside a chain (or its sub-chain) with a reference of its own.
void ReplaceWithReference(IAudioEffect* chain, IAudioEffect* old, IAudioEffect* fresh)
{
    fresh->Clone(0);
    if (chain->ReplaceEffectWith(old, fresh, true, true) == nullptr)
        fresh->Release();
}
} // namespace chainsettings_detail

const int32_t* CAudioEffChain::GetStateBlob(int32_t* count)
{
    std::vector<std::vector<int32_t>> blobs;
    const std::vector<IAudioEffect*> members = GetMembers();
    for (IAudioEffect* e : members)
    {
        int32_t n = 0;
        const int32_t* blob = e->GetStateBlob(&n);
        if (blob == nullptr)
            break;
        // A blob of three words or fewer holds nothing of the member: four zero-type words
        // keep its place.
        if (n <= 3)
            blobs.push_back({4, 0, 0, 0});
        else
            blobs.emplace_back(blob, blob + n);
        e->FreeStateBlob();
    }
    if (blobs.size() != members.size())
    {
        if (count != nullptr)
            *count = 0;
        return nullptr;
    }
    int32_t sum = 0;
    for (const auto& b : blobs)
        sum += static_cast<int32_t>(b.size());
    const int32_t memberCount = static_cast<int32_t>(blobs.size());
    stateBlob_.assign({sum + memberCount + 5, GetEffectType(), static_cast<int32_t>(GetMode()), memberCount, sum});
    for (int32_t j = 0; j < memberCount; ++j)
    {
        stateBlob_.push_back(j);
        stateBlob_.insert(stateBlob_.end(), blobs[static_cast<size_t>(j)].begin(), blobs[static_cast<size_t>(j)].end());
    }
    if (count != nullptr)
        *count = stateBlob_[0];
    return stateBlob_.data();
}

int32_t CAudioEffChain::SetStateBlob(const int32_t* blob, int32_t count)
{
    if (blob == nullptr)
        return AE_ERR_NULL;
    if (count < 5 || blob[0] < 5 || blob[0] > count || blob[1] != GetEffectType())
        return AE_ERR_FAILED;
    const int32_t n = blob[0];
    const int32_t members = blob[3];
    if (members < 0 || blob[4] < 0 || static_cast<int64_t>(members) + blob[4] + 5 != n)
        return AE_ERR_FAILED;
    // The entries must fill the blob exactly before any member is made: j, then a blob whose
    // first word is its own length.
    int32_t at = 5;
    for (int32_t j = 0; j < members; ++j)
    {
        if (n - at < 2 || blob[at] != j || blob[at + 1] < 1 || blob[at + 1] > n - at - 1)
            return AE_ERR_FAILED;
        at += 1 + blob[at + 1];
    }
    if (at != n)
        return AE_ERR_FAILED;
    SetMode(static_cast<uint32_t>(blob[2]), true);
    at = 5;
    for (int32_t j = 0; j < members; ++j)
    {
        const int32_t* entry = blob + at + 1;
        const int32_t length = entry[0];
        at += 1 + length;
        IAudioEffect* member = length >= 2 ? CreateAudioEffect(entry[1], &format_, 0) : nullptr;
        if (member == nullptr)
            return AE_ERR_FAILED;
        const int32_t r = member->SetStateBlob(entry, length);
        if (r != 0)
        {
            member->Release();
            return j + 1 == members ? r : AE_ERR_FAILED;
        }
        AddEffect(member);
    }
    return 0;
}

int32_t CAudioEffChain::CopySettingsFrom(IAudioEffect* source, uint32_t flags)
{
    using namespace chainsettings_detail;
    if (source == nullptr)
        return AE_ERR_NULL;
    if (source == this)
        return 0;
    if ((flags & 3) == 3)
        flags &= ~1u;
    if (source->GetEffectClass() != AE_CLASS_CHAIN)
    {
        // A single effect's settings go to this chain's effect of its type.
        BeginEffectWalk();
        IAudioEffect* own = FindEffect(source->GetEffectType(), 0x40);
        EndEffectWalk();
        return own != nullptr ? own->CopySettingsFrom(source, flags) : AE_ERR_NOT_IN_CHAIN;
    }
    if (flags & 0x10)
    {
        // Only the chain's own parameters.
        source->Lock(3);
        for (int32_t i = 0; i < GetParameterCount(); ++i)
            if (source->GetParameterRange(i, nullptr, nullptr, nullptr) != 0)
                SetParameterValue(i, source->GetParameterValue(i), false);
        source->Unlock(3);
        ParameterChanged(-1);
        return 0;
    }
    IAudioEffect* clone = source->Clone(0x14);
    if (clone == nullptr || clone->GetEffectClass() != AE_CLASS_CHAIN)
    {
        if (clone != nullptr)
            clone->Release();
        return AE_ERR_FAILED;
    }
    // The source's effects take this chain's effect of their kind (with the source's settings
    // unless flag 4 keeps this chain's); what the merge leaves out goes or stays by the flags.
    std::vector<IAudioEffect*> cloneLeaves;
    CollectLeaves(clone, cloneLeaves);
    int32_t tempoKept = 0;
    for (IAudioEffect* item : cloneLeaves)
    {
        const int32_t type = item->GetEffectType();
        const bool tempo = type == 148 || type == 149;
        const bool skip = SkipOnMerge(item, flags);
        IAudioEffect* own = FindLeafByKey(this, TypeKey(type));
        if (own != nullptr)
        {
            if (!(flags & 4))
            {
                own->CopySettingsFrom(item, flags);
                ReplaceWithReference(clone, item, own);
            }
            else if (skip || ((flags & 0x80) && tempo))
            {
                ReplaceWithReference(clone, item, own);
            }
        }
        else if ((flags & 8) || skip || ((flags & 0x80) && tempo))
        {
            if (clone->RemoveEffect(item, true) < 0 && tempo)
                ++tempoKept;
        }
    }
    if (!(flags & 4))
    {
        // This chain's effects the source lacks keep their place before the nearest following
        // effect the merge holds, else at the end.
        IAudioEffect* twin = source->GetTwinReference();
        const bool modified = TakeModified(false);
        std::vector<IAudioEffect*> ownLeaves;
        CollectLeaves(this, ownLeaves);
        for (size_t i = 0; i < ownLeaves.size(); ++i)
        {
            const int32_t key = TypeKey(ownLeaves[i]->GetEffectType());
            if (FindLeafByKey(clone, key) != nullptr || (modified && FindLeafByKey(twin, key) != nullptr))
                continue;
            IAudioEffect* anchor = nullptr;
            for (size_t k = i + 1; k < ownLeaves.size() && anchor == nullptr; ++k)
                if (IAudioEffect* held = FindLeafByKey(clone, TypeKey(ownLeaves[k]->GetEffectType())))
                    anchor = TopLevelOf(clone, held);
            ownLeaves[i]->Clone(0);
            clone->InsertEffect(ownLeaves[i], anchor, anchor == nullptr);
        }
        if (twin != nullptr)
            twin->Release();
    }
    RemoveAllEffects(false);
    for (int32_t i = 0, n = clone->GetEffectCount(); i < n; ++i)
    {
        IAudioEffect* e = clone->GetEffectAt(i);
        if (e == nullptr || (e->GetEffectType() == 150 && tempoKept >= 2))
            continue;
        e->Clone(0);
        AddEffect(e);
    }
    clone->Release();
    return 0;
}

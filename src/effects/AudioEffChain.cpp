#include "effects/AudioEffChain.h"

#include "effects/EffectSetup.h"

#include <algorithm>
#include <chrono>
#include <thread>

CAudioEffChain::CAudioEffChain(const EffectFormat* format)
    : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE, format)
{
    SetEffectType(1);
}

CAudioEffChain::~CAudioEffChain()
{
    if (inputBuffers_)
        inputBuffers_->SetAttachedObject(nullptr);
    // Members still in the list were released by Release; what waits is freed now, forced:
    // nothing can walk a chain that is being destroyed.
    while (IAudioEffect* e = list_.GetFirst(0))
    {
        list_.RemoveCurrent(false, 0);
        e->Release();
    }
    while (IAudioEffect* e = list_.GetFirstRemoved(0))
    {
        list_.TakeCurrentRemoved(0);
        if (e->GetRefCount() == 0)
            e->Release(true);
        else
            e->ClearStateFlag(EFFECT_STATIC); // its holder's last Release deletes it
    }
}

int32_t CAudioEffChain::Release(bool forced)
{
    Lock(101);
    if ((!TestStateFlag(EFFECT_STATIC) && GetRefCount() == 1) || forced)
        RemoveAllEffects(false);
    Unlock(101);
    return CAudioEffect::Release(forced);
}

std::vector<IAudioEffect*> CAudioEffChain::GetMembers()
{
    std::vector<IAudioEffect*> members;
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext())
        members.push_back(e);
    EndEffectWalk();
    return members;
}

bool CAudioEffChain::SeekMember(IAudioEffect* effect)
{
    if (list_.GetCurrent() == effect)
        return true;
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext())
        if (e == effect)
            return true;
    return false;
}

void CAudioEffChain::Reset()
{
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext())
        e->Reset();
    EndEffectWalk();
    SetStateFlag(EFFECT_MODIFIED);
}

bool CAudioEffChain::SetActive(bool on, bool own, bool remember)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (own)
    {
        if (!on && IsActive() && TestStateFlag(EFFECT_LOCAL_PLAYING))
            LocalPlayStop();
        selfSwitch_.fetch_add(1);
        CAudioEffect::SetActive(on, own, remember);
        selfSwitch_.fetch_sub(1);
        return true;
    }
    bool all = true;
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr && all; e = list_.GetNext())
        all = e->SetActive(on, false, remember);
    EndEffectWalk();
    return all;
}

bool CAudioEffChain::IsActive(bool recursive)
{
    if (!CAudioEffect::IsActive())
        return false;
    if (!recursive)
        return true;
    bool any = false;
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr && !any; e = list_.GetNext())
        any = e->IsActive(true);
    EndEffectWalk();
    return any;
}

bool CAudioEffChain::SetBypass(bool on, bool own, bool remember)
{
    if (own)
    {
        selfSwitch_.fetch_add(1);
        CAudioEffect::SetBypass(on, own, remember);
        selfSwitch_.fetch_sub(1);
        return true;
    }
    std::lock_guard<std::recursive_mutex> hold(lock_);
    bool all = true;
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr && all; e = list_.GetNext())
        all = e->SetBypass(on, false, remember);
    EndEffectWalk();
    return all;
}

bool CAudioEffChain::IsBypassed(bool recursive)
{
    if (CAudioEffect::IsBypassed() && !TestEffectFlags(AE_FLAG_NO_BYPASS))
        return true;
    if (!recursive)
        return false;
    bool all = list_.GetCount() > 0;
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr && all; e = list_.GetNext())
        all = e->IsBypassed(true);
    EndEffectWalk();
    return all;
}

bool CAudioEffChain::TakeModified(bool clear, bool recursive)
{
    bool modified = CAudioEffect::TakeModified(clear);
    if (!recursive)
        return modified;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext())
        modified = e->TakeModified(clear, true) || modified;
    EndEffectWalk();
    return modified;
}

void CAudioEffChain::PrepareForPlay(IAudioEffect* effect, int32_t inputFormat, int32_t outputFormat)
{
    if (TestStateFlag(EFFECT_GLOBAL_PLAYING) && !effect->TestStateFlag(EFFECT_GLOBAL_PLAYING))
    {
        EffectFormat copy = format_;
        effect->GlobalPlayStart(&copy);
    }
    if (TestStateFlag(EFFECT_LOCAL_PLAYING) && !effect->TestStateFlag(EFFECT_LOCAL_PLAYING))
    {
        if (IsLinkedChain())
        {
            effect->SetFormatValue(4, inputFormat);
            effect->SetFormatValue(5, outputFormat);
            ConnectMember(effect);
        }
        else
        {
            // The other chains run every member in the chain's input format.
            effect->SetFormatValue(4, inputFormat_);
            effect->SetFormatValue(5, inputFormat_);
        }
        effect->LocalPlayStart(0);
    }
}

void CAudioEffChain::GetJunctionFormats(IAudioEffect* anchor, bool after, int32_t& inputFormat,
                                        int32_t& outputFormat)
{
    inputFormat = inputFormat_;
    outputFormat = hostFormat_;
    BeginEffectWalk();
    IAudioEffect* side = anchor != nullptr && SeekMember(anchor) ? anchor : after ? list_.GetLast() : list_.GetFirst();
    EndEffectWalk();
    if (side == nullptr)
        return;
    side->GetFormatValue(after ? 5 : 4, &inputFormat);
    outputFormat = inputFormat;
}

int32_t CAudioEffChain::ConnectMember(IAudioEffect* member)
{
    EffectRenderSource record;
    record.kind = 5;
    record.link = this;
    record.member = member;
    return member->SetRenderContext(&record, std::max<int64_t>(startPosition_, 0), &CAudioEffChain::FillFromChain);
}

bool CAudioEffChain::IsLinkedChain()
{
    return GetProcessingKind() == AE_KIND_PULL && TestStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC);
}

int32_t CAudioEffChain::InsertEffect(IAudioEffect* effect, IAudioEffect* anchor, bool after)
{
    if (effect == nullptr)
        return AE_ERR_FAILED;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    StopCalc();
    // Only plain effects and derived chains of class 3 are tied to a channel count; sub-chains
    // and the other classes adapt to the chain.
    const int32_t effectClass = effect->GetEffectClass();
    if (GetEffectClass() == AE_CLASS_CHAIN && GetChainChannelCount() >= 2 &&
        (effectClass == AE_CLASS_PLAIN || effectClass == 3) && !effect->TestEffectFlags(AE_FLAG_MULTICHANNEL))
    {
        effect->Release(); // the caller's reference passes to the chain in every case
        return AE_ERR_NOT_POSSIBLE;
    }
    // A sub-chain (or another effect that is not plain or of class 3) that is a member already
    // moves: it leaves its old place and the chain gives up the reference it held there.
    const bool movable = GetEffectClass() == AE_CLASS_CHAIN && effectClass != AE_CLASS_PLAIN && effectClass != 3;
    if (movable && effect != anchor && SeekMember(effect))
    {
        RemoveEffect(effect, false);
        if (effect->GetRefCount() > 1)
            effect->Release();
    }
    if (effect->GetHost() == nullptr)
        effect->SetHost(GetHost());
    int32_t junctionIn = 0;
    int32_t junctionOut = 0;
    GetJunctionFormats(anchor, after, junctionIn, junctionOut);
    PrepareForPlay(effect, junctionIn, junctionOut);
    if (anchor != nullptr && SeekMember(anchor))
    {
        if (!after)
        {
            if (list_.GetPrev() == nullptr)
            {
                list_.AddHead(effect);
                SetStateFlag(EFFECT_MODIFIED);
                return 0;
            }
        }
        list_.InsertAfterCurrent(effect);
    }
    else if (after)
    {
        list_.AddTail(effect);
    }
    else
    {
        list_.AddHead(effect);
    }
    SetStateFlag(EFFECT_MODIFIED);
    return 0;
}

bool CAudioEffChain::MarkDeferred(IAudioEffect* effect, int32_t removedBefore)
{
    // Only a slot-0 caller defers; elsewhere the node went at once and the member must not be
    // left static (it would never be purged).
    const int32_t removedNow = list_.GetRemovedCount();
    if (removedBefore >= 0 && removedNow > removedBefore)
    {
        effect->SetStateFlag(EFFECT_STATIC);
        return true;
    }
    return false;
}

int32_t CAudioEffChain::RemoveEffect(IAudioEffect* effect, bool release)
{
    if (effect == nullptr)
        return AE_ERR_RANGE;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    BeginEffectWalk();
    const bool found = SeekMember(effect);
    if (!found)
    {
        EndEffectWalk();
        return AE_ERR_NOT_IN_CHAIN;
    }
    const bool deferred = release && effect->GetRefCount() == 1;
    const int32_t removedBefore = list_.GetRemovedCount();
    list_.RemoveCurrent(deferred);
    EndEffectWalk();
    if (deferred)
        MarkDeferred(effect, removedBefore);
    IAudioEffect* marking = effect;
    markerMember_.compare_exchange_strong(marking, nullptr);
    if (release)
        effect->Release();
    SetStateFlag(EFFECT_MODIFIED);
    return 0;
}

int32_t CAudioEffChain::RemoveEffectsByType(const int32_t* types, int32_t count, bool release)
{
    if (types == nullptr)
        return AE_ERR_RANGE;
    // One member a listed type: a type listed twice removes two.
    for (int32_t i = 0; i < count; ++i)
        if (IAudioEffect* e = FindEffect(types[i], 64))
            RemoveEffect(e, release);
    return 0;
}

int32_t CAudioEffChain::RemoveAllEffects(bool keepFormatMembers)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    StopCalc();
    FreeResources();
    for (IAudioEffect* e : GetMembers())
    {
        if (keepFormatMembers && (e->GetEffectType() == 15 || IsEffectOfFamily(e->GetEffectType(), 140)))
            continue;
        RemoveEffect(e, true);
    }
    SetStateFlag(EFFECT_MODIFIED);
    return 0;
}

int32_t CAudioEffChain::PurgeRemovedEffects()
{
    if (list_.GetRemovedCount() < 0)
        return AE_ERR_NOT_POSSIBLE;
    int32_t stayed = 0;
    IAudioEffect* e = list_.GetFirstRemoved();
    while (e != nullptr)
    {
        if (e->GetRefCount() != 0)
        {
            ++stayed;
            e = list_.GetNextRemoved();
            continue;
        }
        for (int i = 0; i < 999 && e->GetProcessDepth() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (e->GetProcessDepth() > 0)
        {
            // Still inside a processing call: it stays in the removed list for a later purge
            // instead of being dropped unreleased.
            ++stayed;
            e = list_.GetNextRemoved();
            continue;
        }
        list_.TakeCurrentRemoved();
        e->Release(true);
        e = list_.GetNextRemoved();
    }
    return stayed;
}

IAudioEffect* CAudioEffChain::GetEffectAt(int32_t index)
{
    IAudioEffect* found = nullptr;
    BeginEffectWalk();
    int32_t i = 0;
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext(), ++i)
        if (i == index)
        {
            found = e;
            break;
        }
    EndEffectWalk();
    return found;
}

IAudioEffect* CAudioEffChain::FindEffect(int32_t type, uint32_t flags)
{
    // A type of the stored order is compared by family, and created when no member has it.
    int32_t orderEntry = -1;
    if (!(flags & 0x60))
        for (size_t k = 0; k < order_.size() && orderEntry < 0; ++k)
            if (IsEffectOfFamily(type, order_[k]))
                orderEntry = static_cast<int32_t>(k);
    if (orderEntry >= 0)
        flags |= 0x10;
    const int32_t family = orderEntry >= 0 ? order_[static_cast<size_t>(orderEntry)] : type;
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext())
        if (IAudioEffect* found = MatchMember(e, type, family, flags))
            return found;
    if (orderEntry < 0)
        return nullptr;
    EffectFormat copy = format_;
    IAudioEffect* created = CreateAudioEffect(type, &copy, 0);
    if (created == nullptr)
        return nullptr;
    if ((flags & 8) && created->TestEffectFlags(AE_FLAG_HIDDEN))
    {
        created->Release();
        return nullptr;
    }
    // Before the first member placed after the type by the order; at the tail when only
    // earlier members exist; else at the head.
    const auto positionOf = [&](IAudioEffect* e) {
        for (size_t k = 0; k < order_.size(); ++k)
            if (IsEffectOfFamily(e->GetEffectType(), order_[k]))
                return static_cast<int32_t>(k);
        return -1;
    };
    IAudioEffect* before = nullptr;
    bool earlier = false;
    for (IAudioEffect* e : GetMembers())
    {
        const int32_t position = positionOf(e);
        if (position > orderEntry)
        {
            before = e;
            break;
        }
        if (position >= 0)
            earlier = true;
    }
    const int32_t r = before != nullptr ? InsertEffect(created, before, false)
                                        : InsertEffect(created, nullptr, earlier);
    return r < 0 ? nullptr : created;
}

IAudioEffect* CAudioEffChain::FindNextEffect(int32_t type, uint32_t flags)
{
    for (IAudioEffect* e = list_.GetNext(); e != nullptr; e = list_.GetNext())
        if (IAudioEffect* found = MatchMember(e, type, type, flags))
            return found;
    return nullptr;
}

IAudioEffect* CAudioEffChain::MatchMember(IAudioEffect* e, int32_t type, int32_t family, uint32_t flags)
{
    if ((flags & 8) && e->TestEffectFlags(AE_FLAG_HIDDEN) && !((flags & 0x400) && e->TestEffectFlags(AE_FLAG_FOUND_HIDDEN)))
        return nullptr;
    if ((flags & 0x20) && !e->IsProcessingEnabled())
        return nullptr;
    if (type == 4)
        return e;
    if (flags & 0x10)
        return IsEffectOfFamily(e->GetEffectType(), family) ? e : nullptr;
    if (e->GetEffectType() == type)
        return e;
    // A member that is not the type itself is asked in turn: a single effect answers for its
    // family, a sub-chain searches its members; containers of class 4 only with flag 0x100.
    // The inner searches never create members by their own stored order.
    if (e->GetEffectClass() == 4 && !(flags & 0x100))
        return nullptr;
    return e->FindEffect(type, flags | 0x40);
}

IAudioEffect* CAudioEffChain::ReplaceEffectWith(IAudioEffect* old, IAudioEffect* fresh, bool releaseOld,
                                                bool deferred)
{
    if (old == nullptr || fresh == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    StopCalc();
    BeginEffectWalk();
    if (!SeekMember(old))
    {
        // A sub-chain that holds the old member replaces it itself.
        IAudioEffect* done = nullptr;
        for (IAudioEffect* e = list_.GetFirst(); e != nullptr && done == nullptr; e = list_.GetNext())
            if (e->GetEffectClass() == AE_CLASS_CHAIN)
                done = e->ReplaceEffectWith(old, fresh, releaseOld, deferred);
        EndEffectWalk();
        SetStateFlag(EFFECT_MODIFIED);
        return done;
    }
    int32_t oldIn = 0;
    int32_t oldOut = 0;
    old->GetFormatValue(4, &oldIn);
    old->GetFormatValue(5, &oldOut);
    PrepareForPlay(fresh, oldIn, oldOut);
    const int32_t removedBefore = list_.GetRemovedCount();
    list_.ReplaceCurrent(fresh, deferred);
    EndEffectWalk();
    const bool wasDeferred = deferred && MarkDeferred(old, removedBefore);
    if (releaseOld)
    {
        if (!wasDeferred && old->TestStateFlag(EFFECT_LOCAL_PLAYING))
            old->LocalPlayStop();
        old->Release();
    }
    SetStateFlag(EFFECT_MODIFIED);
    return fresh;
}

int32_t CAudioEffChain::SwapEffects(IAudioEffect* a, IAudioEffect* b)
{
    if (a == nullptr || b == nullptr)
        return AE_ERR_FAILED;
    if (GetEffectClass() == 3)
        return AE_ERR_NOT_POSSIBLE;
    // Only plain members and derived chains of class 3 take part; sub-chains and the other
    // classes keep their places (and are skipped when the next member is looked for).
    std::vector<IAudioEffect*> members = GetMembers();
    std::erase_if(members, [](IAudioEffect* e) {
        const int32_t cls = e->GetEffectClass();
        return cls != AE_CLASS_PLAIN && cls != 3;
    });
    auto ia = std::find(members.begin(), members.end(), a);
    auto ib = std::find(members.begin(), members.end(), b);
    if (ia == members.end() || ib == members.end())
        return AE_ERR_FAILED;
    if (ia == ib)
    {
        ib = ia + 1;
        if (ib == members.end())
            return AE_ERR_FAILED;
    }
    IAudioEffect* first = ia < ib ? *ia : *ib;
    IAudioEffect* second = ia < ib ? *ib : *ia;
    first->Clone(0);
    second->Clone(0);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    StopCalc();
    // Exchanged in place (no deferral: the nodes stay, only their items change).
    const bool ok = ReplaceEffectWith(second, first, false, false) == first &&
                    ReplaceEffectWith(first, second, false, false) == second;
    first->Release();
    second->Release();
    return ok ? 0 : AE_ERR_FAILED;
}

int32_t CAudioEffChain::SetEffectOrder(const int32_t* types, int32_t count)
{
    order_.clear();
    if (types == nullptr || count <= 0)
        return AE_ERR_RANGE;
    order_.assign(types, types + count);
    return 0;
}

int32_t CAudioEffChain::GetEffectOrder(int32_t* types, int32_t capacity)
{
    for (int32_t i = 0; types != nullptr && i < capacity && i < static_cast<int32_t>(order_.size()); ++i)
        types[i] = order_[static_cast<size_t>(i)];
    return static_cast<int32_t>(order_.size());
}

int32_t CAudioEffChain::ApplyEffectOrder()
{
    if (order_.empty())
        return AE_ERR_RANGE;
    std::vector<IAudioEffect*> members = GetMembers();
    // Already in order: each member matches an entry after the previous member's entry.
    size_t entry = 0;
    bool inOrder = true;
    for (IAudioEffect* e : members)
    {
        size_t k = entry;
        while (k < order_.size() && !IsEffectOfFamily(e->GetEffectType(), order_[k]))
            ++k;
        if (k == order_.size())
        {
            inOrder = false;
            break;
        }
        entry = k + 1;
    }
    if (inOrder)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    std::vector<IAudioEffect*> sorted;
    for (int32_t type : order_)
        for (IAudioEffect*& e : members)
            if (e != nullptr && IsEffectOfFamily(e->GetEffectType(), type))
            {
                sorted.push_back(e);
                e = nullptr;
                break;
            }
    for (IAudioEffect* e : members)
        if (e != nullptr)
            sorted.push_back(e);
    // The references move with the members: taken out without release, put back in order.
    for (IAudioEffect* e : sorted)
        RemoveEffect(e, false);
    for (IAudioEffect* e : sorted)
        list_.AddTail(e);
    SetStateFlag(EFFECT_MODIFIED);
    return 6;
}

int32_t CAudioEffChain::RemoveEffectsNotInList(const int32_t* types, int32_t count)
{
    std::vector<int32_t> list;
    if (types != nullptr && count > 0)
        list.assign(types, types + count);
    else
        list = order_;
    if (list.empty())
        return 0;
    int32_t removed = 0;
    for (IAudioEffect* e : GetMembers())
    {
        bool collect = false;
        const int32_t cls = e->GetEffectClass();
        if (cls == AE_CLASS_PLAIN)
        {
            collect = std::none_of(list.begin(), list.end(),
                                   [&](int32_t family) { return IsEffectOfFamily(e->GetEffectType(), family); });
        }
        else if (cls == AE_CLASS_CHAIN)
        {
            if (std::find(list.begin(), list.end(), e->GetEffectType()) == list.end())
            {
                int32_t own = e->GetEffectOrder(nullptr, 0);
                if (own > 0)
                    e->RemoveEffectsNotInList(nullptr, 0);
                else
                    e->RemoveEffectsNotInList(list.data(), static_cast<int32_t>(list.size()));
                collect = e->GetEffectCount() == 0;
            }
        }
        else if (cls == 3)
        {
            // A derived chain (the combined restoration effects) stays while the list names it
            // or one of its parts.
            collect = std::none_of(list.begin(), list.end(), [&](int32_t entry) {
                const int32_t group = GetRestorationGroup(entry);
                return (group != 0 ? group : entry) == e->GetEffectType();
            });
        }
        else
        {
            collect = true; // proxies and class-4 members
        }
        if (collect)
        {
            RemoveEffect(e, true);
            ++removed;
        }
    }
    return removed;
}

IAudioEffect* CAudioEffChain::Clone(uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    IAudioEffect* copy = CAudioEffect::Clone(flags);
    if (copy == this || copy == nullptr)
        return copy;
    for (IAudioEffect* e : GetMembers())
        if (IAudioEffect* member = e->Clone(flags))
            copy->AddEffect(member);
    return copy;
}

int32_t CAudioEffChain::SetupChannels(bool convert, int32_t inputFormat, int32_t processingFormat)
{
    if (inputFormat == 0)
        inputFormat = inputFormat_;
    else if (inputFormat_ == 0)
        SetFormatValue(4, inputFormat);
    if (processingFormat == 0)
        processingFormat = hostFormat_;
    else if (hostFormat_ == 0)
        SetFormatValue(5, processingFormat);
    if (inputFormat == 0 || processingFormat == 0)
        return AE_ERR_STATE;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Converting between members is allowed where members pull from each other: each works in
    // its own format and the last one hands the chain's processing format on.
    const bool conversion = IsLinkedChain() || (convert && GetProcessingKind() == AE_KIND_PULL);
    const std::vector<IAudioEffect*> members = GetMembers();
    int32_t running = inputFormat;
    for (size_t i = 0; i < members.size(); ++i)
    {
        IAudioEffect* e = members[i];
        e->SetFormatValue(4, running);
        int32_t output = running;
        if (conversion)
            output = i + 1 == members.size() ? processingFormat : (e->GetSampleFormat(4) | running);
        e->SetFormatValue(5, output);
        running = output;
    }
    return 0;
}

int32_t CAudioEffChain::GlobalPlayStart(EffectFormat* format)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    EffectFormat copy;
    copy.flags = 0;
    copy.sampleRate = 0;
    int32_t result = 0;
    if (format != nullptr)
    {
        copy = *format;
        copy.flags &= ~0xEu;
        const uint32_t kind = copy.flags & AE_KIND_MASK;
        // A channel-buffer kind mixed with a pull or in-place kind is a kind conflict; any
        // other word that names not exactly one kind is malformed.
        if ((kind & (AE_KIND_BUFFERED | AE_KIND_ASYNCH)) != 0 && (kind & (AE_KIND_PULL | AE_KIND_IN_PLACE)) != 0)
            result = AE_ERR_KIND;
        else if (kind != AE_KIND_PULL && kind != AE_KIND_IN_PLACE && kind != AE_KIND_BUFFERED && kind != AE_KIND_ASYNCH)
            result = AE_ERR_KIND_BITS;
    }
    std::vector<IAudioEffect*> members = GetMembers();
    for (IAudioEffect* e : members)
    {
        if (result < 0)
            break;
        result = e->GlobalPlayStart(format != nullptr ? &copy : nullptr);
    }
    if (result >= 0)
        result = CAudioEffect::GlobalPlayStart(format);
    if (result < 0)
    {
        for (IAudioEffect* e : members)
            if (e->TestStateFlag(EFFECT_GLOBAL_PLAYING))
                e->GlobalPlayStop();
        CAudioEffect::GlobalPlayStop();
    }
    return result;
}

int32_t CAudioEffChain::GlobalPlayStop()
{
    markerMember_.store(nullptr);
    const bool nonAudio = halmora::effects::CurrentThreadSlot() == halmora::effects::kNonAudioSlot;
    int32_t result = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        for (IAudioEffect* e : GetMembers())
            if (e->TestStateFlag(EFFECT_GLOBAL_PLAYING))
            {
                const int32_t r = e->GlobalPlayStop();
                if (r < 0 && result >= 0)
                    result = r;
            }
        const int32_t own = CAudioEffect::GlobalPlayStop();
        if (result >= 0)
            result = own;
    }
    if (result >= 0 && nonAudio)
        PurgeRemovedEffects();
    return result;
}

int32_t CAudioEffChain::LocalPlayStart(int32_t flags)
{
    SetupChannels(false, 0, 0);
    int32_t result = CAudioEffect::LocalPlayStart(flags);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    std::vector<IAudioEffect*> members = GetMembers();
    const bool linked = IsLinkedChain();
    size_t started = 0;
    for (; started < members.size() && result >= 0; ++started)
    {
        if (linked)
            result = ConnectMember(members[started]);
        if (result >= 0)
            result = members[started]->LocalPlayStart(flags);
    }
    if (result < 0)
    {
        // Roll back the members started before the failing one, last first; the failing one
        // gives up the render context it may have been given.
        if (linked && started > 0)
            members[started - 1]->SetRenderContext(nullptr, -1, nullptr);
        for (size_t i = started > 0 ? started - 1 : 0; i-- > 0;)
            members[i]->LocalPlayStop();
        CAudioEffect::LocalPlayStop();
    }
    InvalidateAutomation();
    return result;
}

int32_t CAudioEffChain::LocalPlayStop()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Every member is stopped; the first failure is answered and the chain stays playing.
    int32_t result = 0;
    for (IAudioEffect* e : GetMembers())
        if (e->TestStateFlag(EFFECT_LOCAL_PLAYING))
        {
            const int32_t r = e->LocalPlayStop();
            if (r < 0 && result >= 0)
                result = r;
        }
    if (result < 0)
        return result;
    markerMember_.store(nullptr);
    return CAudioEffect::LocalPlayStop();
}

int32_t CAudioEffChain::GetLatencyInfo(int32_t* latencyFrames, int32_t* tailFrames, bool* blockAligned)
{
    int32_t sum = 0;
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext())
    {
        const int32_t member = e->GetLatencySamples(true, false);
        if (member > 0)
            sum += member;
    }
    EndEffectWalk();
    if (latencyFrames != nullptr)
        *latencyFrames = sum;
    if (tailFrames != nullptr)
        *tailFrames = -1;
    if (blockAligned != nullptr)
        *blockAligned = false;
    return 0;
}

// Audio thread: runs the members one after another on one buffer. The walk brackets save the
// thread's cursor, so a member that asks the chain something meanwhile does not move it.
int32_t CAudioEffChain::ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set)
{
    // Members that work through channel buffers take every block also while switched off or
    // bypassed: they hand their waiting input on, so the chain keeps the latency it reported.
    const bool streamed = (format_.flags & (AE_KIND_BUFFERED | AE_KIND_ASYNCH)) != 0;
    BeginEffectWalk();
    for (IAudioEffect* e = list_.GetFirst(); e != nullptr; e = list_.GetNext())
        if (streamed || (e->GetMode() & (AE_MODE_BYPASS | AE_MODE_OFF)) == 0)
            e->Process(buffer, length, -1, set, nullptr);
    EndEffectWalk();
    return 0;
}

IAudioEffect* CAudioEffChain::GetParameterTarget(int32_t type, int32_t occurrence)
{
    if (type == 0 || type == -1)
        return this;
    if (type < 1 || occurrence < 0)
        return nullptr;
    BeginEffectWalk();
    IAudioEffect* e = FindEffect(type, 0x40);
    for (int32_t n = 0; e != nullptr && n < occurrence; ++n)
        e = FindNextEffect(type, 0x40);
    EndEffectWalk();
    return e;
}

float CAudioEffChain::GetParameterValueByIdOf(int32_t type, int32_t occurrence, int32_t id)
{
    IAudioEffect* target = GetParameterTarget(type, occurrence);
    if (target == nullptr)
        return 0.0f;
    return target == this ? CAudioEffect::GetParameterValueById(id) : target->GetParameterValueById(id);
}

int32_t CAudioEffChain::SetParameterValueByIdOf(int32_t type, int32_t occurrence, int32_t id, float value)
{
    IAudioEffect* target = GetParameterTarget(type, occurrence);
    if (target == nullptr)
        return 0;
    // Values set on a member always notify it.
    return target == this ? CAudioEffect::SetParameterValueById(id, value, true)
                          : target->SetParameterValueById(id, value, true);
}

// Removes the dormant members: off, reset and not modified. Flag 1 limits the plain members
// judged to type 15 (and sub-chains to type 150); flag 2 keeps members with effect flag
// 0x4000. Answers the number of members left.
int32_t CAudioEffChain::RemoveUnusedEffects(uint32_t flags)
{
    std::vector<IAudioEffect*> collected;
    for (IAudioEffect* e : GetMembers())
    {
        const int32_t cls = e->GetEffectClass();
        if (cls == AE_CLASS_PLAIN)
        {
            if ((flags & 1) && e->GetEffectType() != 15)
                continue;
            if ((flags & 2) && e->TestEffectFlags(0x4000))
            {
                e->TakeWasReset(true);
                continue;
            }
            const bool off = !e->IsActive();
            const bool reset = e->TakeWasReset(true);
            const bool modified = e->TakeModified(true);
            if (off && reset && !modified)
                collected.push_back(e);
        }
        else if (cls == AE_CLASS_CHAIN)
        {
            if ((flags & 1) && e->GetEffectType() != 150)
                continue;
            if (e->RemoveUnusedEffects(flags) == 0)
                collected.push_back(e);
        }
    }
    for (IAudioEffect* e : collected)
        RemoveEffect(e, true);
    return GetEffectCount();
}

int32_t CAudioEffChain::AddEffectByType(int32_t type)
{
    EffectFormat copy = format_;
    IAudioEffect* created = CreateAudioEffect(type, &copy, 0);
    if (created == nullptr)
        return AE_ERR_FAILED;
    const int32_t r = AddEffect(created);
    if (r < 0)
        created->Release();
    return r;
}

IAudioEffect* CAudioEffChain::ReplaceEffect(IAudioEffect* old, int32_t type)
{
    if (old == nullptr)
        return nullptr;
    EffectFormat copy = format_;
    IAudioEffect* created = CreateAudioEffect(type, &copy, 0);
    if (created == nullptr)
        return nullptr;
    if (ReplaceEffectWith(old, created, true, true) == nullptr)
    {
        created->Release();
        return nullptr;
    }
    return created;
}

IAudioEffect* CAudioEffChain::ReplaceEffectAt(int32_t index, IAudioEffect* fresh)
{
    IAudioEffect* old = GetEffectAt(index);
    if (old == nullptr || fresh == nullptr)
        return nullptr;
    return ReplaceEffectWith(old, fresh, true, true) != nullptr ? fresh : nullptr;
}

int32_t CAudioEffChain::GetBandCount()
{
    int32_t bands = 0;
    for (IAudioEffect* e : GetMembers())
        if (e->IsActive())
            bands += e->GetBandCount();
    return bands;
}

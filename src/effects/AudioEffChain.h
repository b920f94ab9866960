// CAudioEffChain: the effect that holds an ordered list of effects and runs them as one.
//
// Threads: the user interface changes the list (slot 0) while audio threads walk it with
// their own cursors; removals while audio may run are deferred and the removed members are
// released by PurgeRemovedEffects on the non-audio thread (GlobalPlayStop, destruction).
#pragma once

#include "effects/AudioEffect.h"
#include "effects/MRList.h"

#include <atomic>
#include <memory>
#include <vector>

class CAudioEffChain : public CAudioEffect
{
public:
    explicit CAudioEffChain(const EffectFormat* format = nullptr);
    ~CAudioEffChain() override;

    int32_t Release(bool forced = false) override;
    void Reset() override;
    bool SetActive(bool on, bool own = false, bool remember = false) override;
    bool IsActive(bool recursive = false) override;
    bool SetBypass(bool on, bool own = false, bool remember = false) override;
    bool IsBypassed(bool recursive = false) override;
    const char* GetName() override { return "Audio Effect Chain"; }
    int32_t GetEffectClass() override { return AE_CLASS_CHAIN; }
    bool TakeModified(bool clear, bool recursive = false) override;

    int32_t AddEffect(IAudioEffect* effect) override { return InsertEffect(effect, nullptr, true); }
    int32_t InsertEffect(IAudioEffect* effect, IAudioEffect* anchor, bool after) override;
    int32_t RemoveEffect(IAudioEffect* effect, bool release) override;
    int32_t RemoveEffectsByType(const int32_t* types, int32_t count, bool release) override;
    int32_t RemoveAllEffects(bool keepFormatMembers) override;
    int32_t RemoveEffectsNotInList(const int32_t* types, int32_t count) override;
    int32_t RemoveUnusedEffects(uint32_t flags) override;
    int32_t GetEffectOrder(int32_t* types, int32_t capacity) override;
    int32_t GetPendingReleaseCount() override { return list_.GetRemovedCount(); }
    void BeginEffectWalk() override { list_.BeginIteration(false); }
    void EndEffectWalk() override { list_.EndIteration(false); }
    int32_t GetEffectCount() override { return list_.GetCount(); }
    IAudioEffect* GetEffectAt(int32_t index) override;
    IAudioEffect* FindEffect(int32_t type, uint32_t flags) override;
    IAudioEffect* FindNextEffect(int32_t type, uint32_t flags) override;
    IAudioEffect* ReplaceEffectWith(IAudioEffect* old, IAudioEffect* fresh, bool releaseOld,
                                    bool deferred) override;
    int32_t AddEffectByType(int32_t type) override;
    IAudioEffect* ReplaceEffect(IAudioEffect* old, int32_t type) override;
    IAudioEffect* ReplaceEffectAt(int32_t index, IAudioEffect* fresh) override;
    int32_t GetBandCount() override;
    int32_t SwapEffects(IAudioEffect* a, IAudioEffect* b) override;
    int32_t ApplyEffectOrder() override;
    int32_t SetEffectOrder(const int32_t* types, int32_t count) override;
    IAudioEffect* Clone(uint32_t flags) override;
    int32_t CopySettingsFrom(IAudioEffect* source, uint32_t flags) override;
    const int32_t* GetStateBlob(int32_t* count) override;
    int32_t SetStateBlob(const int32_t* blob, int32_t count) override;
    EffectChannelBuffers* GetInputBuffers(bool create) override;
    EffectChannelBuffers* GetWorkBuffers(int32_t count, int32_t size) override;
    int32_t SetupChannels(bool convert, int32_t inputFormat, int32_t processingFormat) override;

    // The fill handler of the members of a linked chain (audio threads): the member before the
    // asking one produces into the asking member's output; the first member reads the chain's
    // own input.
    int32_t FillFromPrevious(EffectRenderContext* request) override;
    // A linked chain pulls: every member gets its input from the member before it. Chains of
    // the pull kind with a fill function are linked; the channel-buffer kinds run their members
    // in place on the chain's block.
    bool IsLinkedChain();

    int32_t GlobalPlayStart(EffectFormat* format) override;
    int32_t GlobalPlayStop() override;
    int32_t LocalPlayStart(int32_t flags) override;
    int32_t LocalPlayStop() override;
    int32_t GetLatencyInfo(int32_t* latencyFrames, int32_t* tailFrames, bool* blockAligned) override;
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set) override;
    // Linked chains: the last member produces the block (its input pulled through the chain);
    // other chains calculate as the base does.
    int32_t Calc(void* buffer, int32_t length, EffectRateRecord* rate, EffectChannelBuffers* set) override;
    int32_t GetObjectSize() override { return static_cast<int32_t>(sizeof(CAudioEffChain)); }

    // Releases the removed members that are no longer referenced and no longer inside a
    // processing call; answers how many stay waiting. Non-audio thread only (-1 elsewhere).
    int32_t PurgeRemovedEffects();
    // Parameter routing: type 0 or -1 names the chain's own parameters, a type of 1 or more
    // the occurrence-th member (from 0) that FindEffect/FindNextEffect give for it; other
    // types and missing members address nothing (null).
    IAudioEffect* GetParameterTarget(int32_t type, int32_t occurrence);
    float GetParameterValueByIdOf(int32_t type, int32_t occurrence, int32_t id);
    int32_t SetParameterValueByIdOf(int32_t type, int32_t occurrence, int32_t id, float value);

    // Members in order (non-audio thread; tests and the order operations).
    std::vector<IAudioEffect*> GetMembers();

protected:
    IAudioEffect* CloneNew() override { return new CAudioEffChain(&format_); }
    void FillSettingsHeader(EffectSettingsHeader& header, int32_t version) override;
    int32_t WriteMemberSettings(void* file, uint32_t flag) override;
    int32_t ReadMemberSettings(void* file, void* list, const EffectFormat* context) override;

private:
    // Positions the caller's cursor on a member; false when it is not one.
    bool SeekMember(IAudioEffect* effect);
    // Brings an effect that joins a playing chain into play: linked chains connect it with the
    // given input and output sample formats, other chains run it in the chain's input format.
    void PrepareForPlay(IAudioEffect* effect, int32_t inputFormat, int32_t outputFormat);
    // The sample format at the place where an effect is inserted (the anchor's side, else the
    // head or the tail); the chain's own formats in an empty chain.
    void GetJunctionFormats(IAudioEffect* anchor, bool after, int32_t& inputFormat, int32_t& outputFormat);
    // Gives a member a render context whose input is the member before it.
    int32_t ConnectMember(IAudioEffect* member);
    static int32_t FillFromChain(EffectRenderContext* context);
    bool MarkDeferred(IAudioEffect* effect, int32_t removedBefore);
    // The member (or, inside it, the effect) that a search for the type finds, or null.
    IAudioEffect* MatchMember(IAudioEffect* member, int32_t type, int32_t family, uint32_t flags);

    CMRList<IAudioEffect> list_{false, true, false};
    std::vector<int32_t> order_;
    std::atomic<int32_t> selfSwitch_{0};
    // The member whose fill collects markers (audio threads), or null.
    std::atomic<IAudioEffect*> markerMember_{nullptr};
    std::unique_ptr<EffectChannelBuffers> inputBuffers_;
    std::unique_ptr<EffectChannelBuffers> workBuffers_;
};

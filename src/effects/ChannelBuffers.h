// The set of up to 32 channel blocks an effect or a chain processes in one call. The renderer
// and the chain attach the channels' sample blocks (or let the set allocate its own), the
// effect reads and writes them, and a status code travels back with the set.
//
// The accessors effect modules use (GetChannelCount, GetChannel, GetChannelBytes) are inline:
// a module sees this header only and links nothing of the host.
#pragma once

#include <cstdint>

class EffectChannelBuffers
{
public:
    static constexpr int32_t kMaxChannels = 32;

    EffectChannelBuffers() { InitChannelBuffers(); }
    ~EffectChannelBuffers() { FreeOwnStorage(); }
    EffectChannelBuffers(const EffectChannelBuffers&) = delete;
    EffectChannelBuffers& operator=(const EffectChannelBuffers&) = delete;

    void InitChannelBuffers() noexcept;
    bool ResetChannelBuffers() noexcept;
    void FreeOwnStorage() noexcept;

    // Only for index 0..31 and an empty channel. Without a block the channel's own storage is
    // grown to length and zeroed. The first channel sets the set's length; own storage must
    // match it exactly, a given block must be at least as long.
    bool AttachChannel(int32_t index, void* block, int32_t length);
    void* DetachChannel(int32_t index) noexcept;

    int32_t GetChannelCount() const noexcept { return count_; }
    // Bytes of every channel from the current offset on.
    int32_t GetChannelBytes() const noexcept { return length_; }
    // The block of a channel; with bytes > 0 only when the channel covers them.
    uint8_t* GetChannel(int32_t index, int32_t bytes = 0) const noexcept
    {
        if (index < 0 || index >= kMaxChannels || channels_[index] == nullptr)
            return nullptr;
        if (bytes > 0 && bytes > (ownSize_[index] > 0 ? ownSize_[index] - offset_ : length_))
            return nullptr;
        return channels_[index];
    }
    // Attached channels whose flags hold all bits of flags (all channels for 0); with bit 2 in
    // flags the count stops at the first match.
    int32_t CountChannels(uint32_t flags) const noexcept;

    bool HasChannelFlags(int32_t index, uint32_t bits) const noexcept;
    void SetChannelFlags(int32_t index, uint32_t bits) noexcept;
    void ClearChannelFlags(int32_t index, uint32_t bits) noexcept;
    void SetChannelFlagWord(int32_t index, uint32_t word) noexcept;
    uint32_t GetChannelFlags(int32_t index) const noexcept;

    // Moves every attached pointer forward (only when no offset is applied yet); true when the
    // offset equals bytes afterwards.
    bool ApplyOffset(int32_t bytes) noexcept;
    // Moves the pointers back by 0 < bytes <= offset; true when no offset remains.
    bool RemoveOffset(int32_t bytes) noexcept;
    int32_t GetOffset() const noexcept { return offset_; }

    // Copies bytes per channel from a source set (where both sides cover them), or from one
    // block into channel 0. -2 for bytes <= 0, bytes beyond either length or no source.
    int32_t CopyIn(const EffectChannelBuffers* source, const void* block, int32_t sourceLength, int32_t bytes) noexcept;
    // The same towards a target set or one block (from channel 0).
    int32_t CopyOut(EffectChannelBuffers* target, void* block, int32_t targetLength, int32_t bytes) const noexcept;
    void ZeroChannels(int32_t bytes) noexcept;

    int32_t GetStatus(bool reset) noexcept
    {
        const int32_t s = status_;
        if (reset)
            status_ = 0;
        return s;
    }
    void SetStatus(int32_t code) noexcept { status_ = code; }
    void SetAttachedObject(void* object) noexcept { attached_ = object; }
    void* GetAttachedObject() const noexcept { return attached_; }

private:
    uint8_t* channels_[kMaxChannels];
    uint32_t flags_[kMaxChannels];
    void* own_[kMaxChannels];
    int32_t ownSize_[kMaxChannels];
    int32_t count_ = 0;
    int32_t length_ = 0;
    int32_t offset_ = 0;
    int32_t status_ = 0;
    void* attached_ = nullptr;
};

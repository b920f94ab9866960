#include "effects/ChannelBuffers.h"

#include "effects/StreamBuffer.h"

#include <algorithm>
#include <cstring>

void EffectChannelBuffers::InitChannelBuffers() noexcept
{
    for (int32_t i = 0; i < kMaxChannels; ++i)
    {
        own_[i] = nullptr;
        ownSize_[i] = 0;
    }
    attached_ = nullptr;
    ResetChannelBuffers();
}

bool EffectChannelBuffers::ResetChannelBuffers() noexcept
{
    for (int32_t i = 0; i < kMaxChannels; ++i)
    {
        channels_[i] = nullptr;
        flags_[i] = 0;
    }
    count_ = 0;
    length_ = 0;
    offset_ = 0;
    status_ = 0;
    return true;
}

void EffectChannelBuffers::FreeOwnStorage() noexcept
{
    for (int32_t i = 0; i < kMaxChannels; ++i)
    {
        if (channels_[i] != nullptr && channels_[i] == static_cast<uint8_t*>(own_[i]) + offset_)
        {
            channels_[i] = nullptr;
            --count_;
        }
        FreeEffectMemory(own_[i], ownSize_[i]);
        own_[i] = nullptr;
        ownSize_[i] = 0;
    }
    if (count_ == 0)
        length_ = 0;
}

bool EffectChannelBuffers::AttachChannel(int32_t index, void* block, int32_t length)
{
    if (index < 0 || index >= kMaxChannels || channels_[index] != nullptr || length < 0)
        return false;
    if (block == nullptr)
    {
        if (count_ > 0 && length != length_)
            return false;
        if (ownSize_[index] < length)
        {
            FreeEffectMemory(own_[index], ownSize_[index]);
            own_[index] = AllocEffectMemory(length, false);
            ownSize_[index] = own_[index] != nullptr ? length : 0;
            if (own_[index] == nullptr && length > 0)
                return false;
        }
        if (own_[index] == nullptr)
            return false;
        std::memset(own_[index], 0, static_cast<size_t>(length));
        channels_[index] = static_cast<uint8_t*>(own_[index]);
    }
    else
    {
        if (count_ > 0 && length < length_)
            return false;
        channels_[index] = static_cast<uint8_t*>(block);
    }
    if (count_ == 0 || (block == nullptr && index == 0))
        length_ = length;
    ++count_;
    return true;
}

void* EffectChannelBuffers::DetachChannel(int32_t index) noexcept
{
    if (index < 0 || index >= kMaxChannels || channels_[index] == nullptr)
        return nullptr;
    void* block = channels_[index];
    channels_[index] = nullptr;
    if (--count_ == 0)
    {
        length_ = 0;
        offset_ = 0;
    }
    return block;
}

int32_t EffectChannelBuffers::CountChannels(uint32_t flags) const noexcept
{
    int32_t n = 0;
    for (int32_t i = 0; i < kMaxChannels; ++i)
    {
        if (channels_[i] == nullptr)
            continue;
        if (flags != 0 && (flags_[i] & flags) != flags)
            continue;
        ++n;
        if (flags & 2)
            break;
    }
    return n;
}

bool EffectChannelBuffers::HasChannelFlags(int32_t index, uint32_t bits) const noexcept
{
    return index >= 0 && index < kMaxChannels && (flags_[index] & bits) == bits;
}

void EffectChannelBuffers::SetChannelFlags(int32_t index, uint32_t bits) noexcept
{
    if (index >= 0 && index < kMaxChannels)
        flags_[index] |= bits;
}

void EffectChannelBuffers::ClearChannelFlags(int32_t index, uint32_t bits) noexcept
{
    if (index >= 0 && index < kMaxChannels)
        flags_[index] &= ~bits;
}

void EffectChannelBuffers::SetChannelFlagWord(int32_t index, uint32_t word) noexcept
{
    if (index >= 0 && index < kMaxChannels)
        flags_[index] = word;
}

uint32_t EffectChannelBuffers::GetChannelFlags(int32_t index) const noexcept
{
    return index >= 0 && index < kMaxChannels ? flags_[index] : 0;
}

bool EffectChannelBuffers::ApplyOffset(int32_t bytes) noexcept
{
    if (offset_ == 0 && bytes > 0 && bytes <= length_)
    {
        for (auto& c : channels_)
            if (c != nullptr)
                c += bytes;
        length_ -= bytes;
        offset_ = bytes;
    }
    return offset_ == bytes;
}

bool EffectChannelBuffers::RemoveOffset(int32_t bytes) noexcept
{
    if (bytes > 0 && bytes <= offset_)
    {
        for (auto& c : channels_)
            if (c != nullptr)
                c -= bytes;
        length_ += bytes;
        offset_ -= bytes;
    }
    return offset_ == 0;
}

int32_t EffectChannelBuffers::CopyIn(const EffectChannelBuffers* source, const void* block, int32_t sourceLength,
                                     int32_t bytes) noexcept
{
    if (bytes <= 0 || bytes > length_ || (source == nullptr && block == nullptr))
        return -2;
    if (source != nullptr)
    {
        if (bytes > source->length_)
            return -2;
        for (int32_t i = 0; i < kMaxChannels; ++i)
            if (channels_[i] != nullptr && source->channels_[i] != nullptr)
                std::memcpy(channels_[i], source->channels_[i], static_cast<size_t>(bytes));
        return 0;
    }
    if (bytes > sourceLength)
        return -2;
    if (channels_[0] != nullptr)
        std::memcpy(channels_[0], block, static_cast<size_t>(bytes));
    return 0;
}

int32_t EffectChannelBuffers::CopyOut(EffectChannelBuffers* target, void* block, int32_t targetLength,
                                      int32_t bytes) const noexcept
{
    if (target != nullptr)
        return target->CopyIn(this, nullptr, 0, bytes);
    if (bytes <= 0 || bytes > length_ || block == nullptr || bytes > targetLength)
        return -2;
    if (channels_[0] != nullptr)
        std::memcpy(block, channels_[0], static_cast<size_t>(bytes));
    return 0;
}

void EffectChannelBuffers::ZeroChannels(int32_t bytes) noexcept
{
    const int32_t n = std::min(bytes, length_);
    if (n <= 0)
        return;
    for (auto* c : channels_)
        if (c != nullptr)
            std::memset(c, 0, static_cast<size_t>(n));
}

#include "effects/ChannelBuffers.h"

#include <algorithm>
#include <cstring>

bool EffectChannelBuffers::AttachChannel(void* data, int32_t bytes)
{
    if (count_ >= kMaxChannels || data == nullptr || bytes < 0)
        return false;
    channels_[count_++] = static_cast<uint8_t*>(data);
    bytes_ = count_ == 1 ? bytes : std::min(bytes_, bytes);
    return true;
}

void EffectChannelBuffers::Reset() noexcept
{
    count_ = 0;
    bytes_ = 0;
    offset_ = 0;
    status = 0;
}

bool EffectChannelBuffers::CopyIn(EffectChannelBuffers& spare, int32_t bytes) const noexcept
{
    if (spare.GetChannelCount() < count_ || spare.GetChannelBytes() < bytes)
        return false;
    for (int32_t c = 0; c < count_; ++c)
        std::memcpy(spare.GetChannel(c), GetChannel(c), static_cast<size_t>(bytes));
    return true;
}

void EffectChannelBuffers::CopyOut(const EffectChannelBuffers& spare, int32_t bytes) noexcept
{
    for (int32_t c = 0; c < count_; ++c)
        std::memcpy(GetChannel(c), spare.GetChannel(c), static_cast<size_t>(bytes));
}

void CAEStreamBuffer::Reserve(int32_t bytes)
{
    if (bytes > GetCapacity())
        data_.resize(static_cast<size_t>(bytes));
}

int32_t CAEStreamBuffer::WriteStream(const void* data, int32_t bytes) noexcept
{
    if (bytes <= 0)
        return 0;
    if (write_ + bytes > GetCapacity())
    {
        // Move the unread bytes to the front before giving up.
        const int32_t fill = GetFill();
        if (fill + bytes > GetCapacity())
            return -2;
        std::memmove(data_.data(), data_.data() + read_, static_cast<size_t>(fill));
        read_ = 0;
        write_ = fill;
    }
    std::memcpy(data_.data() + write_, data, static_cast<size_t>(bytes));
    write_ += bytes;
    return 0;
}

const uint8_t* CAEStreamBuffer::ReadStream(int32_t bytes) noexcept
{
    if (bytes <= 0 || GetFill() < bytes)
        return nullptr;
    return data_.data() + read_;
}

void CAEStreamBuffer::ReleaseStream(int32_t bytes) noexcept
{
    read_ += std::min(bytes, GetFill());
    if (read_ == write_)
        read_ = write_ = 0;
}

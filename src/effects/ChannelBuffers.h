// Channel buffers: the caller's set of per-channel sample buffers, and the per-channel stream
// buffers in which an effect keeps input ahead of its output.
#pragma once

#include <cstdint>
#include <vector>

// A caller's set of up to 32 channel buffers of equal length (not owned). An offset moves
// every channel's start for a partial call and is taken back afterwards.
class EffectChannelBuffers
{
public:
    static constexpr int32_t kMaxChannels = 32;

    EffectChannelBuffers() = default;
    // Adds a channel; false when 32 are attached.
    bool AttachChannel(void* data, int32_t bytes);
    void Reset() noexcept;

    int32_t GetChannelCount() const noexcept { return count_; }
    int32_t GetChannelBytes() const noexcept { return bytes_ - offset_; }
    uint8_t* GetChannel(int32_t index) const noexcept
    {
        return index >= 0 && index < count_ ? channels_[index] + offset_ : nullptr;
    }
    void ApplyOffset(int32_t bytes) noexcept { offset_ += bytes; }
    void RemoveOffset(int32_t bytes) noexcept { offset_ -= bytes; }
    // The first bytes of every channel to and from a spare set of at least as many channels.
    bool CopyIn(EffectChannelBuffers& spare, int32_t bytes) const noexcept;
    void CopyOut(const EffectChannelBuffers& spare, int32_t bytes) noexcept;
    int32_t status = 0;

private:
    uint8_t* channels_[kMaxChannels] = {};
    int32_t count_ = 0;
    int32_t bytes_ = 0;
    int32_t offset_ = 0;
};

// One channel's stream: bytes written by the producer and read by the calculation. Memory is
// reserved before processing; the processing path moves bytes and never allocates unless a
// block outgrows the reserve.
class CAEStreamBuffer
{
public:
    void Reserve(int32_t bytes);
    void Restart() noexcept { read_ = write_ = 0; }
    // 0, or -2 when the bytes do not fit the reserve.
    int32_t WriteStream(const void* data, int32_t bytes) noexcept;
    int32_t GetFill() const noexcept { return write_ - read_; }
    // The next `bytes` unread bytes, or null when fewer wait.
    const uint8_t* ReadStream(int32_t bytes) noexcept;
    void ReleaseStream(int32_t bytes) noexcept;
    int32_t GetCapacity() const noexcept { return static_cast<int32_t>(data_.size()); }

private:
    std::vector<uint8_t> data_;
    int32_t read_ = 0;
    int32_t write_ = 0;
};

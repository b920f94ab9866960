// Small effects for the tests: an in-place gain on float samples, and an asynchronous effect
// with a fixed latency that writes a marker value into every sample it calculates.
#pragma once

#include "effects/AudioEffChain.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Allocations of the calling thread while counting is on. The effects tests replace the
// allocation functions once (ChainAsynchTest.cpp); processing paths must not allocate.
namespace effects_test_alloc
{
// Atomics: the compiler must not keep either in a register across an allocation.
inline thread_local std::atomic<bool> counting{false};
inline thread_local std::atomic<int64_t> allocations{0};
} // namespace effects_test_alloc

class TestGain : public CAudioEffect
{
public:
    explicit TestGain(float gain, int32_t type = 500) : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE)
    {
        SetEffectType(type);
        AddParameter(0, "Gain", 0.0f, 8.0f, 1.0f).value.store(gain);
        live.fetch_add(1);
    }
    ~TestGain() override { live.fetch_sub(1); }
    // A further parameter (ranges 0..1) for tests that need an effect's parameter by id.
    void AddParameterForTest(int32_t id, float value) { AddParameter(id, "Mode", 0.0f, 1.0f, value); }
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers*) override
    {
        auto* s = static_cast<float*>(buffer);
        for (int32_t i = 0; i < length / 4; ++i)
            s[i] = s[i] * GetParameterValueById(0) + 0.0f;
        return 0;
    }
    static inline std::atomic<int32_t> live{0};

protected:
    IAudioEffect* CloneNew() override { return new TestGain(1.0f, GetEffectType()); }
};

// Adds a constant: with the gain it makes the order of a chain visible.
class TestOffset : public TestGain
{
public:
    explicit TestOffset(float offset, int32_t type = 501) : TestGain(1.0f, type), offset_(offset) {}
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers*) override
    {
        auto* s = static_cast<float*>(buffer);
        for (int32_t i = 0; i < length / 4; ++i)
            s[i] += offset_;
        return 0;
    }

protected:
    IAudioEffect* CloneNew() override { return new TestOffset(offset_, GetEffectType()); }

private:
    float offset_;
};

// The tail is 0 unless given; -1 leaves it unreported, as an effect that looks ahead through
// its channel buffers does.
class TestLatencyEffect : public CAudioEffect
{
public:
    TestLatencyEffect(int32_t latencyFrames, int16_t marker, int32_t tailFrames = 0)
        : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE), latency_(latencyFrames), tail_(tailFrames),
          marker_(marker)
    {
        SetEffectType(502);
    }
    int32_t GetLatencyInfo(int32_t* latency, int32_t* tail, bool* aligned) override
    {
        *latency = latency_;
        *tail = tail_;
        *aligned = false;
        return 0;
    }
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set) override
    {
        auto* s = reinterpret_cast<int16_t*>(set != nullptr ? set->GetChannel(0) : static_cast<uint8_t*>(buffer));
        for (int32_t i = 0; i < length / 2; ++i)
            s[i] = marker_;
        return 0;
    }

private:
    int32_t latency_;
    int32_t tail_;
    int16_t marker_;
};

// A copy of a state blob with one word changed (word -1: none).
inline std::vector<int32_t> BlobWithWord(const std::vector<int32_t>& blob, int32_t word, int32_t value)
{
    std::vector<int32_t> copy = blob;
    if (word >= 0)
        copy[static_cast<size_t>(word)] = value;
    return copy;
}

// Starts an effect for in-place processing of float mono samples.
inline EffectFormat InPlaceFloatFormat()
{
    EffectFormat f;
    f.flags = AE_KIND_IN_PLACE;
    f.blockSize = 4096;
    f.channelCount = 1;
    return f;
}

inline void StartInPlace(IAudioEffect& effect)
{
    EffectFormat f = InPlaceFloatFormat();
    effect.GlobalPlayStart(&f);
    effect.SetFormatValue(4, AE_SF_FLOAT_MONO);
    effect.SetFormatValue(5, AE_SF_FLOAT_MONO);
    effect.LocalPlayStart(0);
}

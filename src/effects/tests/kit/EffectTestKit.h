// Test effects that the factory creates under chosen type ids (as effect modules would serve
// them): parameters, data buffers and extra chunks as a recipe says, a gain on float samples
// when the recipe names a gain parameter, and containers (chains of a type of their own with
// parameters and members). Used by the effects tests and by the tests of libraries above that
// need effects in projects (project files, rendering).
#pragma once

#include "effects/AudioEffChain.h"
#include "effects/AudioEffect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fxtest
{
struct ParameterSpec
{
    int32_t id = 0;
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    uint32_t flags = 0x20;
};

struct BufferSpec
{
    int32_t id = 0;
    std::string name;
    int32_t type = 0;          // 5, 8 (text) or another kind
    int32_t size = 0;          // bytes
    int32_t elementSize = 1;
    uint32_t flags = 0;
    std::vector<uint8_t> initial;
};

struct EffectRecipe
{
    std::vector<ParameterSpec> parameters;
    std::vector<BufferSpec> buffers;
    int32_t extraChunks = 0;        // the effect stores this many extra chunks
    int32_t gainParameter = -1;     // multiplies float samples by this parameter
    int32_t effectClass = 0;        // 0 plain; a chain of this class when members are given
    std::vector<int32_t> members;   // a container: members made by the factory
    uint32_t effectFlags = AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE;
    uint32_t mode = 0;
    const char* name = "Test Effect";
    int32_t capability = 0;         // what QueryCapability(0) answers (editor position kept)
};

// Registers (replaces) the recipe of a type; the factory then creates it.
void RegisterTestEffect(int32_t type, EffectRecipe recipe);
void UnregisterTestEffect(int32_t type);
// Effects of the kit that are alive now.
int32_t LiveTestEffects();

// A plain test effect.
class TestSettingsEffect : public CAudioEffect
{
public:
    TestSettingsEffect(int32_t type, const EffectRecipe& recipe, const EffectFormat* format);
    ~TestSettingsEffect() override;
    const char* GetName() override { return recipe_.name; }
    int32_t QueryCapability(int32_t code) override { return code == 0 ? recipe_.capability : 0; }
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set) override;
    const void* GetExtraChunkAt(int32_t index, int32_t* size) override;
    int32_t ReadExtraChunk(const void* data, int32_t size, int32_t blockId) override;
    // The extra chunks the effect holds (index = block id).
    std::vector<std::vector<uint8_t>> extras;

protected:
    IAudioEffect* CloneNew() override;

private:
    int32_t type_;
    EffectRecipe recipe_;
};

// A container: a chain of its own type and class with parameters.
class TestContainerEffect : public CAudioEffChain
{
public:
    TestContainerEffect(int32_t type, const EffectRecipe& recipe, const EffectFormat* format);
    ~TestContainerEffect() override;
    const char* GetName() override { return recipe_.name; }
    int32_t GetEffectClass() override { return recipe_.effectClass; }

protected:
    IAudioEffect* CloneNew() override;

private:
    int32_t type_;
    EffectRecipe recipe_;
};

// A recipe with parameters 0..n-1 named "P<id>" in the range -100..100 (default 0).
EffectRecipe PlainRecipe(int32_t parameterCount);
// A gain effect: parameter 0 "Gain" 0..8, default 1, processing float samples.
EffectRecipe GainRecipe();
// The carriers of an object's play speed and stretch settings: 148 (tempo-pitch), 149
// (resample) and 150 (their container), registered together; 156 (invisible resample).
void RegisterStretchCarriers();

// Delays by a fixed number of frames and reports it as its latency. Interleaved stereo blocks
// (code 7) run as one lane of two values a frame; a channel set runs one lane per channel.
class FixedLatencyDelay : public CAudioEffect
{
public:
    explicit FixedLatencyDelay(int32_t frames) : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE), frames_(frames)
    {
        for (auto& lane : lanes_)
            lane.ring.assign(static_cast<size_t>(2 * frames), 0.0f);
    }
    int32_t GetLatencyInfo(int32_t* latency, int32_t* tail, bool* aligned) override
    {
        *latency = frames_;
        *tail = 0;
        *aligned = false;
        return 0;
    }
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set) override
    {
        if (!set)
            Run(lanes_[0], static_cast<float*>(buffer), length / 4, 2 * frames_);
        for (int32_t c = 0; set && c < set->GetChannelCount() && c < 4; ++c)
            Run(lanes_[c], reinterpret_cast<float*>(set->GetChannel(c)), length / 4, frames_);
        return 0;
    }

private:
    struct Lane
    {
        std::vector<float> ring;
        int32_t pos = 0;
    };
    static void Run(Lane& lane, float* s, int32_t n, int32_t delay)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            const float out = lane.ring[static_cast<size_t>(lane.pos)];
            lane.ring[static_cast<size_t>(lane.pos)] = s[i];
            s[i] = out;
            lane.pos = (lane.pos + 1) % delay;
        }
    }
    int32_t frames_;
    Lane lanes_[4];
};
} // namespace fxtest

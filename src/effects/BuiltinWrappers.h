// The placeholder effect and the wrappers that stand in a chain for the mixer's built-in
// processing blocks (equaliser, distortion, volume, pre/post plug-in places). The wrappers
// process no audio: the playback engine runs the blocks itself.
#pragma once

#include "effects/AudioEffect.h"

class CNULLEffect : public CAudioEffect
{
public:
    explicit CNULLEffect(const EffectFormat* = nullptr) : CAudioEffect(AE_MODE_OFF, 3, nullptr) { SetEffectType(3); }
    int32_t GetEffectType() override { return 3; }

protected:
    IAudioEffect* CloneNew() override { return new CNULLEffect(); }
};

class CTavWrapper : public CAudioEffect
{
public:
    CTavWrapper(uint32_t effectFlags, const EffectFormat* format) : CAudioEffect(0, effectFlags, format) {}
    const char* GetName() override { return "Corvelane 6.0 wrapper basis class"; }
    int32_t GetEffectType() override { return 300; }
};

class CTavFXWrapper : public CTavWrapper
{
public:
    CTavFXWrapper(int32_t type, const EffectFormat* format);
    const char* GetName() override;
    int32_t GetEffectType() override { return type_; }
    int32_t GetBlockId() const noexcept { return blockId_; }
    // Audio thread: hands the block to the engine's built-in block hook; the audio is the
    // engine's. Answers 0.
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set) override;
    // Switching the block on the project's master channel needs the project model: until it
    // is joined, no owner is accepted (-2).
    int32_t OnAttach(void* owner, IAudioEffect* ownerChain) override;

protected:
    IAudioEffect* CloneNew() override { return new CTavFXWrapper(type_, &format_); }

private:
    int32_t type_;
    int32_t blockId_;
};

// A wrapper for types 302..306, or null.
IAudioEffect* CreateBuiltinWrapper(int32_t type, const EffectFormat* format);

// Copy count samples out of a ring, wrapping at its end; the read position is advanced and
// written back (a position outside the ring starts at the ring's start). False when an
// argument is missing or 0.
bool ReadRing16(int16_t* target, int32_t count, const int16_t* ring, int32_t capacity, const int16_t** readPos);
bool ReadRingFloat(float* target, int32_t count, const float* ring, int32_t capacity, const float** readPos);

// The per-channel processing steps: a track's block passes through the sections of its mixer
// channel in the order of its order string (equaliser, dynamics, distortion, inserts, volume,
// pan, effect objects), plus the equaliser pass with its click-free parameter change and the
// master mono switch. Render thread of the track; float engine.
#pragma once

#include "playback/ChannelEq.h"

#include <cstdint>

namespace halmora
{
struct EqRecord;
struct TrackRenderContext;

// Runs one step (code 0 runs as 70, after cleaning the block) on the context's block and
// returns the channel count after it.
int32_t RunChannelStep(TrackRenderContext& context, uint8_t code);
// Walks the channel's order string until its zero byte, updating the context's channel count;
// the master track's channel runs only its effect objects. Returns the channel count.
int32_t RunChannelOrder(TrackRenderContext& context);

// The 16-bit engine: walks the order string on a 16-bit block (stereo, or mono for a mono
// track) and returns the channel count after it. Inserts and effect objects see the block as
// float through the channel's scratch space; the dynamics run on stereo blocks only; there is
// no equaliser crossfade and no step 39, 105 or 106.
int32_t RunChannelOrder16(TrackRenderContext& context, int16_t* block);
void ApplyMasterMono16(const TrackRenderContext& context, int16_t* buffer, int32_t frames);

// One equaliser pass of record `eq` over `frames` frames; when `last` holds settings other than
// the current ones, the first min(frames, 1000) frames crossfade linearly from the old settings'
// output to the new one. `scratch` holds at least frames * channels + 1024 floats (else no
// crossfade). `last` takes the current settings.
void ProcessEqWithCrossfade(int32_t sampleRate, EqRecord& eq, float* buffer, int32_t frames,
                            int32_t channels, EqRecord* last, float* scratch);

// The mean of both sides on both sides when the master's mono bit is set.
void ApplyMasterMono(const TrackRenderContext& context, float* buffer, int32_t frames);

// Shelf and cut filters and the coefficient design belong to the built-in effects; they install
// them here at program start (main thread, before playback). Without a design the coefficients
// stay as they are.
using EqCoefficientDesignFn = void (*)(int32_t sampleRate, EqRecord& eq);
void SetChannelEqImplementation(const EqFilterSetFloat& filters, EqCoefficientDesignFn design);
void SetChannelEqFilters16(const EqFilterSet16& filters);

// The dynamics and distortion tests of the channel step.
struct DynamicsRecord;
bool DynamicsActive(const DynamicsRecord& record);
bool DistortionActive(const DynamicsRecord& record);
} // namespace halmora

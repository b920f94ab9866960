// The per-channel processing steps: a track's block passes through the sections of its mixer
// channel in the order of its order string (equaliser, dynamics, distortion, inserts, volume,
// pan, effect objects), plus the equaliser pass with its click-free parameter change and the
// master mono switch. Render thread of the track; float engine.
#pragma once

#include "playback/ChannelEq.h"

#include <cstdint>

struct AutomationCurve;
struct MixerChannel;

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
// no equaliser crossfade and no order code 39, 105 or 106.
int32_t RunChannelOrder16(TrackRenderContext& context, int16_t* block);
void ApplyMasterMono16(const TrackRenderContext& context, int16_t* buffer, int32_t frames);

// An automation curve of a channel's equaliser (plug-in slot -2): the section parameter it
// drives and what it last wrote.
struct EqAutomationCurve
{
    const AutomationCurve* curve = nullptr;
    int32_t parameter = 0;
    bool active = true;            // the curve's flag bit 1
    bool hasCurrentValue = false;  // a control moves the parameter now: its value wins
    float currentValue = 0.0f;
    float lastApplied = -131072.0f; // none yet
};

// The section-parameter and curve services of the routing and curve code.
class EqParameterHost
{
public:
    virtual ~EqParameterHost() = default;
    virtual int32_t ParameterCount() = 0; // parameters of the equaliser section
    virtual void SetParameter(EqRecord& eq, int32_t parameter, float value) = 0;
    virtual float CurveValueAt(const AutomationCurve* curve, int64_t position) = 0;
};

// Equaliser automation of a track for one block.
struct EqAutomation
{
    EqAutomationCurve* curves = nullptr;
    int32_t curveCount = 0;
    EqParameterHost* host = nullptr;
    bool enabled = false;     // the track's record state lets automation play
    int64_t latency = 0;      // curves are read this much earlier (the track's input latencies)
    int32_t subBlockFrames = 256; // "VSTAutoBufferSize"; 0 or less: the whole block
};

// The equaliser step with automation: the block is processed in sub-blocks; before each, every
// active curve of a parameter the section has writes its value (the current value, else the
// curve at the sub-block's end minus the latency; in a grouped pass outside slot 0 the last
// value written). With automation the record is marked automated (and asks for new
// coefficients when no last settings exist); each sub-block then runs ProcessEqWithCrossfade.
void ProcessTrackEq(TrackRenderContext& context, EqRecord& eq, EqRecord* last, float* scratch,
                    const EqAutomation* automation);

// One equaliser pass of record `eq` over `frames` frames; when `last` holds settings other than
// the current ones, the first min(frames, 1000) frames crossfade linearly from the old settings'
// output to the new one. `scratch` holds at least frames * channels + 1024 floats (else no
// crossfade). `last` takes the current settings.
void ProcessEqWithCrossfade(int32_t sampleRate, EqRecord& eq, float* buffer, int32_t frames,
                            int32_t channels, EqRecord* last, float* scratch);

// Render slots whose buffers of a track's channel 0 feed the side-chain input of hosted
// plug-ins: slot 35 while rendering in slot 0, 36 in the other slots.
constexpr int32_t kSideChainSlotMain = 35;
constexpr int32_t kSideChainSlotOther = 36;
// Mode bit of ProcessChannelBufferEq: keep what the previous call put into `temp`.
constexpr uint32_t kSideChainKeepTemp = 0x20000;

// The side-chain input of a hosted plug-in: unless the mode has kSideChainKeepTemp, the frames
// from frame `offset` of the channel's side-chain render buffer are read into temp (frames * 2 +
// 4 floats, the render thread's own) and, when the second equaliser is on (EQ_F_EQ2_ON), run
// through it with its own copy of the last settings; then ExtractStereoChannel of temp with the
// mode (without the keep bit) goes into destination. Frames the buffer does not hold are
// silence. Returns 0 when a buffer is missing.
int32_t ProcessChannelBufferEq(MixerChannel* channel, int32_t sampleRate, int32_t renderSlot, float* destination,
                               int32_t frames, int32_t offset, uint32_t mode, float* temp);

// The mean of both sides on both sides when the master's mono bit is set.
void ApplyMasterMono(const TrackRenderContext& context, float* buffer, int32_t frames);

// Shelf and cut filters and the coefficient design belong to the built-in effects; they install
// them here at program start (main thread, before playback). Without a design the coefficients
// stay as they are.
using EqCoefficientDesignFn = void (*)(int32_t sampleRate, EqRecord& eq);
void SetChannelEqImplementation(const EqFilterSetFloat& filters, EqCoefficientDesignFn design);
void SetChannelEqFilters16(const EqFilterSet16& filters);
// One pass of an equaliser record over a 16-bit block with the installed 16-bit filters.
void ProcessEq16(EqRecord& eq, int16_t* block, int32_t frames, int32_t channels);

// The dynamics and distortion tests of the channel step.
struct DynamicsRecord;
bool DynamicsActive(const DynamicsRecord& record);
bool DistortionActive(const DynamicsRecord& record);
} // namespace halmora

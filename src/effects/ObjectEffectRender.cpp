#include "effects/ObjectEffectRender.h"
#include "dsp/EngineFormat.h"

#include "effects/EffectSetup.h"
#include "effects/RenderContext.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/VPointer.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "projectio/ProjectLookup.h"
#include "model/projects/WaveProjektCommit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// What the fill function of chain 0 reads: the object's source track from a running position.
struct ObjectRenderSource
{
    PlayListEntry* object = nullptr;
    SampleInfo* track = nullptr;
    int64_t startFrame = -1; // the context's start frame the cursor belongs to
    int64_t cursor = 0;      // next source frame
};

// Kept from one block to the next while a render runs (main thread only).
ObjectRenderSource g_source;

SampleInfo* FirstTrack(ProjektInfo* project)
{
    return project != nullptr ? static_cast<SampleInfo*>(GetHead(&project->pi_Tracks)) : nullptr;
}

// Reads frames of the source track as stereo pairs on the 16-bit scale; silence outside it.
void ReadSourceFrames(SampleInfo* track, int64_t frame, int32_t frames, float* pairs)
{
    std::fill(pairs, pairs + 2 * static_cast<size_t>(frames), 0.0f);
    const int64_t channels = std::max<int64_t>(track->si_Channels, 1);
    const int64_t available = track->si_Length / channels;
    if (frame >= available || frame + frames <= 0)
        return;
    const int32_t skip = frame < 0 ? static_cast<int32_t>(-frame) : 0;
    const int64_t first = frame + skip;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(frames - skip, available - first));
    VPointer* vp = CreateSamplePointer(track, first * channels, VP_READ, __FILE__, __LINE__, 1);
    if (vp == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const float left = ReadSampleAsFloat(vp);
        pairs[2 * (skip + i)] = left;
        pairs[2 * (skip + i) + 1] = channels > 1 ? ReadSampleAsFloat(vp) : left;
    }
    FreeVPointer(vp, __FILE__, __LINE__);
}

// The fill function of chain 0: the object's source in the context's input sample format.
int32_t FillFromObjectSource(EffectRenderContext* context)
{
    auto* source = static_cast<ObjectRenderSource*>(context->source.object);
    if (source == nullptr || source->track == nullptr || context->output == nullptr)
        return 0;
    if (context->startFrame != source->startFrame)
    {
        source->startFrame = context->startFrame;
        source->cursor = context->startFrame;
    }
    const int32_t format = context->inputFormat;
    const int32_t frameBytes = SampleFormatFrameBytes(format);
    if (frameBytes <= 0)
        return 0;
    const int32_t frames = context->length / frameBytes;
    const bool stereo = format == AE_SF_INT16_STEREO || format == AE_SF_FLOAT_STEREO;
    std::vector<float> pairs(2 * static_cast<size_t>(frames));
    ReadSourceFrames(source->track, source->cursor, frames, pairs.data());
    source->cursor += frames;
    const bool isFloat = (format & 1) != 0;
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < (stereo ? 2 : 1); ++c)
        {
            const float v = stereo ? pairs[2 * i + c] : (pairs[2 * i] + pairs[2 * i + 1]) * 0.5f;
            const size_t at = static_cast<size_t>(i) * (stereo ? 2 : 1) + c;
            if (isFloat)
                static_cast<float*>(context->output)[at] = v / 32768.0f;
            else
                static_cast<int16_t*>(context->output)[at] =
                    static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
        }
    return 1;
}

int32_t EngineBlockFrames()
{
    return std::max(halmora::seams::Playback().blockFrames(), 1);
}

// The source of an object renders only from a wave project with exactly one track.
SampleInfo* RenderableSourceTrack(PlayListEntry* object)
{
    ProjektInfo* source = object->ple_SourceProjekt;
    if (source == nullptr || source->pi_Kind != PI_KIND_WAVE || source->pi_Mode != 1)
        return nullptr;
    return object->ple_SI != nullptr ? object->ple_SI : FirstTrack(source);
}

IAudioEffect* ChainAt(PlayListEntry* object, int32_t index)
{
    if (object->ple_EffectChain == nullptr || index >= object->ple_EffectCount)
        return nullptr;
    return object->ple_EffectChain[index];
}

// An 8-bit track takes the 16-bit value rounded to its own resolution.
int8_t EightBitOf(float sixteen)
{
    return static_cast<int8_t>(std::clamp(std::lround(sixteen / 256.0f), -128L, 127L));
}

// Writes one value of the render buffer (value index i) to the track.
void WriteRenderedValue(VPointer* vp, const void* buffer, int64_t i, bool mono, bool floatEngine)
{
    const int32_t format = vp->vp_Format;
    if (floatEngine)
    {
        const auto* values = static_cast<const float*>(buffer);
        const float v = mono ? (values[2 * i] + values[2 * i + 1]) * 0.5f : values[i];
        if (format == 1)
        {
            *vp->vp_Current = static_cast<uint8_t>(EightBitOf(v * 32768.0f));
            AdvanceVPointer(vp);
        }
        else
            WriteSampleFromFloat(vp, format == 4 ? v : v * 32768.0f);
        return;
    }
    const auto* values = static_cast<const int16_t*>(buffer);
    const int16_t v = mono ? values[2 * i] : values[i];
    switch (format)
    {
    case 2: std::memcpy(vp->vp_Current, &v, 2); break;
    case 4:
    {
        const float f = static_cast<float>(v) * (1.0f / 32768.0f);
        std::memcpy(vp->vp_Current, &f, 4);
        break;
    }
    default: *vp->vp_Current = static_cast<uint8_t>(EightBitOf(static_cast<float>(v))); break;
    }
    AdvanceVPointer(vp);
}

VPointer* TrackWritePointer(SampleInfo* track, int64_t position)
{
    const DWORD access = VP_WRITE | VP_DERIVED;
    switch (track->si_ValueSize)
    {
    case 1: return CreateBytePointer(track, position, access, __FILE__, __LINE__, 0, nullptr);
    case 2: return CreateShortPointer(track, position, access, __FILE__, __LINE__, 0, nullptr);
    case 4: return CreateFloatPointer(track, position, access, __FILE__, __LINE__, 0, nullptr);
    default: return nullptr;
    }
}
} // namespace

int32_t EngineSampleFormat()
{
    return halmora::EngineIsFloat() ? AE_SF_FLOAT_STEREO : AE_SF_INT16_STEREO;
}

int32_t ObjectInputSampleFormat(PlayListEntry* object)
{
    int32_t in = AE_SF_INT16_STEREO;
    int32_t out = AE_SF_INT16_STEREO;
    if (object == nullptr || ObjectSampleFormats(object, &in, &out, 0) != 0)
        return EngineSampleFormat();
    return in;
}

void MakeObjectRenderFormat(EffectFormat** format, int32_t rate, PlayListEntry* object)
{
    if (format == nullptr)
        return;
    if (*format == nullptr)
        *format = new EffectFormat();
    EffectFormat& f = **format;
    f = EffectFormat{};
    f.flags = AE_KIND_PULL | 0x400;
    f.contextKind = 4;
    f.minBlockSize = 0;
    f.blockSize = EngineBlockFrames() * (halmora::EngineIsFloat() ? 8 : 4);
    if (rate <= 0 && object != nullptr && object->ple_SourceProjekt != nullptr)
        rate = object->ple_SourceProjekt->pi_SampleRate;
    f.sampleRate = rate;
    f.channelCount = 1;
    f.reserved20 = 0;
    f.sampleFormatWord = static_cast<uint8_t>(object != nullptr ? ObjectInputSampleFormat(object) : EngineSampleFormat());
}

void BeginRenderProgress(int64_t maximum)
{
    halmora::seams::App().beginStatusProgress(0, maximum, GetProgramText(234, "Calculating audio effects..."));
}

int32_t RenderObjectBlock(PlayListEntry* object, int64_t position, int32_t inputCode, int32_t outputCode, void* buffer,
                          int32_t bytes)
{
    if (object == nullptr || buffer == nullptr || bytes <= 0)
        return -1;
    SampleInfo* track = RenderableSourceTrack(object);
    IAudioEffect* first = ChainAt(object, 0);
    if (track == nullptr || first == nullptr)
        return -1;
    if (g_source.object != object || g_source.track != track)
        g_source = ObjectRenderSource{object, track, -1, 0};
    EffectRenderSource record;
    record.kind = 4;
    record.object = &g_source;
    if (first->RenderOffline(buffer, bytes, &record, position, inputCode, outputCode, &FillFromObjectSource) < 0)
        return -1;
    for (int32_t i = 1; i < object->ple_EffectCount; ++i)
    {
        IAudioEffect* chain = object->ple_EffectChain[i];
        if (chain == nullptr)
            continue;
        if (!chain->TestStateFlag(EFFECT_LOCAL_PLAYING))
        {
            chain->SetFormatValue(4, outputCode);
            chain->SetFormatValue(5, outputCode);
            chain->LocalPlayStart(0);
        }
        chain->Process(buffer, bytes, bytes, nullptr, nullptr);
    }
    // The object's DirectX plug-in graph has no engine here: a rendered block passes it unchanged.
    return bytes;
}

ObjectRenderResult RenderObjectIntoTrack(SampleInfo* track, int64_t position, int32_t rate, PlayListEntry* object,
                                         int64_t sourceStart, int64_t count)
{
    ObjectRenderResult result;
    if (track == nullptr || object == nullptr || object->ple_SI == nullptr || object->ple_SourceProjekt == nullptr)
        return result;
    const bool mono = track->si_Channels == 1;
    if (mono)
        count *= 2; // every written value takes a stereo pair
    result.wanted = mono ? count / 2 : count;
    VPointer* vp = TrackWritePointer(track, position);
    if (vp == nullptr)
    {
        result.failed = true;
        return result;
    }
    if (FirstTrack(object->ple_SourceProjekt) != nullptr && object->ple_EffectChain != nullptr &&
        object->ple_EffectCount > 0)
    {
        BeginRenderProgress(count);
        EffectFormat* format = nullptr;
        MakeObjectRenderFormat(&format, rate, object);
        const int32_t inputCode = ObjectInputSampleFormat(object);
        const int32_t hostCode = EngineSampleFormat();
        for (int32_t i = 0; i < object->ple_EffectCount; ++i)
        {
            IAudioEffect* chain = object->ple_EffectChain[i];
            if (chain == nullptr)
                continue;
            int32_t value = 0;
            if (chain->GetFormatValue(4, &value) >= 0 && value != inputCode)
                chain->SetFormatValue(4, inputCode);
            if (chain->GetFormatValue(5, &value) >= 0 && value != hostCode)
                chain->SetFormatValue(5, hostCode);
            chain->SetFormatValue(1, format->sampleRate);
            if (format->flags & AE_KIND_PULL)
            {
                chain->SetFormatValue(4, inputCode);
                chain->SetFormatValue(5, hostCode);
            }
            else
            {
                chain->SetFormatValue(4, format->sampleFormatWord);
                chain->SetFormatValue(5, format->sampleFormatWord);
            }
            chain->ClearEffectFlags(AE_FLAG_RESTART_ON_SEEK);
            chain->GlobalPlayStart(format);
            // Later chains run in place on what the first one rendered.
            format->flags = (format->flags & 0x400) ? (AE_KIND_IN_PLACE | 0x400) : AE_KIND_IN_PLACE;
        }
        const bool floatEngine = halmora::EngineIsFloat();
        const int32_t bytes = EngineBlockFrames() * (floatEngine ? 4 : 2);
        std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
        g_source = ObjectRenderSource{};
        int64_t written = 0;
        int64_t sourcePosition = sourceStart;
        while (written < count)
        {
            if (halmora::seams::App().abortButtonClicked())
            {
                result.cancelled = true;
                break;
            }
            const int32_t got = RenderObjectBlock(object, sourcePosition, inputCode, hostCode, buffer.data(), bytes);
            if (got < 1)
            {
                result.failed = true;
                break;
            }
            const int64_t values = std::min<int64_t>(got / (floatEngine ? 4 : 2), count - written);
            const int64_t take = mono ? values / 2 : values;
            for (int64_t v = 0; v < take; ++v)
                WriteRenderedValue(vp, buffer.data(), v, mono, floatEngine);
            written += values;
            sourcePosition += values / 2;
            halmora::seams::App().setStatusProgress(written, true);
        }
        result.written = mono ? written / 2 : written;
        halmora::seams::App().closeStatusProgress();
        for (int32_t i = 0; i < object->ple_EffectCount; ++i)
            if (IAudioEffect* chain = object->ple_EffectChain[i])
            {
                chain->LocalPlayStop();
                chain->GlobalPlayStop();
            }
        delete format;
        g_source = ObjectRenderSource{};
        std::memset(object->ple_SourceProjekt->pi_ChrpRecord, 0, sizeof object->ple_SourceProjekt->pi_ChrpRecord);
    }
    else
        result.failed = true;
    FreeVPointer(vp, __FILE__, __LINE__);
    return result;
}

int32_t RenderObjectEffectsIntoProject(ProjektInfo* project, PlayListEntry* object, bool whole, int64_t start,
                                       double factor)
{
    if (project == nullptr || object == nullptr)
        return 0;
    int64_t length = 0;
    if (whole)
    {
        start = 0;
        length = project->pi_Length;
    }
    else
    {
        const int64_t sourceLength =
            object->ple_SourceProjekt != nullptr ? object->ple_SourceProjekt->pi_Length : object->ple_SourceEnd;
        length = std::min(sourceLength - object->ple_SourceStart, object->ple_SourceEnd - object->ple_SourceStart);
        if (start < 0)
            start = object->ple_SourceStart;
        if (factor > 0.0)
        {
            if (std::fabs(factor - 1.0) > 1e-6)
                length = static_cast<int64_t>(static_cast<double>(length) * factor);
            length = std::min(length, project->pi_Length - start);
        }
    }
    SampleInfo* first = FirstTrack(project);
    if (first == nullptr || length <= 0)
        return 0;
    const int64_t channels = std::max<int64_t>(first->si_Channels, 1);
    bool complete = true;
    bool cancelled = false;
    for (ListNode* n = GetHead(&project->pi_Tracks); n != nullptr; n = GetSucc(n))
    {
        const ObjectRenderResult r = RenderObjectIntoTrack(static_cast<SampleInfo*>(n), start * channels,
                                                           project->pi_SampleRate, object, object->ple_SourceStart,
                                                           length * channels);
        complete = complete && !r.failed && !r.cancelled && r.written >= r.wanted;
        cancelled = cancelled || r.cancelled;
        if (r.cancelled)
            break;
    }
    ++project->pi_Changes;
    halmora::model::PostChange(halmora::model::Change::OfView(project, halmora::model::kViewArrangement));
    CommitWaveProjektEdit(project);
    RefreshZezsUsingSample(project, 0);
    if (cancelled)
        return -2;
    if (!complete)
    {
        // What was written stays; the user must know the rest of the range is not the object.
        MessageBoxText("The object's effects stopped delivering audio before the end: only part of the range "
                       "was rendered.",
                       0x30);
        return -1;
    }
    return 1;
}

// The operations of the base effect beyond identity, lifecycle and processing: names, format
// options, parameter ranges, meters, preset names and titles, settings changes, render
// contexts, markers, latency queries, editor hand-over and the information record.
#include "effects/AudioEffChain.h"
#include "effects/AudioEffect.h"
#include "effects/AudioHost.h"
#include "platform/base/Pending.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace effectops_detail
{
void CopyBounded(char* target, int32_t length, const char* text)
{
    if (target == nullptr || length <= 0)
        return;
    std::strncpy(target, text != nullptr ? text : "", static_cast<size_t>(length) - 1);
    target[length - 1] = '\0';
}
} // namespace effectops_detail

using effectops_detail::CopyBounded;

const char* CAudioEffect::GetFullName()
{
    CopyBounded(fullName_, sizeof fullName_, GetName());
    return fullName_;
}

bool CAudioEffect::GetSettingsName(char* buffer, int32_t length, int32_t group)
{
    if (buffer == nullptr || length <= 0)
        return false;
    CopyBounded(buffer, length, GetName());
    const size_t n = std::strlen(buffer);
    const int32_t cls = GetEffectClass();
    if ((cls == AE_CLASS_PROXY || cls == 3) && n > 2 && buffer[n - 2] == ' ')
        buffer[n - 2] = '\0';
    if (group >= 0)
    {
        char suffix[24];
        halmora::Format(suffix, sizeof suffix, "_G%02ld", static_cast<LONG>(group));
        if (std::strlen(buffer) + std::strlen(suffix) < static_cast<size_t>(length))
            std::strcat(buffer, suffix);
    }
    return buffer[0] != '\0';
}

bool CAudioEffect::SupportsProcessingKind(uint32_t kind, bool forced)
{
    uint32_t k = kind & AE_KIND_MASK;
    if (!forced)
        k &= format_.flags & AE_KIND_MASK;
    return k == AE_KIND_PULL || k == AE_KIND_IN_PLACE || k == AE_KIND_BUFFERED || k == AE_KIND_ASYNCH;
}

void CAudioEffect::SetFormatOption(const EffectFormat* format)
{
    if (format != nullptr)
        format_.prepareAtStart = format->prepareAtStart;
}

int32_t CAudioEffect::SetFormatFromSource(const EffectFormat* format, int32_t, bool)
{
    if (format == nullptr || format->contextKind == -1)
        return AE_ERR_FAILED;
    format_.reserved20 = format->reserved20;
    format_.contextKind = format->contextKind;
    format_.minBlockSize = format->minBlockSize;
    format_.blockSize = format->blockSize;
    format_.flags = format->flags;
    format_.sampleFormatWord = static_cast<uint8_t>(format->sampleFormatWord |
                                                    (TestEffectFlags(AE_FLAG_NEEDS_STEREO) ? 2 : 0) |
                                                    (TestEffectFlags(AE_FLAG_NEEDS_FLOAT) ? 1 : 0));
    return AE_ERR_FAILED; // the answer the callers expect, also on success
}

const char* CAudioEffect::GetParameterNameById(int32_t id)
{
    if (parameters_.empty())
        return nullptr;
    const EffectParameter* p = FindParameter(id);
    return p != nullptr ? p->name : "";
}

int32_t CAudioEffect::GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* defaultValue)
{
    const EffectParameter* p = FindParameter(id);
    if (p == nullptr)
        return 0;
    if (minimum != nullptr)
        *minimum = p->minimum;
    if (maximum != nullptr)
        *maximum = p->maximum;
    if (defaultValue != nullptr)
        *defaultValue = p->defaultValue;
    return 1;
}

int32_t CAudioEffect::GetParameterRange(int32_t index, float* minimum, float* maximum, float* defaultValue)
{
    if (index < 0 || index >= GetParameterCount())
        return 0;
    return GetParameterRangeById(parameters_[static_cast<size_t>(index)]->id, minimum, maximum, defaultValue);
}

bool CAudioEffect::TestParameterFlagsById(int32_t id, uint32_t flags)
{
    const EffectParameter* p = FindParameter(id);
    return p != nullptr && (p->flags & flags) == flags;
}

bool CAudioEffect::TestParameterFlags(int32_t index, uint32_t flags)
{
    if (index < 0 || index >= GetParameterCount())
        return false;
    return (parameters_[static_cast<size_t>(index)]->flags & flags) == flags;
}

int32_t CAudioEffect::SetParameterRangeById(int32_t id, float minimum, float maximum, float defaultValue)
{
    EffectParameter* p = FindParameter(id);
    if (p == nullptr)
        return AE_ERR_FAILED;
    if (!(minimum < maximum && minimum <= defaultValue && defaultValue <= maximum))
        return AE_ERR_RANGE;
    p->minimum = minimum;
    p->maximum = maximum;
    p->defaultValue = defaultValue;
    return 0;
}

int32_t CAudioEffect::SetParameterRange(int32_t index, float minimum, float maximum, float defaultValue)
{
    if (index < 0 || index >= GetParameterCount())
        return AE_ERR_RANGE;
    return SetParameterRangeById(parameters_[static_cast<size_t>(index)]->id, minimum, maximum, defaultValue);
}

float CAudioEffect::GetAutomationSourceValue(int32_t id, int32_t contextKind)
{
    // The chain that serves the context answers from its automation; without one the
    // parameter's own value stands.
    IAudioEffect* chain = FindContextChain(contextKind);
    if (chain != nullptr && chain != this)
        return chain->GetAutomationValue(id, GetPosition(1));
    return GetParameterValueById(id);
}

int32_t* CAudioEffect::NewIdList()
{
    idList_ = std::make_unique<int32_t[]>(1);
    idList_[0] = -1;
    return idList_.get();
}

int32_t CAudioEffect::GetMeterRange(int32_t side, float* minimum, float* maximum, float* reference)
{
    if (side != 0 && side != 1)
        return 0;
    if (minimum != nullptr)
        *minimum = 0.0f;
    if (maximum != nullptr)
        *maximum = 240.0f;
    if (reference != nullptr)
        *reference = 120.0f;
    return 1;
}

// ---- preset names and titles --------------------------------------------------------------

const char* CAudioEffect::GetFirstPresetName(bool* dashFlag, int32_t list)
{
    if (list < 0 || list > 1)
        return "";
    presetTitleCounters_[list] = 0;
    const AudioEffectPreset* p = GetPreset(0, list);
    if (dashFlag != nullptr)
        *dashFlag = p != nullptr && p->dashFlag;
    return p != nullptr ? p->name : "";
}

const char* CAudioEffect::GetNextPresetName(bool* underscoreFlag, bool* dashFlag, int32_t list)
{
    if (list < 0 || list > 1)
        return "";
    const AudioEffectPreset* p = GetPreset(++presetTitleCounters_[list], list);
    if (underscoreFlag != nullptr)
        *underscoreFlag = p != nullptr && p->underscoreFlag;
    if (dashFlag != nullptr)
        *dashFlag = p != nullptr && p->dashFlag;
    return p != nullptr ? p->name : "";
}

const AudioEffectPreset* CAudioEffect::FindMatchingPreset(int32_t* index, int32_t list)
{
    const int32_t i = FindMatchingPresetIndex(list);
    if (index != nullptr)
        *index = i;
    return i >= 0 ? GetPreset(i, list) : nullptr;
}

const char* CAudioEffect::GetMatchingPresetName(int32_t* index, int32_t list)
{
    if (index != nullptr && *index == -100)
        return "";
    const AudioEffectPreset* p = FindMatchingPreset(index, list);
    return p != nullptr ? p->name : "";
}

const char* CAudioEffect::FormatPresetName(int32_t, const char* name, bool*, int32_t buffer)
{
    if (buffer < 0 || buffer > 1)
        return "";
    // The translation of preset names through the preset folders belongs to the plug-in
    // browser; until it is joined the title is the name itself (as for "Amp Simulation").
    if (GetEffectType() != 241)
        HALMORA_PENDING("GetPresetTitleFromPath");
    CopyBounded(presetTitles_[buffer], sizeof presetTitles_[buffer], name);
    return presetTitles_[buffer];
}

const char* CAudioEffect::GetFirstPresetTitle(bool* dashFlag, int32_t list)
{
    return FormatPresetName(0, GetFirstPresetName(dashFlag, list), dashFlag, 0);
}

const char* CAudioEffect::GetNextPresetTitle(bool* underscoreFlag, bool* dashFlag, int32_t list)
{
    const char* name = GetNextPresetName(underscoreFlag, dashFlag, list);
    return FormatPresetName(list >= 0 && list <= 1 ? presetTitleCounters_[list] : 0, name, dashFlag, 0);
}

const char* CAudioEffect::GetPresetTitle(int32_t index, int32_t list)
{
    return FormatPresetName(index, GetPresetName(index, list), nullptr, 0);
}

const char* CAudioEffect::GetMatchingPresetTitle(int32_t* index, int32_t list)
{
    int32_t found = -1;
    const char* name = GetMatchingPresetName(&found, list);
    if (index != nullptr)
        *index = found;
    return FormatPresetName(found, name, nullptr, 0);
}

bool CAudioEffect::HasPresetList(int32_t list)
{
    return list >= 0 && list <= 1 && presets_[list] != nullptr;
}

const AudioEffectPreset* CAudioEffect::GetFlaggedPreset(int32_t list, int32_t* index)
{
    for (int32_t i = 0; i < GetPresetCount(list); ++i)
    {
        const AudioEffectPreset* p = GetPreset(i, list);
        if (p != nullptr && p->plusFlag)
        {
            if (index != nullptr)
                *index = i;
            return p;
        }
    }
    if (index != nullptr)
        *index = -1;
    return nullptr;
}

int32_t CAudioEffect::ApplyFlaggedPreset(int32_t list)
{
    int32_t index = -1;
    return GetFlaggedPreset(list, &index) != nullptr ? ApplyPreset(index, list) : AE_ERR_FAILED;
}

// ---- information, bands, block size ---------------------------------------------------------

int32_t CAudioEffect::GetInfo(EffectInfo* info)
{
    if (info == nullptr)
        return AE_ERR_NULL;
    info->name = GetName();
    info->effectType = GetEffectType();
    info->canBuffered = TestEffectFlags(AE_FLAG_BUFFERED) ? 1 : 0;
    info->canInPlace = TestEffectFlags(AE_FLAG_IN_PLACE) ? 1 : 0;
    info->attached = TestEffectFlags(AE_FLAG_ATTACHED) ? 1 : 0;
    info->mode = GetMode();
    info->state = GetState();
    info->sampleRate = sampleRate_;
    int32_t outputs = 0;
    GetFormatValue(2, &outputs);
    info->outputChannels = outputs;
    info->zero = 0;
    info->channelBuffers = static_cast<uint8_t>(channelStreams_.size());
    return 0;
}

int32_t CAudioEffect::GetBandCount()
{
    const int32_t t = GetEffectType();
    const auto in = [t](int32_t a, int32_t b) { return t >= a && t <= b; };
    if (in(22, 38) || in(41, 58) || t == 237 || t == 400 || t == 401)
        return 5;
    if (in(61, 78) || in(81, 98) || in(101, 118) || in(121, 138) || in(171, 188))
        return 3;
    if (t == 203 || t == 353 || t == 363)
        return 10;
    if (t == 210)
        return 4;
    if (t == 239)
        return 15;
    return 0;
}

int32_t CAudioEffect::GetBlockSize()
{
    // The render context's block size is not kept apart from the format here: the format's
    // block size (bytes) in frames, else the host's studio buffer size.
    const int32_t frameBytes = SampleFormatFrameBytes(hostFormat_ != 0 ? hostFormat_ : inputFormat_);
    if (LiveContext() != nullptr && format_.blockSize > 0 && frameBytes > 0)
        return format_.blockSize / frameBytes;
    const int32_t host = host_ != nullptr ? host_->GetStudioBufferSize() : 0;
    return host > 0 ? host : 0;
}

// ---- twins --------------------------------------------------------------------------------

IAudioEffect* CAudioEffect::CloneTwin(uint32_t flags)
{
    return twin_ != nullptr ? twin_->Clone(flags) : nullptr;
}

IAudioEffect* CAudioEffect::CreateTwin(void*)
{
    // The copy replaces this effect in an automation source; the automation sources are
    // built with the parameter automation.
    HALMORA_PENDING("CAudioEffect::CreateTwin");
    return nullptr;
}

// ---- latency ------------------------------------------------------------------------------

int32_t CAudioEffect::UpdateReportedLatency()
{
    int32_t frames = 0;
    int32_t tail = -1;
    bool aligned = false;
    GetLatencyInfo(&frames, &tail, &aligned);
    // A reported tail longer than the latency is what the effect holds back at the end.
    reportedLatency_ = std::max(frames, tail);
    return reportedLatency_;
}

int32_t CAudioEffect::QueryLatency()
{
    int32_t frames = 0;
    int32_t tail = -1;
    bool aligned = false;
    const int32_t r = GetLatencyInfo(&frames, &tail, &aligned);
    queriedLatency_ = frames;
    latencyBlockAligned_ = aligned;
    return r < 0 ? r : frames;
}

int32_t CAudioEffect::GetBufferFill(int32_t channel)
{
    EffectStreamBuffer* stream = GetChannelStream(channel);
    if (stream == nullptr)
        return 0;
    return ConvertByteCount(GetUnread(*stream), effectFormat_ != 0 ? effectFormat_ : inputFormat_, inputFormat_);
}

bool CAudioEffect::HasUnevenBuffers()
{
    if (channelStreams_.size() < 2)
        return false;
    const int32_t first = GetUnread(*channelStreams_[0]);
    for (const auto& stream : channelStreams_)
        if (GetUnread(*stream) != first)
            return true;
    return false;
}

// ---- waiting, attaching, settings changes ------------------------------------------------------

int32_t CAudioEffect::WaitForCalcEnd()
{
    if (host_ != nullptr && !host_->IsNonAudioThread())
        return 1000; // an audio thread never sleeps here
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int32_t polls = 1000;
    while (polls > 0)
    {
        const uint32_t st = GetState();
        if (st != EFFECT_CALC && st != EFFECT_CALC_ASYNCH)
            return polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --polls;
    }
    return 0;
}

int32_t CAudioEffect::AttachToObject(void* owner, IAudioEffect* ownerChain)
{
    SetEffectFlags(AE_FLAG_ATTACHED);
    if (ownerChain != nullptr && ownerChain->GetFormat() != nullptr)
        SetFormat(ownerChain->GetFormat());
    if (!TestStateFlag(EFFECT_GLOBAL_PLAYING))
        OnPrepareEffect(0, nullptr, nullptr);
    const int32_t answer = OnAttach(owner, ownerChain);
    if (answer == 1 || answer == 2)
        SetModeBits(1024);
    return answer;
}

int32_t CAudioEffect::QueueChange(uint32_t maskA, uint32_t maskB)
{
    std::lock_guard<std::mutex> hold(changeLock_);
    pendingMaskA_ |= maskA;
    pendingMaskB_ |= maskB;
    return (maskA | maskB) != 0 ? AE_HOOK_QUEUED : 0;
}

int32_t CAudioEffect::ApplyPendingChanges()
{
    uint32_t a = 0;
    uint32_t b = 0;
    {
        std::lock_guard<std::mutex> hold(changeLock_);
        a = pendingMaskA_;
        b = pendingMaskB_;
        pendingMaskA_ = pendingMaskB_ = 0;
    }
    if ((a | b) == 0)
        return 0;
    const int32_t answer = OnApplyPendingChanges(a, b);
    if (answer < 0)
    {
        QueueChange(a, b);
        return answer;
    }
    if (answer == AE_HOOK_REWIND)
    {
        if (channelStreams_.empty())
            return AE_ERR_FAILED;
        for (auto& stream : channelStreams_)
            RewindRead(*stream);
        return 0;
    }
    return answer;
}

int32_t CAudioEffect::ChangeSettings(int32_t what, int32_t value)
{
    if (what == 0 && value == 0)
        return 0;
    uint32_t request = 2 | (TestStateFlag(EFFECT_SUSPENDED) ? 8u : 0u);
    if (OnPrepareEffect(what, reinterpret_cast<void*>(static_cast<intptr_t>(value)),
                        reinterpret_cast<void*>(static_cast<uintptr_t>(request))) < 0)
        return AE_ERR_STATE;
    const bool asio = host_ != nullptr && format_.processingThreadSlot != 0 &&
                      host_->IsAsioThread(format_.processingThreadSlot);
    if (!asio && !(what & 0x4000) && !IsChangeRelevant(what, value))
        return 0;
    const bool noSuspend = TestEffectFlags(AE_FLAG_NO_SUSPEND) != 0;
    const bool heldBefore = (request & 8) != 0;
    if (!noSuspend && !heldBefore)
        SuspendProcessing(request);
    int32_t answer = 0;
    if ((request & 8) || noSuspend)
    {
        const int32_t latency = GetLatencySamples(false, true);
        request &= ~0xF000u;
        answer = OnChangeSettings(what, value, request);
        if (TestModeBits(512) && !TestStateFlag(EFFECT_RESTART_PENDING))
        {
            int32_t frames = 0;
            int32_t tail = -1;
            bool aligned = false;
            GetLatencyInfo(&frames, &tail, &aligned);
            if (frames != latency)
                SetStateFlag(EFFECT_RESTART_PENDING);
        }
        request &= ~0x8000u;
    }
    if ((request & 8) && !heldBefore)
        ResumeProcessing(request);
    return answer;
}

int32_t CAudioEffect::RequestSettingsChange(uint32_t mask, int32_t)
{
    if (mask == 0)
        return AE_ERR_RANGE;
    if (GetEffectClass() == AE_CLASS_PROXY)
    {
        IAudioEffect* inner = GetInnerEffect();
        if (inner == nullptr)
            return AE_ERR_FAILED;
        const int32_t r = inner->RequestSettingsChange(mask, 0);
        inner->Release();
        return r;
    }
    int32_t answer = ChangeSettings(0, static_cast<int32_t>(mask));
    if (answer < 0)
        return answer;
    if (answer != AE_HOOK_QUEUED)
        QueueChange(0, mask);
    if (!TestStateFlag(EFFECT_LOCAL_PLAYING))
        answer = ApplyPendingChanges();
    return answer;
}

// ---- editor hand-over ------------------------------------------------------------------------

int32_t CAudioEffect::ReopenEditor(IAudioEffect* chain)
{
    if (editor_.GetWindow() == nullptr)
        return AE_ERR_FAILED;
    // Opening the editor for the other chain is the effect windows' work, not built yet; the
    // window stays open (closing it without a new one would lose it) and its position is kept.
    (void)chain;
    editor_.StorePosition();
    HALMORA_PENDING("CAudioEffect::ReopenEditor (effect windows)");
    return AE_ERR_FAILED;
}

bool CAudioEffect::IsEditorVisible(IAudioEffect* mirror)
{
    const bool visible = editor_.IsVisible();
    if (mirror != nullptr)
    {
        if (visible)
            mirror->SetStateFlag(EFFECT_MODIFIED);
        else
            mirror->ClearStateFlag(EFFECT_MODIFIED);
    }
    return visible;
}

int32_t CAudioEffect::TakeEditorFrom(IAudioEffect* other)
{
    auto* base = dynamic_cast<CAudioEffect*>(other);
    if (base == nullptr)
        return AE_ERR_NULL;
    return editor_.TakeFrom(&base->editor_);
}

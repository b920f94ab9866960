#include "playback/PlaybackDialogs.h"

#include "model/base/SettingsTable.h"
#include "model/store/seams/GuiServices.h"
#include "playback/OutputDeviceChoice.h"
#include "playback/AudioOutUnit.h"
#include "dsp/Dither.h"
#include "dsp/EngineFormat.h"
#include "playback/PlayState.h"
#include "playback/Transport.h"
#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "playback/UnitDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace halmora
{
namespace
{
constexpr int32_t kSettingSmartDitherThreshold = 167;

std::atomic<uint32_t> g_lastViewMove{0};

int32_t DialogFlags(const char* key, int32_t fallback) { return model::ReadSettingsInt(nullptr, "Factors", key, fallback); }
void DialogSetFlag(const char* key, int32_t fallback, uint32_t bit, bool on)
{
    uint32_t v = static_cast<uint32_t>(DialogFlags(key, fallback));
    v = on ? (v | bit) : (v & ~bit);
    model::WriteSettingsInt(nullptr, "Factors", key, static_cast<int32_t>(v));
}

// A typed number; false for text that is not a finite number.
bool DialogNumber(const std::string& text, double* value)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
    {
        *value = 0.0;
        return true; // text that is not a number reads as 0
    }
    if (!std::isfinite(v))
        return false;
    *value = v;
    return true;
}

std::string DialogFormat(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

const int32_t kDitherRadios[6] = {324, 325, 327, 3997, 3998, 3999};
} // namespace

// ---- dither options page ---------------------------------------------------------------------
std::string DitherDepthText(const std::string& typed)
{
    double v = 0.0;
    if (!DialogNumber(typed, &v))
        v = 0.0;
    return DialogFormat("%.2f", std::clamp(v, 0.0, 16.0));
}

int32_t SmartDitherThresholdShown(int32_t stored)
{
    if (stored >= -210 && stored <= -90)
        return stored;
    if (stored >= -89 && stored <= -1)
        return -90;
    return -210;
}

int32_t SmartDitherThresholdStored(int32_t typed) { return std::clamp(typed, -210, -90); }

DitherOptionsPage::DitherOptionsPage(DialogView& view)
    : view_(view), sixteenBitInternal_(GetEngineSampleFormat() == kEngine16Bit ? 1 : 0)
{
}

void DitherOptionsPage::Init(bool powrFeature)
{
    sixteenBitInternal_ = GetEngineSampleFormat() == kEngine16Bit ? 1 : 0;
    view_.SetText(102, DialogFormat("%.2f", static_cast<double>(GetDitherBits())));
    const int32_t type = std::clamp(GetDitherType(), 1, 6);
    for (int32_t i = 0; i < 6; ++i)
        view_.Check(kDitherRadios[i], i + 1 == type);
    view_.Check(4582, GetPowrForMasterOutputsOnly());
    OnTypeChanged();
    view_.Check(4579, (static_cast<uint32_t>(DialogFlags("Flags6", 0)) & 0x80000000u) != 0);
    const uint32_t flags8 = static_cast<uint32_t>(DialogFlags("Flags8", 536903680));
    view_.Check(4580, (flags8 & 0x20000000u) != 0);
    view_.Check(4581, (flags8 & 0x10000000u) != 0);
    OnSmartDitherChanged();
    view_.SetText(6247, std::to_string(SmartDitherThresholdShown(GetFactorSetting(kSettingSmartDitherThreshold))));
    for (const int32_t id : {4580, 4581, 6247, 4618, 6246})
        view_.Show(id, true);
    UpdateControlStates();
    for (const int32_t id : {4914, 3997, 3998, 3999, 4965, 4582})
        view_.Show(id, powrFeature);
    if (view_.Exists(365))
        view_.Check(365, sixteenBitInternal_ != 0);
}

void DitherOptionsPage::OnDepthKillFocus() { view_.SetText(102, DitherDepthText(view_.Text(102))); }

void DitherOptionsPage::OnSixteenBitInternal()
{
    sixteenBitInternal_ = view_.Checked(365) ? 1 : 0;
    UpdateControlStates();
}

void DitherOptionsPage::OnTypeChanged()
{
    view_.Enable(4582, view_.Checked(3997) || view_.Checked(3998) || view_.Checked(3999));
}

void DitherOptionsPage::OnSmartDitherChanged() { view_.Enable(6247, view_.Checked(4580) || view_.Checked(4581)); }

void DitherOptionsPage::UpdateControlStates()
{
    for (const int32_t id : {324, 325, 327, 3997, 3998, 3999, 102, 4261, 4579})
        view_.Enable(id, sixteenBitInternal_ == 0);
}

void DitherOptionsPage::Apply()
{
    double bits = 0.0;
    if (!DialogNumber(view_.Text(102).substr(0, 32), &bits))
        bits = 0.0;
    int32_t type = GetDitherType();
    for (int32_t i = 0; i < 6; ++i)
        if (view_.Checked(kDitherRadios[i]))
            type = i + 1;
    if (view_.Exists(4582))
        SetPowrForMasterOutputsOnly(view_.Checked(4582));
    DialogSetFlag("Flags", 0, 0x40u, sixteenBitInternal_ != 0);
    SetEngineSampleFormat(sixteenBitInternal_ ? kEngine16Bit : kEngineFloat);
    DialogSetFlag("Flags6", 0, 0x80000000u, view_.Checked(4579));
    DialogSetFlag("Flags8", 536903680, 0x20000000u, view_.Checked(4580));
    DialogSetFlag("Flags8", 536903680, 0x10000000u, view_.Checked(4581));
    SetFactorSetting(kSettingSmartDitherThreshold,
                            SmartDitherThresholdStored(std::atoi(view_.Text(6247).c_str())));
    // Stores both and rebuilds the noise table.
    SetDitherSettings(type, static_cast<float>(std::clamp(bits, 0.0, 16.0)));
}

// ---- Play dialog -----------------------------------------------------------------------------
int32_t FactorHalftones(double factor)
{
    if (!std::isfinite(factor) || factor == 0.0)
        return 0;
    const double h = std::log(std::fabs(factor)) / 0.057762;
    return static_cast<int16_t>(std::clamp(h, -32768.0, 32767.0));
}

PlayDialogModel::PlayDialogModel(DialogView& view, double currentFactor, double storedFactor, bool varispeedActive,
                                 int32_t sampleRate, double bpm)
    : view_(view), varispeed_(varispeedActive)
{
    double f = varispeedActive ? currentFactor : storedFactor;
    if (!std::isfinite(f))
        f = 1.0; // a stored value that is no number (the clamp would let it through)
    playFactor_ = std::clamp(f, -2.0, 2.0);
    sampleRate_ = sampleRate > 0 ? sampleRate : 22050;
    bpmOriginal_ = bpm > 0 && std::isfinite(bpm) ? bpm : 100.0;
    bpmOutput_ = playFactor_ * bpmOriginal_;
    internalRate_ = static_cast<int32_t>(sampleRate_ * playFactor_);
    halftones_ = FactorHalftones(playFactor_);
}

int32_t PlayDialogModel::SliderPosition() const
{
    return 500 - static_cast<int32_t>(-250.0 * playFactor_);
}

namespace
{
void PlayDialogNoThumb(void*, int32_t) {}
} // namespace

void PlayDialogModel::OnSlider(int32_t code, int32_t thumb)
{
    int32_t dummy = 0;
    const int32_t p = ScrollBarStep(code, thumb, &dummy, &PlayDialogNoThumb, 1000, SliderPosition(), 10);
    const double f = p > 500 ? 2.0 * (p - 499.5) / 500.0 : 2.0 * (p - 500.5) / 500.0;
    playFactor_ = std::clamp(f, -2.0, 2.0);
    Refresh(true);
}

void PlayDialogModel::OnFieldChanged(int32_t id)
{
    double v = 0.0;
    if (!DialogNumber(view_.Text(id), &v))
        return; // "nan" or "inf" typed: the factor stays
    switch (id)
    {
    case 301:
        playFactor_ = v;
        break;
    case 302:
    {
        // Beyond +-128 semitones the factor is clamped anyway; the count never loops long.
        const int32_t n = static_cast<int32_t>(std::clamp(v, -128.0, 128.0));
        halftones_ = n;
        playFactor_ = std::pow(2.0, n / 12.0);
        break;
    }
    case 303:
        internalRate_ = static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
        playFactor_ = static_cast<double>(internalRate_) / sampleRate_;
        break;
    case 304:
        bpmOriginal_ = v == 0.0 ? 1.0 : v;
        playFactor_ = bpmOutput_ / bpmOriginal_;
        break;
    case 305:
        bpmOutput_ = v;
        playFactor_ = bpmOutput_ / bpmOriginal_;
        break;
    default:
        return;
    }
    if (!std::isfinite(playFactor_))
        playFactor_ = 1.0;
    Refresh(false);
}

void PlayDialogModel::OnPreset(double factor)
{
    playFactor_ = factor;
    bpmOutput_ = bpmOriginal_ * factor;
    Refresh(false);
}

void PlayDialogModel::Refresh(bool fromSlider)
{
    playFactor_ = std::clamp(playFactor_, -2.0, 2.0);
    view_.SetText(301, DialogFormat("%f", playFactor_));
    if (!fromSlider)
    {
        internalRate_ = static_cast<int32_t>((sampleRate_ + 0.5) * playFactor_);
        view_.SetText(303, std::to_string(internalRate_));
    }
    else
        view_.SetText(303, std::to_string(static_cast<int32_t>(sampleRate_ * playFactor_)));
    bpmOutput_ = bpmOriginal_ * playFactor_;
    view_.SetText(305, DialogFormat("%f", bpmOutput_));
    if (playFactor_ != 0.0)
    {
        halftones_ = FactorHalftones(playFactor_);
        view_.SetText(302, std::to_string(halftones_));
    }
    SetPlayFactor(varispeed_ ? playFactor_ : 1.0, 2);
}

// ---- playback capabilities -------------------------------------------------------------------
void PlayDialogModel::OnOutputDevice(int32_t deviceIndex)
{
    deviceIndex_ = deviceIndex;
    SetOutputDevice(deviceIndex, nullptr, -1);
}

void PlayDialogModel::OnCapabilities() { ShowWaveOutCaps(deviceIndex_); }

// ---- preload dialog --------------------------------------------------------------------------
void PreloadDialogModel::Init()
{
    view_.SetText(kTextId, kText);
    view_.Enable(kOkId, true);
}

void RunPreloadDialog() { seams::Gui().runPreloadDialog(); }

const std::vector<FormatBox>& CapabilityFormatBoxes()
{
    static const std::vector<FormatBox> boxes = {
        {3908, 192000, 16}, {3911, 192000, 24}, {3915, 192000, 32}, {3909, 96000, 16}, {3912, 96000, 24},
        {3916, 96000, 32},  {3907, 88200, 16},  {3913, 88200, 24},  {3917, 88200, 32}, {3910, 48000, 16},
        {3914, 48000, 24},  {3918, 48000, 32},  {133, 44100, 16},   {134, 44100, 24},  {137, 44100, 32},
        {138, 32000, 16},   {139, 32000, 24},   {140, 32000, 32},
    };
    return boxes;
}

void FillWaveOutCaps(DialogView& view, int32_t device)
{
    char name[256] = {};
    if (OutputDeviceName(device, name, static_cast<int32_t>(sizeof name)))
        view.SetText(209, name);
    AudioOutUnit* unit = FindUnitForPort(device);
    if (!unit)
        unit = GetAudioOutUnit(0);
    for (const FormatBox& box : CapabilityFormatBoxes())
    {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = static_cast<DWORD>(box.rate);
        f.wBitsPerSample = static_cast<WORD>(box.bits);
        f.nBlockAlign = static_cast<WORD>(box.bits / 8 * 2);
        f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
        view.Check(box.id, OpenUnitOutput(unit, device, &f, true) == MMSYSERR_NOERROR);
    }
}

void ShowWaveOutCaps(int32_t device)
{
    if (IsAsioDeviceMode())
    {
        StopOutput(17);
        ShowAsioControlPanel();
        return;
    }
    seams::Gui().runWaveOutCaps(GetPortDeviceIndex(device < 0 ? GetSelectedOutputDevice() : device));
}

// ---- view follow -----------------------------------------------------------------------------
bool ViewFollowsPlayPosition(const FollowState& s, bool ignoreManualMove)
{
    if (!ignoreManualMove && (s.leftButtonDown || s.now - s.lastManualMove < 2000u))
        return false;
    if (s.crossfadeEditor || !s.autoscroll)
        return false;
    if (s.followZoomed || !s.hasTracks)
        return true;
    return s.visibleSamples >= s.sampleRate;
}

void SetLastViewMoveTime(uint32_t ms) { g_lastViewMove.store(ms, std::memory_order_relaxed); }
uint32_t GetLastViewMoveTime() { return g_lastViewMove.load(std::memory_order_relaxed); }
} // namespace halmora

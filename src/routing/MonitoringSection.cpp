#include "routing/MonitoringSection.h"

#include "mixer/model/MixerValueLaws.h"
#include "mixer/TrackVolume.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "platform/profile/PrivateProfile.h"
#include "playback/MixerChannel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace halmora::routing
{
namespace
{
constexpr const char* kMonitorSection = "MonitorSection";
constexpr int32_t kMonitoringAdvanced = 328; // "MonitoringAdvanced"
constexpr NotifyType kNotifyMonitorDim = NotifyType::MonitorDim;

TrackRoute* DimEntry(SampleInfo* track, bool create)
{
    if (!track || !track->si_MixerChannel)
        return nullptr;
    int32_t slot = -1;
    return FindTrackRouteSlot(&track->si_MixerChannel->mc_Routes, kRouteMainOutput, create, &slot, ROUTE_OUTPUT, -1);
}

bool SameText(const std::string& a, const char* b)
{
    return b && strcasecmp(a.c_str(), b) == 0;
}
} // namespace

MonitoringSectionModel::MonitoringSectionModel(ProjektInfo* monitorProject, float* dimLevel, int32_t busCount)
    : project_(monitorProject), dimLevel_(dimLevel ? dimLevel : &ownDimLevel_), busCount_(std::clamp(busCount, 0, 2))
{
    *dimLevel_ = std::min(*dimLevel_, kMaxDimLevel);
    loadSettings();
}

SampleInfo* MonitoringSectionModel::track(int32_t index) const
{
    int32_t i = 0;
    for (ListNode* n = project_ ? GetHead(&project_->pi_Tracks) : nullptr; n; n = GetSucc(n), ++i)
        if (i == index)
            return static_cast<SampleInfo*>(n);
    return nullptr;
}

bool MonitoringSectionModel::monitoringAdvanced() const
{
    return GetFactorSetting(kMonitoringAdvanced) != 0;
}

void MonitoringSectionModel::changedTrack(SampleInfo* t)
{
    halmora::model::PostChange(halmora::model::Change::OfMixer(project_, t, 16, 0));
    SetProjektModified(project_);
}

int32_t MonitoringSectionModel::controlValue(int32_t id, int32_t index, int32_t) const
{
    SampleInfo* t = track(index);
    if (!project_ || !t)
        return -1;
    switch (id)
    {
    case MonitorParamMute: return (t->si_TrackFlags & SIT_MUTE) ? 1 : 0;
    case MonitorParamLink: return index == 0 && link_ ? 1 : 0;
    case MonitorParamInputSwitch: return index < 3 && inputSwitch_[index] ? 1 : 0;
    case MonitorParamVolume:
        return t->si_MixerChannel ? static_cast<int32_t>(mixer::VolumeWordToFaderPos(t->si_MixerChannel->mc_Volume, 0))
                                  : -1;
    default: return -1;
    }
}

void MonitoringSectionModel::setControlValue(int32_t id, int32_t index, int32_t, double value)
{
    SampleInfo* t = track(index);
    if (!project_ || !t)
        return;
    switch (id)
    {
    case MonitorParamVolume:
    {
        // The volume fader's own path (unity snap, follow-ups) with the mixer's fader law.
        const float word = mixer::FaderPosToVolumeWord(static_cast<float>(std::clamp(value, 0.0, 1.0)), 0);
        mixer::SetTrackVolumeWord(project_, t, word, true, 1);
        changedTrack(t);
        // Linked buses move together.
        if (isLinked() && index < 2)
            if (SampleInfo* other = track(1 - index); other && other->si_MixerChannel)
            {
                mixer::SetTrackVolumeWord(project_, other, word, true, 1);
                changedTrack(other);
            }
        if (isLinked() && requestUpdateTabs)
            requestUpdateTabs(index);
        break;
    }
    case MonitorParamMute:
        if (value >= 1.0)
            t->si_TrackFlags |= SIT_MUTE;
        else
            t->si_TrackFlags &= ~SIT_MUTE;
        changedTrack(t);
        break;
    case MonitorParamLink:
        if (index == 0)
            link_ = value > 0.5;
        break;
    case MonitorParamInputSwitch:
        if (index < 3)
            inputSwitch_[index] = value > 0.5;
        // The talkback flag is the talkback track's input switch, whoever set it.
        if (index == 2)
            talkback_ = inputSwitch_[2];
        break;
    default: break; // phase, mono, plug-ins and outputs wait for the control kit
    }
}

int32_t MonitoringSectionModel::channelCount(int32_t index) const
{
    SampleInfo* t = track(index);
    if (!t)
        return 2;
    const int32_t n = t->si_ExtraChannelCount > 0 ? t->si_ExtraChannelCount : t->si_Channels;
    return n > 0 ? n : 2;
}

bool MonitoringSectionModel::isDimmed(int32_t bus) const
{
    const TrackRoute* entry = DimEntry(track(bus), false);
    return entry && entry->tr_Gain <= kMaxDimLevel;
}

void MonitoringSectionModel::setDimFlag(int32_t bus, bool on)
{
    if (bus >= 0 && bus < busCount_)
        dimFlags_[bus] = on;
}

void MonitoringSectionModel::setBusActive(int32_t bus, int32_t state, bool exclusive)
{
    if (bus < 0 || bus >= busCount_)
        return;
    if (state < 0)
        state = controlValue(MonitorParamMute, bus, -1) > 0 ? 1 : 0;
    setControlValue(MonitorParamMute, bus, -1, state == 1 ? 0.0 : 1.0);
    if (busCount_ > 1 && state == 1 && exclusive)
        for (int32_t i = 0; i < busCount_; ++i)
            if (i != bus)
                setControlValue(MonitorParamMute, i, -1, 1.0);
    if (requestUpdateTabButtons)
        requestUpdateTabButtons();
}

void MonitoringSectionModel::setDim(int32_t bus, int32_t state, int32_t mode, bool alternate)
{
    if (bus < 0 || bus >= busCount_ || !project_)
        return;
    if (state < 0)
        state = isDimmed(bus) ? 0 : 1;
    if (mode != 0)
        dimFlags_[bus] = state == 1;
    SampleInfo* t = track(bus);
    if (TrackRoute* entry = DimEntry(t, state == 1))
    {
        entry->tr_Gain = state == 1 ? *dimLevel_ : 1.0f;
        changedTrack(t);
    }
    if (mode == 1 && monitoringAdvanced() && !alternate && !(alternateHeld && alternateHeld()))
        for (int32_t i = 0; i < busCount_; ++i)
            if (i != bus)
                setDim(i, state, 2);
    if (bus == 0)
        NotifyProjectChanged(project_, nullptr, kNotifyMonitorDim, 0);
    if (mode == 1 && requestUpdateTabs)
        requestUpdateTabs(-1);
}

void MonitoringSectionModel::setTalkback(int32_t state)
{
    if (state < 0)
        state = talkback_ ? 0 : 1;
    for (int32_t bus = 0; bus < busCount_; ++bus)
        setDim(bus, state == 1 ? 1 : (dimFlags_[bus] ? 1 : 0), 0);
    setControlValue(MonitorParamInputSwitch, 2, -1, state == 1 ? 1.0 : 0.0);
}

void MonitoringSectionModel::setDimVolume(float level, int32_t sourceTrack)
{
    *dimLevel_ = std::min(level, kMaxDimLevel);
    for (int32_t bus = 0; bus < busCount_; ++bus)
    {
        SampleInfo* t = track(bus);
        TrackRoute* entry = DimEntry(t, false);
        if (entry && entry->tr_Gain <= kMaxDimLevel && entry->tr_Gain != *dimLevel_)
        {
            entry->tr_Gain = *dimLevel_;
            changedTrack(t);
            if (dimVolumeChanged)
                dimVolumeChanged(*dimLevel_, sourceTrack);
        }
    }
    if (project_)
        NotifyProjectChanged(project_, nullptr, kNotifyMonitorDim, 0);
    if (requestUpdateTabs)
        requestUpdateTabs(sourceTrack);
}

void MonitoringSectionModel::transferVolume(int32_t bus)
{
    if (bus < 0 || bus >= busCount_)
        return;
    const bool linked = isLinked();
    if (linked)
        setControlValue(MonitorParamLink, 0, -1, 0.0);
    SampleInfo* from = track(bus);
    if (from && from->si_MixerChannel)
        setControlValue(MonitorParamVolume, bus == 0 ? 1 : 0, -1,
                        mixer::VolumeWordToFaderPos(from->si_MixerChannel->mc_Volume, 0));
    if (linked)
        setControlValue(MonitorParamLink, 0, -1, 1.0);
    if (requestUpdateTabs)
        requestUpdateTabs(-1);
}

void MonitoringSectionModel::toggleSource(int32_t index)
{
    selected_ = selected_ == index ? -1 : index;
    applySources();
    if (monitoringSourceChanged)
        monitoringSourceChanged();
}

int32_t MonitoringSectionModel::sourceInputPair(const std::string& text)
{
    if (text.compare(0, 3, "In:") != 0)
        return -1;
    const size_t colon = text.find(':');
    const size_t plus = text.find('+', colon);
    const std::string number = text.substr(colon + 1, plus == std::string::npos ? std::string::npos : plus - colon - 1);
    const int32_t n = static_cast<int32_t>(std::strtol(number.c_str(), nullptr, 10)) - 1;
    return n >= 0 ? n / 2 : -1;
}

void MonitoringSectionModel::setSource(int32_t index, const std::string& text, double trim)
{
    if (index < 0 || index > 3)
        return;
    sources_[static_cast<size_t>(index)] = text;
    trims_[static_cast<size_t>(index)] = trim;
}

float MonitoringSectionModel::monitorSourceGain(const SampleInfo* t) const
{
    for (int32_t i = 0; i < sourceGainCount_; ++i)
        if (sourceGains_[static_cast<size_t>(i)].first == t)
            return sourceGains_[static_cast<size_t>(i)].second;
    return 1.0f;
}

void MonitoringSectionModel::applySources()
{
    if (applying_)
        return;
    applying_ = true;
    std::array<bool, 4> found{};
    for (size_t k = 0; k < 4; ++k)
        found[k] = sources_[k].empty() || sources_[k].compare(0, 3, "In:") == 0;
    const std::string text = selected_ >= 0 ? sources_[static_cast<size_t>(selected_)] : std::string();
    const int32_t pair = sourceInputPair(text);
    const float trim = selected_ >= 0 ? static_cast<float>(trims_[static_cast<size_t>(selected_)]) : 1.0f;
    sourceGainCount_ = 0;
    inputPair_ = -1;
    for (int32_t j = 0; j < busCount_; ++j)
    {
        if (pair >= 0)
        {
            // The buses hear the input pair (the track input itself is set by the record
            // inputs' owner when the section's project plays).
            inputPair_ = pair;
            if (SampleInfo* t = track(j); t && sourceGainCount_ < 64)
                sourceGains_[static_cast<size_t>(sourceGainCount_++)] = {t, trim};
            setControlValue(MonitorParamInputSwitch, j, -1, 1.0);
        }
        else
            setControlValue(MonitorParamInputSwitch, j, -1, 0.0);
    }
    ProjektInfo* active = GetActiveProject();
    if (active && active != project_)
        for (ListNode* n = GetHead(&active->pi_Tracks); n; n = GetSucc(n))
        {
            auto* t = static_cast<SampleInfo*>(n);
            if (!text.empty() && pair < 0 && SameText(text, t->si_Name))
            {
                t->si_MidiMonitorFlags |= kMonitorSourceBit;
                if (sourceGainCount_ < 64)
                    sourceGains_[static_cast<size_t>(sourceGainCount_++)] = {t, trim};
            }
            else
                t->si_MidiMonitorFlags &= ~kMonitorSourceBit;
            for (size_t k = 0; k < 4; ++k)
                if (!found[k] && SameText(sources_[k], t->si_Name))
                    found[k] = true;
        }
    const bool changed = found != found_;
    found_ = found;
    applying_ = false;
    if (changed && monitoringSourceChanged)
        monitoringSourceChanged();
}

void MonitoringSectionModel::updatePeak(int32_t bus, int32_t channel, float value, uint32_t timeMs)
{
    if (bus < 0 || bus > 2 || channel < 0 || channel > 31)
        return;
    float& held = peaks_[bus][channel];
    uint32_t& at = peakTimes_[bus][channel];
    if (value > held)
    {
        held = value;
        at = timeMs;
    }
    else if (timeMs != at)
    {
        held *= static_cast<float>(std::exp(-static_cast<double>(timeMs - at) / 333.0));
        at = timeMs;
    }
}

void MonitoringSectionModel::loadSettings()
{
    const char* profile = model::SettingsProgramProfile();
    for (int32_t k = 0; k < 4; ++k)
    {
        char key[32], text[260] = {};
        std::snprintf(key, sizeof key, "Source%d", static_cast<int>(k + 1));
        GetPrivateProfileStringA(kMonitorSection, key, k == 0 ? "Master" : "", text, sizeof text, profile);
        sources_[static_cast<size_t>(k)] = text;
        std::snprintf(key, sizeof key, "Source%dVolume", static_cast<int>(k + 1));
        GetPrivateProfileStringA(kMonitorSection, key, "1.0", text, sizeof text, profile);
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        trims_[static_cast<size_t>(k)] = end != text ? v : 1.0;
    }
}

void MonitoringSectionModel::saveSettings() const
{
    const char* profile = model::SettingsProgramProfile();
    for (int32_t k = 0; k < 4; ++k)
    {
        char key[32], text[64];
        std::snprintf(key, sizeof key, "Source%d", static_cast<int>(k + 1));
        WritePrivateProfileStringA(kMonitorSection, key, sources_[static_cast<size_t>(k)].c_str(), profile);
        std::snprintf(key, sizeof key, "Source%dVolume", static_cast<int>(k + 1));
        std::snprintf(text, sizeof text, "%f", trims_[static_cast<size_t>(k)]);
        WritePrivateProfileStringA(kMonitorSection, key, text, profile);
    }
}
} // namespace halmora::routing

// The monitoring section: the engineer hears one chosen source on two monitor buses (volume,
// dim, mute, link, input switch) and talks to the players over a talkback track. The buses are
// the first three tracks of the monitoring project (0 "Monitor 1", 1 "Monitor 2", 2 "TalkBack");
// every switch is a mixer parameter of that project addressed by id, track and sub-index:
// 200 volume (fader position), 300 link of the two buses, 301 mute (a bus is active below 1),
// 285 input switch (on track 2: talkback). The dim of a bus is its route entry of target -3
// with ROUTE_OUTPUT, whose gain is the dim level while the bus is dimmed.
//
// Until the mixer's control kit exists, the parameters are applied to the monitoring project's
// tracks here (volume and mute of the track, the link and input switches kept by the model); the
// talkback flag follows parameter 285 of track 2 whoever sets it. The notifications the dialog
// listens to are callbacks.
//
// Threads: main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
constexpr float kMaxDimLevel = 0.89f;
constexpr uint32_t kMonitorSourceBit = 0x40; // si_MidiMonitorFlags: the track is the monitored source

enum : int32_t
{
    MonitorParamVolume = 200,
    MonitorParamPhase = 266,
    MonitorParamMono = 268,
    MonitorParamInputSwitch = 285,
    MonitorParamLink = 300,
    MonitorParamMute = 301,
    MonitorParamPlugins = 303,
};

class MonitoringSectionModel
{
public:
    // `monitorProject` stands for the root of its mixer (null: every operation does nothing);
    // `dimLevel` the persisted "DimVolume" (clamped to 0.89); at most two buses.
    MonitoringSectionModel(ProjektInfo* monitorProject, float* dimLevel, int32_t busCount);

    void setMonitorProject(ProjektInfo* project) { project_ = project; }
    ProjektInfo* monitorProject() const { return project_; }

    int32_t controlValue(int32_t id, int32_t track, int32_t subIndex) const;
    void setControlValue(int32_t id, int32_t track, int32_t subIndex, double value);
    int32_t channelCount(int32_t track) const;

    bool isDimmed(int32_t bus) const;
    bool isLinked() const { return controlValue(MonitorParamLink, 0, -1) > 0; }
    void setDimFlag(int32_t bus, bool on);
    bool dimFlag(int32_t bus) const { return bus >= 0 && bus < 2 && dimFlags_[bus]; }
    void setBusActive(int32_t bus, int32_t state, bool exclusive);
    // mode 0 applies only, 1 a user action (linked buses follow unless `alternate`), 2 the
    // follow-up on a linked bus.
    void setDim(int32_t bus, int32_t state, int32_t mode, bool alternate = false);
    void setTalkback(int32_t state);
    bool talkback() const { return talkback_; }
    void setDimVolume(float level, int32_t sourceTrack);
    float dimVolume() const { return *dimLevel_; }
    void transferVolume(int32_t bus);

    void toggleSource(int32_t index);
    void applySources();
    static int32_t sourceInputPair(const std::string& text);
    void setSource(int32_t index, const std::string& text, double trim);
    const std::string& source(int32_t index) const { return sources_[static_cast<size_t>(index & 3)]; }
    bool found(int32_t index) const { return found_[static_cast<size_t>(index & 3)]; }
    int32_t selectedSource() const { return selected_; }
    // The monitor source gain the last applySources gave a track (1 when none).
    float monitorSourceGain(const SampleInfo* track) const;
    // The input pair the buses hear (-1: none).
    int32_t busInputPair() const { return inputPair_; }

    void updatePeak(int32_t bus, int32_t channel, float value, uint32_t timeMs);
    float peak(int32_t bus, int32_t channel) const { return peaks_[bus][channel]; }

    void loadSettings();
    void saveSettings() const;

    // Notifications (the dialog of the section connects them).
    std::function<void(int32_t ignoreTrack)> requestUpdateTabs;
    std::function<void()> requestUpdateTabButtons;
    std::function<void(float level, int32_t sourceTrack)> dimVolumeChanged;
    std::function<void()> monitoringSourceChanged;
    // Whether Alt is held during a user action (the linked dim does not follow then).
    std::function<bool()> alternateHeld;

private:
    SampleInfo* track(int32_t index) const;
    bool monitoringAdvanced() const;
    void changedTrack(SampleInfo* track);

    ProjektInfo* project_ = nullptr;
    float* dimLevel_ = nullptr;
    float ownDimLevel_ = 0.5f;
    bool talkback_ = false;
    int32_t busCount_ = 2;
    bool dimFlags_[2] = {};
    float peaks_[3][32] = {};
    uint32_t peakTimes_[3][32] = {};
    std::array<std::string, 4> sources_;
    std::array<double, 4> trims_ = {1.0, 1.0, 1.0, 1.0};
    std::array<bool, 4> found_ = {};
    int32_t selected_ = 0;
    // Switches the control kit will hold: link (track 0) and input switch per track.
    bool link_ = false;
    bool inputSwitch_[3] = {};
    int32_t inputPair_ = -1;
    bool applying_ = false;
    std::array<std::pair<const SampleInfo*, float>, 64> sourceGains_{};
    int32_t sourceGainCount_ = 0;
};
} // namespace halmora::routing

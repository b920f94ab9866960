#include "platform/audio/core/AudioBackend.h"

#include <cstdlib>

namespace halmora::audio
{
std::unique_ptr<AudioBackend> MakeSimulatedBackend();
std::unique_ptr<AudioBackend> MakeJackBackend();
std::unique_ptr<AudioBackend> MakeAlsaBackend();

std::string BackendSettings::Text(const std::string& key, const std::string& fallback) const
{
    const auto found = values_.find(key);
    return found == values_.end() ? fallback : found->second;
}

int64_t BackendSettings::Int(const std::string& key, int64_t fallback) const
{
    const auto found = values_.find(key);
    if (found == values_.end() || found->second.empty())
        return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(found->second.c_str(), &end, 0);
    return end && *end == '\0' ? static_cast<int64_t>(v) : fallback;
}

double BackendSettings::Real(const std::string& key, double fallback) const
{
    const auto found = values_.find(key);
    if (found == values_.end() || found->second.empty())
        return fallback;
    char* end = nullptr;
    const double v = std::strtod(found->second.c_str(), &end);
    return end && *end == '\0' ? v : fallback;
}

std::string AudioBackend::ChannelName(bool input, int32_t channel) const
{
    return std::string(input ? "In " : "Out ") + std::to_string(channel + 1);
}

bool AudioBackend::SetRate(double) { return false; }
int32_t AudioBackend::RunPeriods(int32_t) { return 0; }
void AudioBackend::ApplyLiveSetting(const std::string&, const std::string&) {}
int64_t AudioBackend::CapturedFrames() const { return 0; }
int64_t AudioBackend::ReadCaptured(int32_t, int64_t, int64_t, void*) const { return 0; }

std::unique_ptr<AudioBackend> MakeAudioBackend(const std::string& kind)
{
    if (kind == "simulated")
        return MakeSimulatedBackend();
    if (kind == "jack")
        return MakeJackBackend();
    if (kind == "alsa")
        return MakeAlsaBackend();
    return nullptr;
}
} // namespace halmora::audio

// A client of a JACK server: one port per channel ("in_1", "out_1", ...), 32-bit float
// samples, the server's rate and period. The server is never started by us; connecting the
// ports is the user's (or a test's) business.
#include "platform/audio/core/AudioBackend.h"

#include "platform/audio/AsioDriver.h"
#include "platform/base/Realtime.h"

#include <jack/jack.h>

#include <atomic>
#include <cstring>
#include <time.h>
#include <vector>

namespace halmora::audio
{
namespace
{
// The JACK library prints every failed connection attempt; whether a server answers is told
// by our results instead.
void JackQuiet(const char*) {}
void JackQuietOnce()
{
    static const bool quiet = [] {
        jack_set_error_function(&JackQuiet);
        jack_set_info_function(&JackQuiet);
        return true;
    }();
    (void)quiet;
}

class JackBackend final : public AudioBackend
{
public:
    ~JackBackend() override { Close(); }

    bool Open(const BackendSettings& s, std::string* error) override
    {
        Close();
        JackQuietOnce();
        const std::string server = s.Text("server", "");
        const std::string name = s.Text("client", "halmora");
        int options = JackNoStartServer;
        if (!server.empty())
            options |= JackServerName;
        jack_status_t status{};
        client_ = server.empty() ? jack_client_open(name.c_str(), static_cast<jack_options_t>(options), &status)
                                 : jack_client_open(name.c_str(), static_cast<jack_options_t>(options), &status,
                                                    server.c_str());
        if (!client_)
        {
            if (error) *error = "no JACK server answers" + (server.empty() ? std::string() : " (" + server + ")");
            return false;
        }
        autoconnect_ = s.Int("autoconnect", 0) != 0;
        format_ = BackendFormat{};
        format_.rate = jack_get_sample_rate(client_);
        format_.frames = static_cast<int32_t>(jack_get_buffer_size(client_));
        format_.minFrames = format_.maxFrames = format_.frames;
        format_.granularity = 0;
        format_.inputs = static_cast<int32_t>(s.Int("inputs", 2));
        format_.outputs = static_cast<int32_t>(s.Int("outputs", 2));
        format_.inputType = format_.outputType = kAsioFloat32Lsb;
        format_.inputLatency = format_.outputLatency = format_.frames;
        for (int32_t c = 0; c < format_.inputs; ++c)
            inPorts_.push_back(jack_port_register(client_, ("in_" + std::to_string(c + 1)).c_str(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        for (int32_t c = 0; c < format_.outputs; ++c)
            outPorts_.push_back(jack_port_register(client_, ("out_" + std::to_string(c + 1)).c_str(),
                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        for (jack_port_t* p : inPorts_)
            if (!p) return Failed(error, "JACK refused a port");
        for (jack_port_t* p : outPorts_)
            if (!p) return Failed(error, "JACK refused a port");
        inPtrs_.assign(inPorts_.size(), nullptr);
        outPtrs_.assign(outPorts_.size(), nullptr);
        jack_set_process_callback(client_, &JackBackend::Process, this);
        jack_set_buffer_size_callback(client_, &JackBackend::BufferSizeChanged, this);
        jack_set_sample_rate_callback(client_, &JackBackend::RateChanged, this);
        jack_on_shutdown(client_, &JackBackend::Shutdown, this);
        return true;
    }

    const BackendFormat& Format() const override { return format_; }

    bool Start(int32_t frames, BackendPeriodFn fn, void* user, std::string* error) override
    {
        if (!client_)
            return Failed(error, "JACK client not open");
        if (frames != static_cast<int32_t>(jack_get_buffer_size(client_)))
            return Failed(error, "the JACK server runs another period");
        fn_ = fn;
        user_ = user;
        position_.store(0);
        if (jack_activate(client_) != 0)
            return Failed(error, "the JACK client cannot be activated");
        running_.store(true);
        if (autoconnect_)
            ConnectPhysical();
        return true;
    }

    void Stop() override
    {
        // Deactivation waits for a running process cycle; none follows it.
        if (client_ && running_.exchange(false))
            jack_deactivate(client_);
    }

    void Close() override
    {
        Stop();
        if (client_)
            jack_client_close(client_);
        client_ = nullptr;
        inPorts_.clear();
        outPorts_.clear();
    }

    bool Running() const override { return running_.load(); }
    int64_t SamplePosition() const override { return position_.load(); }
    int64_t SystemTimeNs() const override { return periodTime_.load(); }
    std::string ChannelName(bool input, int32_t channel) const override
    {
        return std::string(input ? "in_" : "out_") + std::to_string(channel + 1);
    }

private:
    bool Failed(std::string* error, const char* why)
    {
        if (error) *error = why;
        return false;
    }

    // Our inputs from the physical capture ports and our outputs to the physical playback
    // ports, in order, as far as both go.
    void ConnectPhysical()
    {
        const char** capture = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsOutput);
        const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        for (size_t i = 0; capture && capture[i] && i < inPorts_.size(); ++i)
            jack_connect(client_, capture[i], jack_port_name(inPorts_[i]));
        for (size_t i = 0; playback && playback[i] && i < outPorts_.size(); ++i)
            jack_connect(client_, jack_port_name(outPorts_[i]), playback[i]);
        if (capture) jack_free(capture);
        if (playback) jack_free(playback);
    }

    static int Process(jack_nframes_t nframes, void* arg)
    {
        const rt::RealtimeSection section;
        auto* self = static_cast<JackBackend*>(arg);
        for (size_t i = 0; i < self->inPorts_.size(); ++i)
            self->inPtrs_[i] = static_cast<const uint8_t*>(jack_port_get_buffer(self->inPorts_[i], nframes));
        for (size_t i = 0; i < self->outPorts_.size(); ++i)
        {
            self->outPtrs_[i] = static_cast<uint8_t*>(jack_port_get_buffer(self->outPorts_[i], nframes));
            std::memset(self->outPtrs_[i], 0, nframes * sizeof(float));
        }
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        self->periodTime_.store(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
        const int64_t pos = self->position_.load();
        const BackendPeriod period{self->inPtrs_.data(), self->outPtrs_.data(), static_cast<int32_t>(nframes), pos,
                                   self->periodTime_.load()};
        if (self->fn_ && static_cast<int32_t>(nframes) == self->format_.frames)
            self->fn_(self->user_, period);
        self->position_.store(pos + nframes);
        return 0;
    }

    static int BufferSizeChanged(jack_nframes_t nframes, void* arg)
    {
        auto* self = static_cast<JackBackend*>(arg);
        if (static_cast<int32_t>(nframes) != self->format_.frames && self->running_.load())
            self->Notify(BackendEvent::ResetNeeded);
        return 0;
    }

    static int RateChanged(jack_nframes_t rate, void* arg)
    {
        auto* self = static_cast<JackBackend*>(arg);
        if (static_cast<double>(rate) != self->format_.rate && self->running_.load())
            self->Notify(BackendEvent::ResetNeeded);
        return 0;
    }

    static void Shutdown(void* arg)
    {
        auto* self = static_cast<JackBackend*>(arg);
        self->running_.store(false);
        self->Notify(BackendEvent::Gone);
    }

    jack_client_t* client_ = nullptr;
    bool autoconnect_ = false;
    BackendFormat format_;
    std::vector<jack_port_t*> inPorts_, outPorts_;
    std::vector<const uint8_t*> inPtrs_;
    std::vector<uint8_t*> outPtrs_;
    BackendPeriodFn fn_ = nullptr;
    void* user_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<int64_t> position_{0};
    std::atomic<int64_t> periodTime_{0};
};
} // namespace

std::unique_ptr<AudioBackend> MakeJackBackend() { return std::make_unique<JackBackend>(); }

bool JackServerAnswers(const std::string& server)
{
    JackQuietOnce();
    jack_status_t status{};
    int options = JackNoStartServer | (server.empty() ? 0 : JackServerName);
    jack_client_t* client = server.empty()
                                ? jack_client_open("halmora-probe", static_cast<jack_options_t>(options), &status)
                                : jack_client_open("halmora-probe", static_cast<jack_options_t>(options), &status,
                                                   server.c_str());
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}
} // namespace halmora::audio

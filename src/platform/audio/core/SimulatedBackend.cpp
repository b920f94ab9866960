// The simulated device: a clock of our own. Manual: the thread waits until RunPeriods asks
// for periods and runs exactly that many. Paced: the thread sleeps to absolute deadlines, so
// the average period is exact however long a callback takes.
#include "platform/audio/core/AudioBackend.h"

#include "platform/audio/core/SampleFormat.h"
#include "platform/base/Realtime.h"
#include "platform/audio/core/WavFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

namespace halmora::audio
{
namespace
{
int64_t SimulatedNowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class SimulatedBackend final : public AudioBackend
{
public:
    ~SimulatedBackend() override { Close(); }

    bool Open(const BackendSettings& s, std::string* error) override
    {
        Close();
        format_ = BackendFormat{};
        format_.rate = s.Real("rate", 48000.0);
        format_.frames = static_cast<int32_t>(s.Int("buffer", 256));
        format_.minFrames = static_cast<int32_t>(s.Int("minBuffer", std::min<int64_t>(64, format_.frames)));
        format_.maxFrames = static_cast<int32_t>(s.Int("maxBuffer", std::max<int64_t>(4096, format_.frames)));
        format_.granularity = static_cast<int32_t>(s.Int("granularity", -1));
        format_.inputs = static_cast<int32_t>(s.Int("inputs", 2));
        format_.outputs = static_cast<int32_t>(s.Int("outputs", 2));
        const int32_t type = static_cast<int32_t>(s.Int("sampleType", 19));
        format_.inputType = static_cast<int32_t>(s.Int("inputType", type));
        format_.outputType = static_cast<int32_t>(s.Int("outputType", type));
        format_.inputLatency = static_cast<int32_t>(s.Int("inputLatency", format_.frames));
        format_.outputLatency = static_cast<int32_t>(s.Int("outputLatency", format_.frames));
        if (format_.inputs < 0 || format_.outputs < 0 || format_.frames <= 0 || !(format_.rate > 0.0) ||
            SampleTypeBytes(format_.inputType) == 0 || SampleTypeBytes(format_.outputType) == 0)
        {
            if (error) *error = "simulated device: bad channel counts, buffer size, rate or sample type";
            return false;
        }
        paced_ = s.Text("clock", "manual") == "paced";
        loopbackDelay_ = s.Int("loopbackDelay", -1);
        captureCapacity_ = s.Int("captureFrames", 0);
        inputFile_ = WavData{};
        const std::string file = s.Text("inputFile", "");
        if (!file.empty() && !ReadWavFile(file, &inputFile_, error))
            return false;
        return true;
    }

    const BackendFormat& Format() const override { return format_; }

    bool Start(int32_t frames, BackendPeriodFn fn, void* user, std::string* error) override
    {
        Stop();
        if (frames <= 0 || frames > 1 << 20)
        {
            if (error) *error = "simulated device: bad period";
            return false;
        }
        frames_ = frames;
        fn_ = fn;
        user_ = user;
        const size_t inBytes = static_cast<size_t>(frames) * static_cast<size_t>(SampleTypeBytes(format_.inputType));
        const size_t outBytes = static_cast<size_t>(frames) * static_cast<size_t>(SampleTypeBytes(format_.outputType));
        inputs_.assign(static_cast<size_t>(format_.inputs), std::vector<uint8_t>(inBytes));
        outputs_.assign(static_cast<size_t>(format_.outputs), std::vector<uint8_t>(outBytes));
        inputPtrs_.clear();
        outputPtrs_.clear();
        for (auto& b : inputs_) inputPtrs_.push_back(b.data());
        for (auto& b : outputs_) outputPtrs_.push_back(b.data());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            captured_.assign(static_cast<size_t>(format_.outputs),
                             std::vector<uint8_t>(static_cast<size_t>(std::max<int64_t>(captureCapacity_, 0)) *
                                                  static_cast<size_t>(SampleTypeBytes(format_.outputType))));
            capturedFrames_ = 0;
        }
        // What goes out comes back after the loop's own delay and the driver's two latencies,
        // as through a cable between a real device's output and input.
        loopDelay_ = loopbackDelay_ >= 0 ? loopbackDelay_ + std::max(format_.inputLatency, 0) +
                                               std::max(format_.outputLatency, 0)
                                         : -1;
        loopLength_ = loopDelay_ >= 0 ? loopDelay_ + frames : 0;
        loop_.assign(static_cast<size_t>(format_.outputs),
                     std::vector<uint8_t>(static_cast<size_t>(loopLength_) *
                                          static_cast<size_t>(SampleTypeBytes(format_.outputType))));
        position_.store(0);
        filePosition_ = 0;
        stop_ = false;
        requested_ = 0;
        done_ = 0;
        running_.store(true);
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        running_.store(false);
    }

    void Close() override { Stop(); }
    bool Running() const override { return running_.load(); }
    int64_t SamplePosition() const override { return position_.load(); }
    int64_t SystemTimeNs() const override { return periodTime_.load(); }

    bool SetRate(double rate) override
    {
        if (!(rate > 0.0) || rate > 768000.0)
            return false;
        format_.rate = rate;
        return true;
    }

    int32_t RunPeriods(int32_t count) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (paced_ || !running_.load() || stop_ || count <= 0)
            return 0;
        const int64_t target = requested_ + count;
        requested_ = target;
        wake_.notify_all();
        const int64_t before = done_;
        finished_.wait(lock, [&] { return done_ >= target || stop_; });
        return static_cast<int32_t>(done_ - before);
    }

    void ApplyLiveSetting(const std::string& key, const std::string& value) override
    {
        if (key == "stallMs.now")
            stallMs_.store(std::strtoll(value.c_str(), nullptr, 0));
    }

    int64_t CapturedFrames() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return capturedFrames_;
    }

    int64_t ReadCaptured(int32_t channel, int64_t firstFrame, int64_t frames, void* out) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (channel < 0 || channel >= static_cast<int32_t>(captured_.size()) || firstFrame < 0 || frames <= 0 ||
            !out)
            return 0;
        const int64_t n = std::min(frames, capturedFrames_ - firstFrame);
        if (n <= 0)
            return 0;
        const int64_t bytes = SampleTypeBytes(format_.outputType);
        std::memcpy(out, captured_[static_cast<size_t>(channel)].data() + firstFrame * bytes,
                    static_cast<size_t>(n * bytes));
        return n * bytes;
    }

private:
    void Run()
    {
        int64_t deadline = SimulatedNowNs();
        for (;;)
        {
            if (paced_)
            {
                const int64_t stall = stallMs_.exchange(0);
                deadline += static_cast<int64_t>(frames_ * 1e9 / format_.rate) + stall * 1000000;
                timespec ts{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_)
                    return;
            }
            else
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || done_ < requested_; });
                if (stop_)
                {
                    finished_.notify_all();
                    return;
                }
            }
            RunOnePeriod();
            if (!paced_)
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++done_;
                finished_.notify_all();
            }
        }
    }

    void RunOnePeriod()
    {
        const int64_t pos = position_.load();
        periodTime_.store(SimulatedNowNs());
        FillInputs(pos);
        for (auto& b : outputs_)
            std::memset(b.data(), 0, b.size());
        const BackendPeriod period{inputPtrs_.data(), outputPtrs_.data(), frames_, pos, periodTime_.load()};
        {
            const rt::RealtimeSection section;
            fn_(user_, period);
        }
        KeepOutputs(pos);
        position_.store(pos + frames_);
    }

    // A WAV channel when one feeds the input, else the loop-back of the output of the same
    // number, else silence.
    void FillInputs(int64_t pos)
    {
        const int32_t inBytes = SampleTypeBytes(format_.inputType);
        const int32_t outBytes = SampleTypeBytes(format_.outputType);
        const int64_t fileFrames =
            inputFile_.channels > 0 ? static_cast<int64_t>(inputFile_.frames.size()) /
                                          (inputFile_.channels * SampleTypeBytes(inputFile_.sampleType))
                                    : 0;
        for (int32_t c = 0; c < format_.inputs; ++c)
        {
            uint8_t* in = inputs_[static_cast<size_t>(c)].data();
            std::memset(in, 0, inputs_[static_cast<size_t>(c)].size());
            if (c < inputFile_.channels)
            {
                const int32_t fileBytes = SampleTypeBytes(inputFile_.sampleType);
                const int64_t n = std::min<int64_t>(frames_, fileFrames - filePosition_);
                if (n > 0)
                    ConvertSamples(inputFile_.sampleType,
                                   inputFile_.frames.data() +
                                       (filePosition_ * inputFile_.channels + c) * fileBytes,
                                   inputFile_.channels * fileBytes, format_.inputType, in, inBytes,
                                   static_cast<int32_t>(n));
            }
            else if (loopLength_ > 0 && c < format_.outputs)
            {
                for (int32_t f = 0; f < frames_; ++f)
                {
                    const int64_t source = pos + f - loopDelay_;
                    if (source < 0 || source >= pos)
                        continue;
                    ConvertSamples(format_.outputType,
                                   loop_[static_cast<size_t>(c)].data() + (source % loopLength_) * outBytes, outBytes,
                                   format_.inputType, in + static_cast<size_t>(f) * static_cast<size_t>(inBytes),
                                   inBytes, 1);
                }
            }
        }
        if (inputFile_.channels > 0)
            filePosition_ += frames_;
    }

    void KeepOutputs(int64_t pos)
    {
        const int32_t outBytes = SampleTypeBytes(format_.outputType);
        for (int32_t c = 0; loopLength_ > 0 && c < format_.outputs; ++c)
            for (int32_t f = 0; f < frames_; ++f)
                std::memcpy(loop_[static_cast<size_t>(c)].data() + ((pos + f) % loopLength_) * outBytes,
                            outputs_[static_cast<size_t>(c)].data() + static_cast<size_t>(f) * outBytes,
                            static_cast<size_t>(outBytes));
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t n = std::min<int64_t>(frames_, captureCapacity_ - capturedFrames_);
        if (n <= 0)
            return;
        for (int32_t c = 0; c < format_.outputs; ++c)
            std::memcpy(captured_[static_cast<size_t>(c)].data() + capturedFrames_ * outBytes,
                        outputs_[static_cast<size_t>(c)].data(), static_cast<size_t>(n * outBytes));
        capturedFrames_ += n;
    }

    BackendFormat format_;
    bool paced_ = false;
    int64_t loopbackDelay_ = -1;
    int64_t loopDelay_ = -1; // the loop's delay with the latencies
    int64_t loopLength_ = 0;
    int64_t captureCapacity_ = 0;
    WavData inputFile_;
    int64_t filePosition_ = 0;

    int32_t frames_ = 0;
    BackendPeriodFn fn_ = nullptr;
    void* user_ = nullptr;
    std::vector<std::vector<uint8_t>> inputs_, outputs_, loop_, captured_;
    std::vector<const uint8_t*> inputPtrs_;
    std::vector<uint8_t*> outputPtrs_;
    int64_t capturedFrames_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    bool stop_ = false;
    int64_t requested_ = 0, done_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int64_t> position_{0};
    std::atomic<int64_t> periodTime_{0};
    std::atomic<int64_t> stallMs_{0};
};
} // namespace

std::unique_ptr<AudioBackend> MakeSimulatedBackend() { return std::make_unique<SimulatedBackend>(); }
} // namespace halmora::audio

#include "offlinefx/SincResampler.h"

#include "dsp/DspPolyphase.h"
#include "dsp/DspWindows.h"
#include "dsp/StatusProgress.h"
#include "model/base/Memory.h"
#include "model/store/SampleCancel.h"
#include "model/records/SampleInfo.h"
#include "model/store/VPointer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
constexpr int32_t kSincMemType = 12;
// The most floats a kernel table may hold (16 MB): strong down-conversions have long kernels,
// and their table then gets fewer places per sample (they need fewer: the kernel is smoother).
constexpr int64_t kSincTableLimit = int64_t{4} << 20;
constexpr int32_t kSincFewestPlaces = 4;

std::atomic<int32_t> g_sincLastTableSize{1024};

// A float block of the typed allocator, returned when it goes out of scope.
class SincFloats
{
public:
    SincFloats() = default;
    SincFloats(const SincFloats&) = delete;
    SincFloats& operator=(const SincFloats&) = delete;
    ~SincFloats()
    {
        if (data_)
            MyGlobalFreeMemPtr(data_, static_cast<int32_t>(count_ * 4), kSincMemType);
    }
    bool Allocate(int64_t count)
    {
        if (count < 1 || count > (int64_t{1} << 28))
            return false;
        data_ = static_cast<float*>(MyGlobalAllocMemPtr(static_cast<int32_t>(count * 4), kSincMemType));
        count_ = data_ ? count : 0;
        return data_ != nullptr;
    }
    float* data() const { return data_; }

private:
    float* data_ = nullptr;
    int64_t count_ = 0;
};

// The interpolation kernel of a run: `places` + 1 rows of 2 x `half` taps; row p holds the
// kernel for an output p / places of an input sample past input half - 1 of the taps' window.
struct SincKernel
{
    int32_t places = 0;
    int32_t half = 0;
    SincFloats rows;
};

bool BuildSincKernel(SincKernel* kernel, const SincResampleGeometry& g, double ratio)
{
    const double scale = std::min(1.0, ratio);
    const auto half = static_cast<int32_t>(std::ceil(g.zeroCrossings / scale));
    const int32_t width = 2 * half;
    int32_t places = g.tableSize;
    while (int64_t{places + 1} * width > kSincTableLimit && places > kSincFewestPlaces)
        places /= 2;
    // The kernel on its fine grid, both ends included: the window of the whole span, then the sinc.
    const int64_t n = int64_t{half} * places;
    SincFloats fine;
    if (n > INT32_MAX / 2 || !fine.Allocate(2 * n + 1) || !kernel->rows.Allocate(int64_t{places + 1} * width))
        return false;
    float* centre = fine.data() + n;
    DspMakeHammingBell(centre, static_cast<int32_t>(n));
    // The cutoff lies at 0.95 of the lower Nyquist frequency (the roll-off of the block
    // converter), or lower for a short kernel, so that the stopband begins at the Nyquist
    // frequency at the latest (half a transition band, 3.3 / kernel length for a Hamming window,
    // lies above the cutoff). It is moved down onto a zero crossing at the kernel's ends: a
    // Hamming window stops at 0.08 there, and the kernel then ends in 0.
    const double target = scale * std::min(0.475, 0.5 - 0.825 / g.zeroCrossings);
    double cutoff = std::floor(2.0 * half * target) / (2.0 * half);
    if (cutoff <= 0.0)
        cutoff = target;
    const double w = 2.0 * 3.14159265358979323846 * cutoff / places;
    for (int64_t m = 1; m <= n; ++m)
    {
        const double x = w * static_cast<double>(m);
        const auto sinc = static_cast<float>(std::sin(x) / x);
        centre[m] *= sinc;
        centre[-m] *= sinc;
    }
    // Each row sums to 1: a constant comes out unchanged at every position.
    for (int32_t p = 0; p <= places; ++p)
    {
        float* row = kernel->rows.data() + int64_t{p} * width;
        double sum = 0.0;
        for (int32_t k = 0; k < width; ++k)
        {
            row[k] = centre[int64_t{k - half + 1} * places - p];
            sum += row[k];
        }
        const auto norm = static_cast<float>(1.0 / sum);
        for (int32_t k = 0; k < width; ++k)
            row[k] *= norm;
    }
    kernel->places = places;
    kernel->half = half;
    return true;
}

// The output at `fraction` (0 <= fraction < 1) of an input sample past x[half - 1]; x holds
// the 2 x half inputs of the kernel's window.
float SincInterpolate(const SincKernel& kernel, const float* x, double fraction)
{
    const double at = fraction * kernel.places;
    const auto p = static_cast<int32_t>(at);
    const auto between = static_cast<float>(at - p);
    const int32_t width = 2 * kernel.half;
    const float* row = kernel.rows.data() + int64_t{p} * width;
    const float a = DspDotProduct(x, row, width);
    const float b = DspDotProduct(x, row + width, width);
    return a + (b - a) * between;
}

// One channel (every step-th value) of a track, read or written in the 16-bit scale. Reading
// gives silence beyond `count` values or the track's data; writing drops values beyond the track.
class SincChannel
{
public:
    SincChannel(SampleInfo* track, int64_t startFrame, int64_t count, int32_t step, int32_t offset, DWORD access)
        : step_(step), index_(step * startFrame + offset), end_(track->si_Length), remaining_(count)
    {
        vp_ = CreateSamplePointer(track, index_, access, __FILE__, __LINE__, 1);
    }
    ~SincChannel()
    {
        if (vp_)
            FreeVPointer(vp_, __FILE__, __LINE__);
    }
    SincChannel(const SincChannel&) = delete;
    SincChannel& operator=(const SincChannel&) = delete;
    bool ok() const { return vp_ != nullptr; }
    float Read()
    {
        if (remaining_ <= 0 || index_ >= end_)
            return 0.0f;
        const float v = ReadSampleAsFloat(vp_);
        --remaining_;
        Step();
        return v;
    }
    void Write(const float* values, int32_t count)
    {
        for (int32_t i = 0; i < count && index_ < end_; ++i)
        {
            WriteSampleScaled(vp_, values[i]);
            Step();
        }
    }

private:
    // The read or write moved the pointer on by one value; step 2 moves it over the other
    // channel's value too (not past the track's end, where the pointer would stay and count).
    void Step()
    {
        index_ += step_;
        if (step_ == 2 && index_ < end_)
            AdvanceVPointer(vp_);
    }

    VPointer* vp_ = nullptr;
    int32_t step_;
    int64_t index_;
    int64_t end_;
    int64_t remaining_;
};

int32_t SincTableSizeOfQuality(int32_t quality, int32_t* factor)
{
    static constexpr int32_t kSizes[] = {256, 512, 1024, 2048, 4096};
    static constexpr int32_t kFactors[] = {14, 7, 6, 7, 4};
    if (quality < 1 || quality > 5)
    {
        *factor = 14;
        return g_sincLastTableSize.load(std::memory_order_relaxed);
    }
    *factor = kFactors[quality - 1];
    g_sincLastTableSize.store(kSizes[quality - 1], std::memory_order_relaxed);
    return kSizes[quality - 1];
}

int32_t SincKernelLength(int32_t A, bool lowRate)
{
    if (lowRate)
        return A == 2048 ? 2047 : A == 256 ? 1023 : A == 128 ? 511 : 2 * A - 1;
    return A == 4096 ? 4095 : A == 256 ? 1023 : 2 * A - 1;
}
} // namespace

bool SincResampleGeometryOf(int64_t length, double ratio, int32_t sampleRate, int32_t quality,
                            SincResampleGeometry* out)
{
    if (!out || length < 0 || !(ratio >= 1.0 / 512.0 && ratio <= 512.0))
        return false;
    SincResampleGeometry g;
    g.outputs = static_cast<int64_t>(std::trunc(static_cast<double>(length) * ratio + 0.5));
    const bool lowRate = sampleRate < 30000;
    g.tableSize = SincTableSizeOfQuality(quality, &g.kernelFactor);
    if (lowRate)
        g.tableSize /= 2;
    g.kernelLength = SincKernelLength(g.tableSize, lowRate);
    const int32_t span = (g.kernelLength + 1) / g.kernelFactor;
    g.zeroCrossings = std::max(span / 2, 1);
    const double D = length > 0 ? static_cast<double>(g.outputs) / static_cast<double>(length) : 1.0;
    g.blockInputs = std::max(static_cast<int32_t>(D > 1.0 ? (g.kernelLength + 1) / (D * g.kernelFactor) : span), 1);
    *out = g;
    return true;
}

int32_t ResampleChannelSinc(SampleInfo* source, SampleInfo* destination, int32_t progressIndex, int32_t progressCount,
                            int64_t length, int64_t sourceStart, int64_t destinationStart, double ratio,
                            int32_t sampleRate, int32_t quality, int32_t step, int32_t offset)
{
    SincResampleGeometry g;
    if (!source || !destination || (step != 1 && step != 2) || offset < 0 || offset >= step || sourceStart < 0 ||
        destinationStart < 0 || !SincResampleGeometryOf(length, ratio, sampleRate, quality, &g))
        return 0;
    if (g.outputs == 0)
        return 1;
    SincKernel kernel;
    if (!BuildSincKernel(&kernel, g, ratio))
        return 0;
    // The input window: the kernel's span of the next output and one block beyond it. Since
    // the kernel reaches at least as far as one output step (half >= zero crossings / ratio),
    // the window always holds the next output's first input.
    const int32_t width = 2 * kernel.half;
    const int64_t capacity = int64_t{width} + g.blockInputs + 2;
    const auto outputCapacity = static_cast<int32_t>(std::ceil(g.blockInputs * ratio)) + 4;
    SincFloats input, output;
    if (!input.Allocate(capacity) || !output.Allocate(outputCapacity))
        return 0;
    SincChannel reader(source, sourceStart, length, step, offset, VP_READ);
    SincChannel writer(destination, destinationStart, g.outputs, step, offset, VP_WRITE | VP_DERIVED);
    const bool progress = progressCount > 0;
    if (progress)
        BeginStatusProgress(0, length * progressCount, kResamplingTextId);
    if (!reader.ok() || !writer.ok())
    {
        if (progress)
            CloseStatusProgress();
        return 0;
    }
    float* x = input.data();
    // x[0] is input sample `base`; the first output's window starts before the input, in silence.
    int64_t base = 1 - kernel.half;
    int64_t fill = kernel.half - 1;
    int64_t read = 0;
    const double inverse = 1.0 / ratio;
    for (int64_t m = 0; m < g.outputs;)
    {
        if (!SampleContinueFlag())
            break;
        const auto first = static_cast<int64_t>(std::floor(static_cast<double>(m) * inverse)) - kernel.half + 1;
        const int64_t drop = std::clamp<int64_t>(first - base, 0, fill);
        if (drop > 0)
        {
            std::memmove(x, x + drop, static_cast<size_t>(fill - drop) * sizeof(float));
            base += drop;
            fill -= drop;
        }
        const int64_t count = std::min<int64_t>(g.blockInputs, capacity - fill);
        for (int64_t i = 0; i < count; ++i)
            x[fill++] = reader.Read();
        read += count;
        int32_t made = 0;
        while (m < g.outputs && made < outputCapacity)
        {
            const double u = static_cast<double>(m) * inverse;
            const double whole = std::floor(u);
            const auto start = static_cast<int64_t>(whole) - kernel.half + 1;
            if (start + width > base + fill)
                break;
            output.data()[made++] = SincInterpolate(kernel, x + (start - base), u - whole);
            ++m;
        }
        writer.Write(output.data(), made);
        if (progress)
            StepStatusProgress(int64_t{progressIndex} * length + std::min(read, length));
    }
    if (progress)
        CloseStatusProgress();
    return 1;
}
} // namespace halmora

// The records of loudness measurement: the analyser's parameters, its results, the 100 ms block
// record, and the conversions of linear loudness values into LUFS, LU and dB. Loudness values
// stay linear in memory (mean-square powers, amplitude ratios); they are converted only for
// display and files. Any thread (plain records).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halmora
{
// What a conversion of a value that is not above zero gives.
constexpr double kLoudnessMissing = -9999.9999;

// 10·log10(p) − 0.691 for p > 0, else kLoudnessMissing.
double PowerToLufs(double power);
// PowerToLufs(p) − target for p > 0, else kLoudnessMissing.
double PowerToLu(double power, double targetLufs);
// 20·log10(a) for a > 0, else kLoudnessMissing.
double AmplitudeToDb(double amplitude);
// The mean-square power of a loudness in LUFS (the inverse of PowerToLufs).
double LufsToPower(double lufs);

// Parameters of the loudness analyser; the defaults are those of EBU R128.
struct LoudnessAnalyzerParas
{
    std::vector<std::string> names = std::vector<std::string>(3); // copied and compared only
    bool bLRAMeasure = true;
    bool bIMeasure = true;
    bool bMMeasure = true;
    bool bSMeasure = true;
    bool bTruePeakMeasure = true;
    bool keepBlockList = false;
    bool comparedFlag = false;
    int32_t historyMode = 0;           // 0 M, 1 S, 2 I, 3 LRA, 4 M and S; -1 none
    int32_t integrationTimeMode = 0;   // 0 sliding window, 1 exponential average
    float fRelativeGateThres = -10.0f; // LU
    float fAbsoluteGateThres = -70.0f; // LUFS
    float fRelativeGateThresLra = -20.0f;
    float fAbsoluteGateThresLra = -70.0f;
    float fLowerPercentileLra = 10.0f;
    float fUpperPercentileLra = 95.0f;
    float fIntegrationTime = 400.0f;       // ms
    float fShortIntegrationTime = 3000.0f; // ms
    float fHeadRoom = 0.0f;                // dB applied before measuring
    float fClipThresHoldindB = -1.0f;      // true-peak limit of the views and tools
    float luRef = -23.0f;                  // target level, LUFS
    bool isAbsolutScale = false;           // not compared

    // The strings, bools and ints equal and every float within 1e-6 (isAbsolutScale aside).
    bool SameAs(const LoudnessAnalyzerParas& other) const;
};

// One 100 ms step of the block list: the largest powers since the previous entry.
struct LoudnessBlock
{
    int64_t position = 0;
    double momentary = 0.0;
    double oneSecond = 0.0;
    double shortTerm = 0.0;
    double hundredMs = 0.0;
};

struct LoudnessChannelResult
{
    float truePeakMax = 0.0f;   // linear
    float samplePeakMax = 0.0f; // linear
    std::string name;
};

// A ring of display values whose buffer copies of the ring share: a copy of a results record
// sees the values its source writes later, until one of them is resized (copy on write).
// `WritePosition` is the slot written last; a write moves it on by one (wrapping) and stores
// there. Main thread, like the views that read it.
template <class T> class SharedRing
{
public:
    SharedRing() : m_buffer(std::make_shared<std::vector<T>>()) {}

    int32_t Capacity() const { return static_cast<int32_t>(m_buffer->size()); }
    int32_t WritePosition() const { return m_position; }
    T At(int32_t slot) const { return (*m_buffer)[static_cast<size_t>(slot)]; }
    bool SharesBufferWith(const SharedRing& other) const { return m_buffer == other.m_buffer; }

    void Write(T value)
    {
        if (m_buffer->empty())
            return;
        m_position = m_position + 1 >= Capacity() ? 0 : m_position + 1;
        (*m_buffer)[static_cast<size_t>(m_position)] = value;
    }
    // Gives the ring a buffer of its own (a copy of the values) when another ring shares it.
    void MakePrivate()
    {
        if (m_buffer.use_count() != 1)
            m_buffer = std::make_shared<std::vector<T>>(*m_buffer);
    }
    // Exactly `capacity` slots, the first values kept; the write position returns to the start.
    void Resize(int32_t capacity)
    {
        MakePrivate();
        m_buffer->resize(static_cast<size_t>(std::max(capacity, 0)), T{});
        m_position = 0;
    }
    // Zeros in the buffer as it is (rings sharing it see them); the write position to the start.
    void Clear()
    {
        std::fill(m_buffer->begin(), m_buffer->end(), T{});
        m_position = 0;
    }
    // The values from the oldest to the newest written.
    std::vector<T> Values() const
    {
        std::vector<T> out;
        const int32_t n = Capacity();
        out.reserve(static_cast<size_t>(n));
        for (int32_t k = 1; k <= n; ++k)
            out.push_back(At((m_position + k) % n));
        return out;
    }

private:
    std::shared_ptr<std::vector<T>> m_buffer;
    int32_t m_position = 0;
};

// Powers are channel-weighted mean squares of K-weighted samples; range is 10^(LRA / 20).
struct LoudnessResults
{
    float momentary = 0.0f;
    float shortTerm = 0.0f;
    float integrated = 0.0f;
    float range = 0.0f;
    float truePeakMax = 0.0f;
    float momentaryMax = 0.0f;
    float shortTermMax = 0.0f;
    float integratedMax = 0.0f;
    int64_t gatedBlockMark = 0; // 0 whenever no block has passed the absolute gate
    int64_t framesMeasured = 0;
    int32_t sampleRate = 44100;
    uint8_t belowRelativeGate = 0;
    uint8_t frozen = 0;
    float spare = -1.0f;
    // Display histories (historyMode of the parameters): shared with copies of the record.
    std::vector<SharedRing<float>> histories;
    std::vector<LoudnessBlock> blocks;
    std::vector<LoudnessChannelResult> channels;
};
} // namespace halmora

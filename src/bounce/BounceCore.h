// The pieces of a bounce that do not depend on where the blocks come from: the option bits, the
// range a bounce renders, the per-block routines (mono reduction, the silence test), the peak
// and digital-silence statistics with the values they publish, the program-wide measurement
// map, and the peak report text.
//
// Main thread: one bounce runs at a time.
#pragma once

#include "metering/LoudnessProtocol.h"
#include "metering/LoudnessTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace halmora::bounce
{
// Bits of the bounce option word.
enum : uint64_t
{
    kBounce8Bit = 1ull << 0,
    kBounce24Bit = 1ull << 1,
    kBounce32BitPcm = 1ull << 2,
    kBounceNoDither = 1ull << 3,
    kBounceTextCopy = 1ull << 4,
    kBounceTextSaving = 1ull << 5,
    kBounceTextExport = 1ull << 6,
    kBouncePeakToList = 1ull << 7,
    kBounceNoRedraw = 1ull << 9,
    kBounceNoRedrawBefore = 1ull << 11,
    kBounceMarkTracks = 1ull << 12,
    kBounceNoUndo = 1ull << 14,
    kBounceTailInRange = 1ull << 15,
    kBounceQuality32 = 1ull << 16,
    kBounceQuality256 = 1ull << 18,
    kBounceQuality1024 = 1ull << 19,
    kBounceFromTargetStart = 1ull << 20,
    kBounceNoTake = 1ull << 23,
    kBounceDvdAudio = 1ull << 24,
    kBounceReferenceTitle = 1ull << 27,
    kBounceKeepExtension = 1ull << 28,
    kBounceLargeFile = 1ull << 29,
    kBounceFreeMarkers = 1ull << 30,
    kBounceSecondKind = 1ull << 36,
    kBounceMeasureOnly = 1ull << 38,
    kBounceNoProgress = 1ull << 39,
    kBounceLoudnessAlways = 1ull << 41,
    kBounceLoudnessText = 1ull << 42,
    kBounceSurround = 1ull << 44,
    kBounceBatchReport = 1ull << 47,
    kBounceObjectSurround = 1ull << 48,
};

// What decides the rendered range.
struct BounceRangeInput
{
    int32_t rangeMode = 0;     // 0 to 4
    bool wholeProject = false;
    int64_t rangeLeft = 0;     // the marked range
    int64_t rangeRight = 0;
    int64_t contentEnd = 0;    // the end of the last object (0: none)
    int64_t projectLength = 0;
    bool hasCdTracks = false;
    int64_t cdStart = 0, cdEnd = 0;
    bool cdEndMarkerAtEnd = false;
    int32_t block = 4096;      // the engine's block frames
    int64_t tail = 0;          // "MilliSecondsAfterObject" in samples
    uint64_t flags = 0;
};
struct BounceRange
{
    int64_t start = 0;
    int64_t length = 0;     // tail included
    int64_t tail = 0;
    int64_t rangeEnd = 0;   // start + length + one block (the engine's read-ahead)
    int64_t nominalEnd = 0;
    bool forces44100 = false;
};
BounceRange ComputeBounceRange(const BounceRangeInput& in);

// Reduces interleaved stereo float frames to mono in place (frames values at the front):
// 1 left, 2 right, 3 the average, 6 the sum, 7 half the difference. Other modes: unchanged.
void StereoToMonoFloat(float* block, int32_t frames, int32_t monoMode);
// Every sample's magnitude below 2^-15.
bool IsBlockSilent(const float* samples, int64_t count);

// Peak and digital silence of what a bounce writes (a sample is zero when it is below one
// 16-bit step).
class BounceStatistics
{
public:
    // Interleaved float samples (full scale 1.0) of `channels` channels.
    void Add(const float* samples, int32_t count, int32_t channels);
    float Peak() const { return peak_; } // 16-bit units: 32768 is full scale
    // Per channel (a mono stream counts for both).
    float PeakLeft() const { return peakSide_[0]; }
    float PeakRight() const { return peakSide_[1]; }
    // Longest zero runs: over both channels in frames, and per channel (open runs counted).
    int64_t LongestSilence() const;
    int64_t LongestSilenceLeft() const;
    int64_t LongestSilenceRight() const;
    int64_t Samples() const { return samples_; }

private:
    float peak_ = 0.0f;
    float peakSide_[2] = {0.0f, 0.0f};
    int64_t samples_ = 0;
    int64_t run_ = 0, longest_ = 0;
    int64_t runSide_[2] = {0, 0}, longestSide_[2] = {0, 0};
    int32_t channels_ = 2;
};

// The values of the last bounce that measured its peak, read by the file-name placeholders
// "%{maxpeak}", "%{maxlensilence}", "%{maxlensilenceleft}" and "%{maxlensilenceright}".
struct PublishedBounceResults
{
    float peak = 0.0f;
    int64_t maxLenSilence = 0, maxLenSilenceLeft = 0, maxLenSilenceRight = 0;
};
void PublishBounceResults(const PublishedBounceResults& results);
PublishedBounceResults GetPublishedBounceResults();
// The placeholder's text (the peak in dB with two decimals, the lengths as integers); false
// for a name that is none of the four.
bool BouncePlaceholderText(const char* name, std::string* text);

// The measurement records of the last bounce, by audio-out unit.
struct BounceMeasureResults
{
    float peakLeft = 0.0f, peakRight = 0.0f; // 16-bit units
    std::vector<std::string> fileNames;
};
struct LoudnessBounceMeasureResults : BounceMeasureResults
{
    std::vector<LoudnessResults> measured;
    LoudnessProtocolList protocols;
    void Reset();
};
using BounceMeasureMap = std::map<int32_t, LoudnessBounceMeasureResults>;
BounceMeasureMap& GetBounceMeasureMap();
LoudnessBounceMeasureResults& GetBounceMeasureResults(int32_t unit);
void ResetMeasureResultsOf(BounceMeasureMap& map);
void ResetBounceMeasureResults();
int32_t GetBounceMeasureCount();
constexpr int32_t kBouncePeakPairs = 128;
void CopyBouncePeaksOut(const BounceMeasureMap& map, float (*pairs)[2]);
void CopyBouncePeaksIn(BounceMeasureMap& map, const float (*pairs)[2]);

// "Maximum amplitude is %.2f dB." with "\t  (> 0 dB !)" above full scale and "(BounceTest %3ld)"
// while a bounce test runs (number above 0).
std::string FormatPeakReport(float peak, int32_t bounceTest);
// The peak file beside a result: its name with "_peaks" and the extension "txt".
std::string PeakFilePath(const std::string& resultPath);
} // namespace halmora::bounce

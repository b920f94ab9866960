// Waveform peak scanning: widening a minimum/maximum pair over sample values read through a
// sample pointer, for each sample format and channel layout (on the overview levels the model
// builds, whose values are maximum/minimum pairs, as on plain audio), feeding the live spectrum
// analyser with what is read; and the gain an object applies at a source position, so that
// waveforms are drawn with their fades and curves.
//
// Threads: user-interface thread (the drawing path; the source file is never read here).
#pragma once

#include <cstdint>

struct VPointer;
struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// The analyser input the scanners feed: pushing a value stores it at the write index; when the
// block is full the analyser runs its transform (runFft) and the index starts again.
struct SpectrumAnalyserInput
{
    float* block = nullptr;
    int32_t writeIndex = 0;
    int32_t blockSize = 0;
    bool resync = false;
    void (*runFft)(SpectrumAnalyserInput* analyser) = nullptr;
};

// count: values (frames x channels) before pair doubling; oneChannel: only the first channel of
// two-channel data. The pair is widened in the sample's own scale.
void ScanPeaksByte(VPointer* vp, int64_t count, bool oneChannel, float* minimum, float* maximum);
void ScanPeaksByteOneChannel(VPointer* vp, int64_t count, float* minimum, float* maximum);
void ScanPeaksShort(VPointer* vp, int64_t count, bool oneChannel, float* minimum, float* maximum,
                    SpectrumAnalyserInput* analyser);
void ScanPeaksShortOneChannel(VPointer* vp, int64_t count, float* minimum, float* maximum,
                              SpectrumAnalyserInput* analyser);
void ScanPeaksFloat(VPointer* vp, int64_t count, bool oneChannel, float* minimum, float* maximum,
                    SpectrumAnalyserInput* analyser);
void ScanPeaksFloatOneChannel(VPointer* vp, int64_t count, float* minimum, float* maximum,
                              SpectrumAnalyserInput* analyser);

// The drawing state of a track that scales peaks: its project and track, and the loop offset of
// the object repetition being drawn.
struct PeakDrawContext
{
    ProjektInfo* projekt = nullptr;
    SampleInfo* track = nullptr;
    int64_t loopOffset = 0;
};
// Multiplies the pair by the gain the object applies at the source position.
void ApplyObjectGainToPeak(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int64_t sourcePosition,
                           float* minimum, float* maximum, const PeakDrawContext* context);
